// The searchable PDF through qpdf's object model: pictures as image XObjects, the text layer
// in render mode 3 (neither filled nor stroked) in a Type0 font over a glyphless TrueType
// font.

#define POINTERHOLDER_TRANSITION 4

#include "ocr/iocrpdfwriter.h"

#include "ocr/iocrlanguages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

// The font's metrics in thousandths of the font size: each code advances by half the size
// (the width is then stretched per word), the text box reaches 0.8 above and 0.2 below the
// baseline.
constexpr int kAdvance = 500;
constexpr int kAscent = 800;
constexpr int kDescent = -200;

// ---- JPEG header -----------------------------------------------------------------------------

struct JpegInfo
{
    // All zero until readJpegHeader succeeds; precision is in bits per sample.
    int width = 0, height = 0, components = 0, precision = 0;
};

// Reads the frame header of a JPEG's first bytes; false when there is none or it is not a
// baseline, extended or progressive Huffman frame.
bool readJpegHeader(const QByteArray &bytes, JpegInfo &info)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const int n = bytes.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    // Starts behind the two-byte start marker. Each round stands at a marker, and the loop
    // condition guarantees that the marker and its length can be read.
    int i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return false;
        const uchar marker = p[i + 1];
        // Extra 0xFF bytes may pad the space before a marker; step over them one at a time.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // Big-endian, and it counts its own two bytes but not the marker. A segment at 2 with
        // length 16 thus ends at 20, where the next marker starts.
        const int length = (p[i + 2] << 8) | p[i + 3];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // At least 8 bytes of length, all of them present, cover everything up to p[i + 9],
            // the last byte read below.
            if (i + 2 + length > n || length < 8)
                return false;
            info.precision = p[i + 4];
            info.height = (p[i + 5] << 8) | p[i + 6];
            info.width = (p[i + 7] << 8) | p[i + 8];
            info.components = p[i + 9];
            return true;
        }
        // C4, C8 and CC lie in the range of the frame markers but start no frame, so they are
        // skipped like other segments.
        if (marker == 0xDA
            || (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
                && marker != 0xCC))
            return false; // scan data before a frame, or a lossless or arithmetic frame
        // Even a length of 0 moves on by two bytes, so the loop ends on damaged input too.
        i += 2 + length;
    }
    return false;
}

// ---- output ---------------------------------------------------------------------------------

// qpdf's output into a descriptor in large writes; a failed write throws, which ends
// QPDFWriter::write.
class DescriptorPipeline : public Pipeline
{
public:
    // The last stage of a pipeline, hence no next one. The descriptor stays the caller's and is
    // not closed here.
    explicit DescriptorPipeline(int fd)
        : Pipeline("pdf file", nullptr)
        , fd(fd)
    {
        // The buffer never grows past this size, so appending does not reallocate.
        buffer.reserve(kBuffer);
    }
    void write(unsigned char const *data, size_t length) override
    {
        // Waiting bytes go out before new ones that don't fit, which keeps the order: with
        // 1,000,000 waiting, another 100,000 would pass 1,048,576, so the first are written and
        // the new ones buffered. Blocks of kBuffer or more skip the buffer.
        if (buffer.size() + length > kBuffer)
            flush();
        if (length >= kBuffer)
            put(data, length);
        else
            buffer.insert(buffer.end(), data, data + length);
    }
    // The tail of the file leaves the buffer here; destroying the pipeline does not write it.
    void finish() override { flush(); }

private:
    static constexpr size_t kBuffer = size_t(1) << 20;
    void flush()
    {
        put(buffer.data(), buffer.size());
        buffer.clear();
    }
    void put(const unsigned char *data, size_t length)
    {
        // write may take only part of the data, so the rest is offered again, and a call broken
        // off by a signal is repeated. A length of 0 makes no system call.
        while (length > 0) {
            const ssize_t n = ::write(fd, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            // A return of 0 sets no errno, so it is reported as a full disk.
            if (n <= 0)
                throw std::runtime_error(std::string("cannot write the PDF file: ")
                                         + std::strerror(n < 0 ? errno : ENOSPC));
            data += n;
            length -= size_t(n);
        }
    }
    int fd;
    std::vector<unsigned char> buffer;
};

// Four digits per UTF-16 unit match the two-byte codes of Identity-H: "A" becomes <0041>, and
// U+20000 becomes the two codes <d840dc00>. Hex needs no escaping of brackets or backslashes.
QString hexUtf16(const QString &text)
{
    QString hex;
    hex.reserve(text.size() * 4 + 2);
    hex += QLatin1Char('<');
    for (const QChar c : text)
        hex += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    hex += QLatin1Char('>');
    return hex;
}

// Three decimals with trailing zeros cut: 612 gives "612", 0.5 gives "0.5", and -0.0001 rounds to
// "-0.000" and ends as "0". QString::number uses a decimal point in every locale.
QString number(double value)
{
    // Points to a hundredth; no exponent forms, which PDF does not know.
    QString s = QString::number(value, 'f', 3);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0'))))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// The content of a page: the picture over the whole page, then the words.
std::string pageContent(const OcrPage &page, double width, double height)
{
    // An image fills a unit square, which the matrix stretches to the page. q and Q keep that
    // matrix from applying to the text.
    QString out
        = QStringLiteral("q %1 0 0 %2 0 0 cm /Im0 Do Q\n").arg(number(width), number(height));
    if (!page.hasText())
        return out.toStdString();
    // Word boxes are in pixels of page.size, so its width must not be 0 when there is text. The
    // same scale serves both directions, so the size must have the picture's proportions.
    const double scale = width / page.size.width(); // points per pixel
    out += QStringLiteral("BT\n3 Tr\n");
    for (const OcrParagraph &paragraph : page.paragraphs) {
        for (const OcrLine &line : paragraph.lines) {
            const double angle = std::atan(line.baselineSlope); // clockwise in the picture
            const double c = std::cos(angle), s = std::sin(angle);
            // From the line's top to its baseline is the font's ascent.
            const double middle = line.box.left() + line.box.width() / 2.0;
            // A baseline 40 pixels below the line's top gives 40 * 1000 / 800 = 50 pixels, which
            // is 12 points at 300 dpi. The minimum of one pixel keeps the size positive when the
            // baseline is at or above the top of the box.
            const double size = scale
                * std::max(1.0, (line.baselineAt(middle) - line.box.top()) * 1000.0 / kAscent);
            for (int w = 0; w < line.words.size(); ++w) {
                const OcrWord &word = line.words.at(w);
                const double left = word.box.left();
                // Taken at each word's own left edge, so the words follow a sloping line.
                const double baseline = line.baselineAt(left);
                // The box measures the word horizontally; along the slope it is longer by 1 / cos.
                const double wordWidth = (word.box.width() / c) * scale;
                QString text = word.text;
                // Counted before the space is added below, so the word alone fills its box and the
                // space falls behind it.
                const int units = text.size();
                const double natural = units * size * kAdvance / 1000.0;
                // Four units at 12 points are naturally 24 points wide; a box of 36 points needs a
                // stretch of 150 percent. An empty word would divide by zero and gets 100.
                const double stretch = natural > 0 ? 100.0 * wordWidth / natural : 100.0;
                if (w + 1 < line.words.size() && OcrText::spaced(text, line.words.at(w + 1).text))
                    text += QLatin1Char(' ');
                // Tm sets the position outright, so no word depends on the ones before it. PDF's y
                // axis points up, the picture's down: hence the negative sine and the baseline
                // subtracted from the height.
                out += QStringLiteral("/F1 %1 Tf %2 %3 %4 %5 %6 %7 Tm %8 Tz %9 Tj\n")
                           .arg(number(size), number(c), number(-s), number(s), number(c),
                                number(left * scale), number(height - baseline * scale),
                                number(stretch), hexUtf16(text));
            }
        }
    }
    out += QStringLiteral("ET\n");
    return out.toStdString();
}

// Maps every two-byte code to the same UTF-16 unit, the reverse of what hexUtf16 writes.
std::string toUnicodeCMap()
{
    std::string cmap = "/CIDInit /ProcSet findresource begin\n"
                       "12 dict begin\n"
                       "begincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n"
                       "/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A range may not carry over its last byte: one per high byte, at most 100 a block.
    char line[40];
    // Blocks start at 0, 100 and 200 and hold 100, 100 and 56 ranges, 256 in all.
    for (int block = 0; block < 256; block += 100) {
        const int count = std::min(100, 256 - block);
        cmap += std::to_string(count) + " beginbfrange\n";
        for (int high = block; high < block + count; ++high) {
            std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
            cmap += line;
        }
        cmap += "endbfrange\n";
    }
    cmap += "endcmap\n"
            "CMapName currentdict /CMap defineresource pop\n"
            "end\n"
            "end\n";
    return cmap;
}

} // namespace

// The document being built and the one font its pages share. pages counts pages fully added.
struct IOcrPdfWriter::Document
{
    QPDF pdf;
    QPDFObjectHandle font;
    int pages = 0;

    Document()
    {
        // Must come first: makeFont adds streams and indirect objects to this document.
        pdf.emptyPDF();
        font = makeFont();
    }

    // Builds the font from the inside out: descriptor, then the CID font holding it, then the
    // Type0 font the pages name. No widths are listed, so /DW applies to every code and
    // pageContent can reckon with kAdvance alone.
    QPDFObjectHandle makeFont()
    {
        QPDFObjectHandle descriptor = QPDFObjectHandle::parse(
            "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 "
            + std::to_string(kDescent) + " " + std::to_string(kAdvance) + " "
            + std::to_string(kAscent) + "] /ItalicAngle 0 /Ascent " + std::to_string(kAscent)
            + " /Descent " + std::to_string(kDescent) + " /CapHeight " + std::to_string(kAscent)
            + " /StemV 80 >>");
        // Tesseract's glyphless TrueType font, installed with its data, when it is there;
        // without it readers substitute a font, which draws nothing in render mode 3 either.
        QFile glyphless(QDir(IOcrLanguages::dataFolder()).filePath(QStringLiteral("pdf.ttf")));
        // A missing file has size 0 and is passed over, as is one of 1 MiB or more.
        if (glyphless.size() > 0 && glyphless.size() < (1 << 20)
            && glyphless.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = glyphless.readAll();
            // The length is given because font data contains zero bytes, which would end a C
            // string early.
            QPDFObjectHandle file = QPDFObjectHandle::newStream(
                &pdf, std::string(bytes.constData(), size_t(bytes.size())));
            file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(bytes.size()));
            descriptor.replaceKey("/FontFile2", file);
        }
        // Every code shows glyph 1 of the glyphless font.
        std::string map(size_t(65536) * 2, '\0');
        // Two bytes per code, high byte first: setting the odd ones makes each entry 0x0001.
        for (size_t i = 1; i < map.size(); i += 2)
            map[i] = '\1';
        QPDFObjectHandle cid = QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont /CIDSystemInfo << "
            "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW "
            + std::to_string(kAdvance) + " >>");
        cid.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
        cid.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newStream(&pdf, map));
        QPDFObjectHandle type0 = QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H >>");
        type0.replaceKey("/DescendantFonts",
                         QPDFObjectHandle::newArray({ pdf.makeIndirectObject(cid) }));
        // All codes share one glyph, so this map is what gives copied or searched text its
        // characters.
        type0.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, toUnicodeCMap()));
        return pdf.makeIndirectObject(type0);
    }
};

IOcrPdfWriter::IOcrPdfWriter()
    : d(std::make_unique<Document>())
{
}

IOcrPdfWriter::~IOcrPdfWriter() = default;

// width and height are written only on success, and either may be null.
bool IOcrPdfWriter::passableJpeg(const QString &path, int *width, int *height)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The frame header follows the application segments, which hold at most 64 KiB each.
    const QByteArray head = file.read(1 << 20);
    JpegInfo info;
    // Four-component files are refused, as addPage labels a picture either grey or RGB.
    if (!readJpegHeader(head, info) || info.precision != 8
        || (info.components != 1 && info.components != 3) || info.width <= 0 || info.height <= 0)
        return false;
    if (width)
        *width = info.width;
    if (height)
        *height = info.height;
    return true;
}

int IOcrPdfWriter::pageCount() const
{
    return d->pages;
}

// The page is attached as the last step, so a failure leaves the page list and pageCount as they
// were. Exceptions end here as text in why, which may be null.
bool IOcrPdfWriter::addPage(const OcrPage &page, bool jpeg, const cv::Mat &picture, QString *why)
{
    try {
        QPDF &pdf = d->pdf;
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
        QPDFObjectHandle dict = image.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        int width = 0, height = 0;
        // Precondition: the file has passed passableJpeg. This branch checks only that a frame
        // header can be read, and takes 8 bits and RGB for granted.
        if (jpeg) {
            QFile file(page.source);
            QByteArray head;
            if (file.open(QIODevice::ReadOnly))
                head = file.read(1 << 20);
            JpegInfo info;
            if (!readJpegHeader(head, info)) {
                if (why)
                    *why = QStringLiteral("%1 is not a JPEG file a PDF can hold").arg(page.source);
                return false;
            }
            width = info.width;
            height = info.height;
            const qint64 length = file.size();
            // Copied for the lambda below, which runs during write, when page may no longer exist.
            const QString path = page.source;
            dict.replaceKey(
                "/ColorSpace",
                QPDFObjectHandle::newName(info.components == 1 ? "/DeviceGray" : "/DeviceRGB"));
            // Read when the file is written, so that one picture at a time is in memory.
            image.replaceStreamData(
                [path, length](Pipeline *out) {
                    // Throwing here aborts the writing, and IOcrPdfWriter::write hands the message
                    // to its caller. The size must still match the one seen when the page was
                    // added.
                    QFile source(path);
                    if (!source.open(QIODevice::ReadOnly) || source.size() != length)
                        throw std::runtime_error(
                            QStringLiteral("%1 changed or went away while the PDF was made")
                                .arg(path)
                                .toStdString());
                    QByteArray chunk;
                    qint64 left = length;
                    while (left > 0) {
                        chunk = source.read(std::min<qint64>(left, 1 << 20));
                        // Nothing read while bytes are still due means an error or a shortened
                        // file; without this check the loop would never end.
                        if (chunk.isEmpty())
                            throw std::runtime_error(
                                QStringLiteral("cannot read %1").arg(path).toStdString());
                        out->write(reinterpret_cast<const unsigned char *>(chunk.constData()),
                                   size_t(chunk.size()));
                        left -= chunk.size();
                    }
                    // qpdf expects the provider to finish the pipeline once its data is complete.
                    out->finish();
                },
                QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
        } else {
            if (picture.empty() || picture.depth() != CV_8U) {
                if (why)
                    *why = QStringLiteral("no picture for the page of %1").arg(page.source);
                return false;
            }
            cv::Mat pixels;
            // zlib below reads the pixels as one block, so grey rows with gaps between them are
            // copied together first. cvtColor yields a new matrix without gaps and puts the
            // channels in the order /DeviceRGB needs.
            if (picture.channels() == 1)
                pixels = picture.isContinuous() ? picture : picture.clone();
            else
                cv::cvtColor(picture, pixels,
                             picture.channels() == 4 ? cv::COLOR_BGRA2RGB : cv::COLOR_BGR2RGB);
            width = pixels.cols;
            height = pixels.rows;
            const uLong raw = uLong(pixels.total() * pixels.elemSize());
            // packed goes in as the room available, the worst case for this input, and comes back
            // as the size used.
            uLongf packed = compressBound(raw);
            std::string data(packed, '\0');
            if (compress2(reinterpret_cast<Bytef *>(&data[0]), &packed, pixels.data, raw, 6)
                != Z_OK) {
                if (why)
                    *why = QStringLiteral("cannot compress the page of %1").arg(page.source);
                return false;
            }
            // Cuts off the unused rest of the worst-case buffer, which would otherwise follow the
            // compressed data.
            data.resize(packed);
            dict.replaceKey(
                "/ColorSpace",
                QPDFObjectHandle::newName(pixels.channels() == 1 ? "/DeviceGray" : "/DeviceRGB"));
            image.replaceStreamData(data, QPDFObjectHandle::newName("/FlateDecode"),
                                    QPDFObjectHandle::newNull());
        }
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));

        const int dpi = page.dpi > 0 ? page.dpi : 300;
        // PDF pages are at most 14400 points a side.
        const double pointsPerPixel = std::min(72.0 / dpi, 14400.0 / std::max(width, height));
        const double w = width * pointsPerPixel, h = height * pointsPerPixel;
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        // /Im0 here and /F1 below must match the names pageContent writes.
        xobjects.replaceKey("/Im0", image);
        resources.replaceKey("/XObject", xobjects);
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", d->font);
        resources.replaceKey("/Font", fonts);
        QPDFObjectHandle pageObject = QPDFObjectHandle::newDictionary();
        pageObject.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        pageObject.replaceKey(
            "/MediaBox",
            QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle> {
                QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                QPDFObjectHandle::newReal(w, 3), QPDFObjectHandle::newReal(h, 3) }));
        pageObject.replaceKey("/Resources", resources);
        pageObject.replaceKey("/Contents",
                              QPDFObjectHandle::newStream(&pdf, pageContent(page, w, h)));
        // false appends, so pages stand in the order they were added.
        QPDFPageDocumentHelper(pdf).addPage(
            QPDFPageObjectHelper(pdf.makeIndirectObject(pageObject)), false);
        ++d->pages;
        return true;
    } catch (const std::exception &e) {
        if (why)
            *why = QString::fromUtf8(e.what());
        return false;
    }
}

// The descriptor stays open, and after a failure it may already hold part of the file.
bool IOcrPdfWriter::write(int fd, QString *why)
{
    try {
        // Declared before the writer, which keeps only a pointer to it, so it is destroyed after
        // the writer.
        DescriptorPipeline out(fd);
        QPDFWriter writer(d->pdf);
        writer.setOutputPipeline(&out);
        writer.setObjectStreamMode(qpdf_o_generate);
        // The JPEG sources are read during this call, so those files must stay in place until it
        // returns.
        writer.write();
        return true;
    } catch (const std::exception &e) {
        if (why)
            *why = QString::fromUtf8(e.what());
        return false;
    }
}
