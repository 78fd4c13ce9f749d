#include "pipeline/pdfpagejudge.h"

#include "opencv/ipicturefile.h"
#include "pipeline/iimagetansformthread.h"

#include <QFile>
#include <QThread>

#include <opencv2/imgcodecs.hpp>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdfpages {

namespace {

bool refused(const QString &path, IPictureFile::Problem problem)
{
    if (problem == IPictureFile::Problem::None)
        return false;
    qCWarning(lcPipeline) << "picture refused:" << path << IPictureFile::reason(problem);
    return true;
}

// The whole file at path into bytes (kept allocated for the next); false when it can't be
// read or isn't a regular file.
bool readWhole(const QByteArray &path, std::vector<uchar> &bytes)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
        && st.st_size <= 0x7fffffff;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? size_t(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

// Bytes from the start of a JPEG up to the end of its frame header (SOF0 to SOF2, the frames
// libharu takes), or 0 when there is none: what libharu reads to know the picture.
size_t jpegHeaderLength(const uchar *data, size_t size)
{
    size_t at = 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const uchar marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            return 0;
        if (marker >= 0xC0 && marker <= 0xC2)
            return at + 2 + length;
        if (marker == 0xDA || marker == 0xD9)
            return 0;
        at += 2 + length;
    }
    return 0;
}

quint32 bigEndian32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// A PNG whose compressed data a PDF takes as it stands: 8 bits, grey or RGB, not interlaced,
// no transparency; its IDAT ranges in the file.
struct PassablePng
{
    int width = 0, height = 0, channels = 0;
    std::vector<ByteRange> data;
};

bool passablePng(const std::vector<uchar> &file, PassablePng &png)
{
    static const uchar signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    if (file.size() < 8 + 25 || std::memcmp(file.data(), signature, 8) != 0)
        return false;
    size_t at = 8;
    bool header = false;
    while (at + 12 <= file.size()) {
        const size_t length = bigEndian32(&file[at]);
        const uchar *type = &file[at + 4];
        if (length > file.size() - at - 12)
            return false;
        const uchar *data = &file[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (header || length != 13 || at != 8)
                return false;
            header = true;
            png.width = int(bigEndian32(data));
            png.height = int(bigEndian32(data + 4));
            const int depth = data[8], colour = data[9];
            png.channels = colour == 0 ? 1 : 3;
            if (png.width <= 0 || png.height <= 0 || depth != 8 || (colour != 0 && colour != 2)
                || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return false;
        } else if (!header || std::memcmp(type, "tRNS", 4) == 0) {
            return false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (length > 0)
                png.data.push_back({ off_t(at + 8), length });
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return !png.data.empty();
        }
        at += 12 + length;
    }
    return false;
}

// Whether the zlib data of the ranges inflates to exactly the rows of the picture, each with
// a PNG filter type: libpng would read every row of it.
bool completePngData(const std::vector<uchar> &file, const PassablePng &png)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return false;
    const quint64 rowBytes = 1 + quint64(png.width) * quint64(png.channels);
    const quint64 expected = rowBytes * quint64(png.height);
    std::vector<uchar> out(size_t(1) << 16);
    quint64 produced = 0;
    int status = Z_OK;
    bool rowsOk = true;
    for (size_t r = 0; r < png.data.size() && status == Z_OK && rowsOk; ++r) {
        z.next_in = const_cast<uchar *>(&file[size_t(png.data[r].offset)]);
        z.avail_in = uInt(png.data[r].length);
        while (z.avail_in > 0 && status == Z_OK && rowsOk) {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            status = inflate(&z, Z_NO_FLUSH);
            const quint64 n = out.size() - z.avail_out;
            // Each row begins with its filter type, 0 to 4.
            for (quint64 row = (produced + rowBytes - 1) / rowBytes * rowBytes;
                 row < produced + n && rowsOk; row += rowBytes)
                rowsOk = row >= expected || out[size_t(row - produced)] <= 4;
            produced += n;
            if (status == Z_BUF_ERROR && z.avail_in > 0)
                status = Z_OK; // the output was full
        }
    }
    inflateEnd(&z);
    return rowsOk && status == Z_STREAM_END && produced == expected;
}

} // namespace

size_t JudgedPage::keptBytes() const
{
    return jpegHeader.size() + data.size() * sizeof(ByteRange)
        + picture.total() * picture.elemSize();
}

std::vector<uchar> readJpegHeader(const QString &path, size_t *fileSize)
{
    std::vector<uchar> head;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return head;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
        && st.st_size <= 0x7fffffff) {
        *fileSize = size_t(st.st_size);
        // Most headers end within the first 64 KB; EXIF and colour profiles may take more.
        for (size_t want : { size_t(64) << 10, size_t(1) << 20 }) {
            head.resize(std::min(want, *fileSize));
            ssize_t got;
            do
                got = ::pread(fd, head.data(), head.size(), 0);
            while (got < 0 && errno == EINTR);
            const size_t length = got == ssize_t(head.size())
                    && IPictureFile::isJpeg(QByteArray::fromRawData(
                        reinterpret_cast<const char *>(head.data()), int(head.size())))
                ? jpegHeaderLength(head.data(), head.size())
                : 0;
            if (length > 0) {
                head.resize(length);
                ::close(fd);
                return head;
            }
            if (got != ssize_t(head.size()) || head.size() == *fileSize)
                break;
        }
    }
    ::close(fd);
    head.clear();
    return head;
}

JudgedPage judgePage(const QString &path, std::vector<uchar> &buffer, Decode decode)
{
    JudgedPage page;
    if (refused(path, IPictureFile::checkHeader(path))
        || !readWhole(QFile::encodeName(path), buffer))
        return page;
    // A view of the buffer: the check and the decode read the file without a copy.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(buffer.data()),
                                                     int(buffer.size()));
    const bool jpeg = IPictureFile::isJpeg(bytes);
    // Progressive beyond SOF2, arithmetic-coded and the like are decoded.
    const size_t header = jpeg ? jpegHeaderLength(buffer.data(), buffer.size()) : 0;
    const bool passJpeg = header > 0 && decode != Decode::Everything;
    PassablePng png;
    const bool passable = !jpeg && passablePng(buffer, png);
    if (decode == Decode::Nothing && !passJpeg && !passable) {
        page.kind = JudgedPage::Kind::Undecided;
        return page;
    }
    // The whole picture judged by its library; decoded once where the page needs its pixels.
    cv::Mat picture;
    if (refused(path,
                jpeg ? IPictureFile::checkJpegData(bytes)
                     : IPictureFile::loadData(bytes, cv::IMREAD_UNCHANGED,
                                              passable ? nullptr : &picture)))
        return page;
    page.fileSize = buffer.size();
    if (passJpeg) {
        page.kind = JudgedPage::Kind::Jpeg;
        page.jpegHeader.assign(buffer.begin(), buffer.begin() + std::ptrdiff_t(header));
        return page;
    }
    if (passable) {
        if (!completePngData(buffer, png)) {
            qCWarning(lcPipeline) << "picture refused:" << path << "its data is incomplete";
            return page;
        }
        page.kind = JudgedPage::Kind::Png;
        page.width = png.width;
        page.height = png.height;
        page.grey = png.channels == 1;
        page.data = std::move(png.data);
        return page;
    }
    try {
        if (jpeg) {
            const cv::Mat raw(1, bytes.size(), CV_8UC1, const_cast<char *>(bytes.constData()));
            picture = cv::imdecode(raw, cv::IMREAD_ANYCOLOR);
        }
        // Other formats keep their alpha and depth for the composite on white.
        picture = IImageTansformThread::onWhite(picture);
    } catch (const cv::Exception &e) {
        qCWarning(lcPipeline) << "cannot decode" << path << e.what();
        return page;
    }
    if (picture.empty())
        return page;
    page.kind = JudgedPage::Kind::Picture;
    page.picture = picture;
    return page;
}

Judges::Judges(const QStringList &files, const QVector<bool> &judged)
    : m_files(files)
{
    for (int i = 0; i < files.size(); ++i) {
        if (!judged.value(i))
            continue;
        m_order.push_back(i);
        struct stat st;
        const bool known
            = ::stat(QFile::encodeName(files.at(i)).constData(), &st) == 0 && S_ISREG(st.st_mode);
        m_cost.push_back(known ? size_t(st.st_size) : 0);
    }
    m_pages.resize(m_order.size());
    m_ready.assign(m_order.size(), 0);
    const size_t threads = std::min<size_t>(
        { size_t(kMaxThreads), size_t(std::max(1, QThread::idealThreadCount())), m_order.size() });
    for (size_t t = 0; t < threads; ++t)
        m_threads.emplace_back([this] { judgeInTurn(); });
}

Judges::~Judges()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

bool Judges::mayStart() const
{
    if (m_next >= m_order.size())
        return false;
    const size_t ahead = m_next - m_taken;
    return ahead == 0
        || (ahead < size_t(kMaxWaiting) && m_bytes + m_cost[m_next] <= kMaxWaitingBytes);
}

void Judges::judgeInTurn()
{
    std::vector<uchar> buffer;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_resting;
        m_changed.wait(lock, [this] { return m_stop || m_next >= m_order.size() || mayStart(); });
        if (m_stop || m_next >= m_order.size())
            return; // resting for good
        --m_resting;
        const size_t k = m_next++;
        m_bytes += m_cost[k];
        lock.unlock();
        JudgedPage page;
        try {
            page = judgePage(m_files.at(m_order[k]), buffer, Decode::Nothing);
        } catch (const std::exception &e) { // out of memory: the page is left out
            qCWarning(lcPipeline) << "cannot judge" << m_files.at(m_order[k]) << e.what();
            page = JudgedPage();
        }
        // A file far larger than a page is not kept for the next.
        if (buffer.capacity() > kMaxWaitingBytes)
            std::vector<uchar>().swap(buffer);
        lock.lock();
        m_bytes -= m_cost[k];
        m_cost[k] = page.keptBytes();
        m_bytes += m_cost[k];
        m_pages[k] = std::move(page);
        m_ready[k] = 1;
        m_changed.notify_all();
    }
}

int Judges::aheadAtRest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A thread woken for a page that may start is not at rest yet.
    if (m_resting < m_threads.size() || mayStart())
        return -1;
    return int(m_next - m_taken);
}

JudgedPage Judges::take(int index)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Q_ASSERT(m_taken < m_order.size() && m_order[m_taken] == index);
    Q_UNUSED(index);
    const size_t k = m_taken;
    m_changed.wait(lock, [this, k] { return m_ready[k] != 0; });
    JudgedPage page = std::move(m_pages[k]);
    m_pages[k] = JudgedPage();
    m_bytes -= m_cost[k];
    ++m_taken;
    lock.unlock();
    m_changed.notify_all();
    return page;
}

} // namespace pdfpages
