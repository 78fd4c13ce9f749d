#include "camera/synthetic/syntheticscene.h"

#include "camera/cameralog.h"
#include "opencv/ipicturefile.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <list>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBandTop = 0.88; // band at the bottom, as a fraction of the height
constexpr int kNoiseSpan = 8; // noise values 0..7, the still is darkened by half of it
constexpr int kNoiseRows = 64; // extra rows of the noise tile

bool isDocument(const QString &kind)
{
    return kind != QLatin1String("desk") && kind != QLatin1String("pattern")
        && kind != QLatin1String("folder");
}

cv::Mat drawPageTexture()
{
    // A4 page, 1:1.414, with a title, text lines, a table rule and a red seal.
    const int w = 700, h = 990;
    cv::Mat page(h, w, CV_8UC3, cv::Scalar(236, 238, 240));
    cv::RNG rng(20261212);
    cv::rectangle(page, cv::Rect(80, 70, 420, 26), cv::Scalar(40, 40, 40), cv::FILLED);
    for (int y = 140; y < h - 120; y += 24) {
        if ((y / 24) % 9 == 8)
            continue; // paragraph gap
        const int len = rng.uniform(300, w - 160);
        for (int x = 80; x < 80 + len;) {
            const int word = rng.uniform(18, 70);
            cv::rectangle(page, cv::Rect(x, y, std::min(word, 80 + len - x), 9),
                          cv::Scalar(60, 60, 60), cv::FILLED);
            x += word + rng.uniform(8, 14);
        }
    }
    cv::line(page, { 80, 560 }, { w - 80, 560 }, cv::Scalar(30, 30, 30), 2);
    cv::circle(page, { w - 180, h - 190 }, 70, cv::Scalar(40, 40, 210), 6, cv::LINE_AA);
    cv::circle(page, { w - 180, h - 190 }, 52, cv::Scalar(40, 40, 210), 2, cv::LINE_AA);
    cv::drawMarker(page, { w - 180, h - 190 }, cv::Scalar(40, 40, 210), cv::MARKER_STAR, 50, 4);
    return page;
}

// Pictures every scene of the process can share, by what they show ("desk 1600x1200"): desks,
// noise tiles and the stills of resting pages. Read-only once made; the most recently used
// are kept, up to kLayerBytes, so that a device opened again draws nothing again.
constexpr std::size_t kLayerBytes = std::size_t(256) << 20;
QMutex g_layersLock;
std::list<std::pair<QString, cv::Mat>> g_layers; // most recently used first

cv::Mat keptLayer(const QString &key)
{
    QMutexLocker locker(&g_layersLock);
    for (auto it = g_layers.begin(); it != g_layers.end(); ++it) {
        if (it->first == key) {
            g_layers.splice(g_layers.begin(), g_layers, it);
            return it->second;
        }
    }
    return {};
}

void keepLayer(const QString &key, const cv::Mat &layer)
{
    QMutexLocker locker(&g_layersLock);
    for (const auto &kept : g_layers) {
        if (kept.first == key)
            return; // made by another device meanwhile
    }
    g_layers.emplace_front(key, layer);
    std::size_t bytes = 0;
    for (auto it = g_layers.begin(); it != g_layers.end();) {
        bytes += it->second.total() * it->second.elemSize();
        if (bytes > kLayerBytes && it != g_layers.begin())
            it = g_layers.erase(it);
        else
            ++it;
    }
}

// A small, fast pseudo-random generator (splitmix64): the desk of a large frame takes millions
// of values, which cv::RNG draws one by one far more slowly.
struct SplitMix
{
    explicit SplitMix(std::uint64_t seed)
        : state(seed)
    {
    }
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::uint64_t state;
};

QString sizeKey(const char *what, const QSize &size)
{
    return QStringLiteral("%1 %2x%3").arg(QLatin1String(what)).arg(size.width()).arg(size.height());
}

} // namespace

SyntheticMotion SyntheticMotion::parse(const QString &text)
{
    SyntheticMotion m;
    const QStringList parts = text.trimmed().toLower().split(QLatin1Char(':'));
    if (parts.value(0) == QLatin1String("drift")) {
        m.kind = Drift;
    } else if (parts.value(0) == QLatin1String("turn") && parts.size() == 3) {
        m.moving = std::max(0, parts[1].toInt());
        m.still = std::max(0, parts[2].toInt());
        if (m.moving > 0)
            m.kind = Turn;
    }
    return m;
}

SyntheticScene::SyntheticScene(const QString &kind, const QString &folder,
                               const SyntheticMotion &motion)
    : m_kind(kind)
    , m_motion(motion)
{
    if (m_kind == QLatin1String("folder")) {
        QDir dir(folder);
        QStringList names = dir.entryList(
            { "*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tif", "*.tiff" }, QDir::Files);
        QCollator collator;
        collator.setNumericMode(true);
        std::sort(names.begin(), names.end(), collator);
        // "<name>.laser.<ext>" is the view of "<name>.<ext>" with the laser lines lit: shown
        // in its place while the laser is on, never played by itself.
        QStringList lit;
        for (const QString &name : names) {
            if (QFileInfo(name).completeBaseName().endsWith(QLatin1String(".laser")))
                lit << name;
            else
                m_files << dir.filePath(name);
        }
        m_played = int(m_files.size());
        m_litIndex.fill(-1, m_played);
        for (const QString &name : lit) {
            const QFileInfo info(name);
            const QString base = info.completeBaseName().chopped(6) + '.' + info.suffix();
            const int shown = int(m_files.indexOf(dir.filePath(base)));
            if (shown >= 0 && shown < m_played) {
                m_litIndex[shown] = int(m_files.size());
                m_files << dir.filePath(name);
            }
        }
    }
    if (isDocument(m_kind))
        m_page = drawPageTexture();
}

SyntheticScene::Pose SyntheticScene::pose(const SyntheticMotion &motion, std::uint64_t frame)
{
    Pose p;
    switch (motion.kind) {
    case SyntheticMotion::Still:
        break;
    case SyntheticMotion::Turn: {
        const std::uint64_t cycle = std::uint64_t(motion.moving + motion.still);
        const std::uint64_t phase = frame % cycle;
        if (phase < std::uint64_t(motion.moving)) {
            // The page lifts, swings aside and comes back to its place.
            const double t = double(phase + 1) / double(motion.moving + 1);
            p.angle = 14.0 * std::sin(kPi * t);
            p.shift = 0.08 * std::sin(kPi * t);
        }
        break;
    }
    case SyntheticMotion::Drift:
        p.angle = 2.0 * std::sin(double(frame) / 90.0);
        p.shift = 0.02 * std::sin(double(frame) / 140.0);
        break;
    }
    return p;
}

QVector<QPointF> SyntheticScene::cornersFor(const QSize &size, const Pose &pose)
{
    const double w = size.width(), h = size.height();
    const double ph = 0.6 * h, pw = ph / 1.414;
    const QPointF c(0.5 * w + pose.shift * w, 0.44 * h);
    // Mild perspective: the far (top) edge is shorter.
    const QPointF local[4] = { { -0.47 * pw, -0.5 * ph },
                               { 0.47 * pw, -0.5 * ph },
                               { -0.5 * pw, 0.5 * ph },
                               { 0.5 * pw, 0.5 * ph } };
    const double a = (3.0 + pose.angle) * kPi / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    QVector<QPointF> out;
    for (const QPointF &p : local)
        out << QPointF(c.x() + p.x() * ca - p.y() * sa, c.y() + p.x() * sa + p.y() * ca);
    return out;
}

QVector<QPointF> SyntheticScene::pageCorners(const QString &kind, const SyntheticMotion &motion,
                                             const QSize &size, std::uint64_t frame)
{
    if (!isDocument(kind) || size.isEmpty())
        return {};
    return cornersFor(size, pose(motion, frame));
}

QVector<QPointF> SyntheticScene::pageCorners(const QSize &size, std::uint64_t frame) const
{
    return pageCorners(m_kind, m_motion, size, frame);
}

void SyntheticScene::buildDesk(const QSize &size)
{
    const QString key = sizeKey("desk", size);
    m_desk = keptLayer(key);
    m_deskSize = size;
    if (!m_desk.empty())
        return;
    const int w = size.width(), h = size.height();
    // Fine grain: near-normal (a sum of four uniform values, standard deviation 6), softened.
    cv::Mat grain(h, w, CV_32F);
    SplitMix random(7);
    for (int y = 0; y < h; ++y) {
        float *row = grain.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            const std::uint64_t r = random.next();
            const int sum = int(r & 0xffff) + int((r >> 16) & 0xffff) + int((r >> 32) & 0xffff)
                + int(r >> 48);
            row[x] = float(sum - 2 * 65535) * (6.0f / (0.57735f * 65536.0f));
        }
    }
    cv::GaussianBlur(grain, grain, cv::Size(3, 3), 0.8);
    // A dark wooden desk under light that is brighter at the top left.
    const float base[3] = { 52.0f, 62.0f, 74.0f };
    m_desk.create(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        const float gy = 1.0f - 0.2f * float(y) / float(h);
        const float *g = grain.ptr<float>(y);
        unsigned char *d = m_desk.ptr<unsigned char>(y);
        for (int x = 0; x < w; ++x, d += 3) {
            const float light = gy * (1.0f - 0.25f * float(x) / float(w));
            for (int c = 0; c < 3; ++c)
                d[c] = cv::saturate_cast<unsigned char>(light * base[c] + g[x]);
        }
    }
    keepLayer(key, m_desk);
}

void SyntheticScene::buildNoise(const QSize &size)
{
    const QString key = sizeKey("noise", size);
    m_noise = keptLayer(key);
    if (!m_noise.empty())
        return;
    m_noise.create(size.height() + kNoiseRows, size.width(), CV_8UC3);
    cv::RNG noise(11);
    noise.fill(m_noise, cv::RNG::UNIFORM, 0, kNoiseSpan);
    keepLayer(key, m_noise);
}

void SyntheticScene::buildStill(const QSize &size, const Pose &pose, const SyntheticLook &look,
                                std::uint64_t frame)
{
    // The pattern draws no desk, a folder scene only for a picture it cannot read.
    const bool folder = m_kind == QLatin1String("folder") && !m_files.isEmpty();
    if (m_deskSize != size && !folder && m_kind != QLatin1String("pattern"))
        buildDesk(size);
    if (m_noise.cols != size.width() || m_noise.rows != size.height() + kNoiseRows)
        buildNoise(size);
    m_stillSize = size;
    m_stillPose = pose;
    m_stillLook = look;
    // A resting page looks the same in every scene of its kind: drawn once per process.
    QString key;
    if (m_kind != QLatin1String("folder") && pose == Pose()) {
        const QString kind = isDocument(m_kind) ? QStringLiteral("document") : m_kind;
        key = QStringLiteral("%1 lamp %2 laser %3 brightness %4")
                  .arg(sizeKey(kind.toLatin1().constData(), size))
                  .arg(int(look.lamp))
                  .arg(int(look.laser))
                  .arg(look.brightness);
        m_still = keptLayer(key);
        if (!m_still.empty())
            return;
    }
    const int w = size.width(), h = size.height();
    cv::Mat scene;
    if (m_kind == QLatin1String("pattern")) {
        static const cv::Scalar bars[8]
            = { { 235, 235, 235 }, { 16, 235, 235 }, { 235, 235, 16 }, { 16, 235, 16 },
                { 235, 16, 235 },  { 16, 16, 235 },  { 235, 16, 16 },  { 16, 16, 16 } };
        scene.create(h, w, CV_8UC3);
        for (int i = 0; i < 8; ++i)
            scene(cv::Rect(i * w / 8, 0, (i + 1) * w / 8 - i * w / 8, h)).setTo(bars[i]);
        for (int x = 0; x < w; x += std::max(8, w / 16))
            cv::line(scene, { x, 0 }, { x, h }, cv::Scalar(128, 128, 128), 1);
        for (int y = 0; y < h; y += std::max(8, w / 16))
            cv::line(scene, { 0, y }, { w, y }, cv::Scalar(128, 128, 128), 1);
    } else if (folder) {
        // The kept picture itself: nothing below draws into a folder scene in place.
        const int index = int(frame % std::uint64_t(m_played));
        scene = picture(index, size, &m_stillStamp);
        if (look.laser && m_litIndex[index] >= 0) {
            qint64 litStamp = 0;
            const cv::Mat withLines = picture(m_litIndex[index], size, &litStamp);
            if (!withLines.empty())
                scene = withLines;
        }
        if (scene.empty()) {
            if (m_deskSize != size)
                buildDesk(size);
            scene = m_desk.clone();
        }
        m_stillPicture = index;
    } else {
        m_desk.copyTo(m_work);
        scene = m_work;
    }

    const QVector<QPointF> corners = pageCorners(size, frame);
    if (corners.size() == 4) {
        std::vector<cv::Point2f> dst;
        std::vector<cv::Point> shadow;
        for (int i : { 0, 1, 3, 2 }) {
            dst.emplace_back(float(corners[i].x()), float(corners[i].y()));
            shadow.emplace_back(cvRound(corners[i].x() + 0.012 * w),
                                cvRound(corners[i].y() + 0.016 * h));
        }
        // Only the page, its shadow and the shadow's blur change the desk: drawn in their box.
        const int k = std::max(3, (w / 60) | 1);
        const cv::Rect box = ((cv::boundingRect(shadow) | cv::boundingRect(dst))
                              + cv::Size(k + 2, k + 2) - cv::Point(k / 2 + 1, k / 2 + 1))
            & cv::Rect(0, 0, w, h);
        if (!box.empty()) {
            cv::Mat area = scene(box);
            // Soft shadow to the lower right of the page.
            cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
            for (cv::Point &p : shadow)
                p -= box.tl();
            cv::fillConvexPoly(mask, shadow, cv::Scalar(110));
            cv::GaussianBlur(mask, mask, cv::Size(k, k), 0);
            cv::Mat inv, inv3;
            cv::subtract(cv::Scalar(255), mask, inv);
            cv::cvtColor(inv, inv3, cv::COLOR_GRAY2BGR);
            cv::multiply(area, inv3, area, 1.0 / 255.0);

            const std::vector<cv::Point2f> src = { { 0.0f, 0.0f },
                                                   { float(m_page.cols), 0.0f },
                                                   { float(m_page.cols), float(m_page.rows) },
                                                   { 0.0f, float(m_page.rows) } };
            for (cv::Point2f &p : dst)
                p -= cv::Point2f(box.tl());
            const cv::Mat homography = cv::getPerspectiveTransform(src, dst);
            cv::warpPerspective(m_page, area, homography, area.size(), cv::INTER_LINEAR,
                                cv::BORDER_TRANSPARENT);
        }
    }

    if (look.lamp) {
        cv::Mat lit;
        scene.convertTo(lit, -1, 1.2, 0.0);
        scene = lit;
    }
    if (look.laser && corners.size() == 4) {
        for (double f : { 0.3, 0.5, 0.7 }) {
            const QPointF a = corners[0] + (corners[2] - corners[0]) * f;
            const QPointF b = corners[1] + (corners[3] - corners[1]) * f;
            const QPointF d = (b - a) * 0.08;
            cv::line(scene, cv::Point(cvRound((a - d).x()), cvRound((a - d).y())),
                     cv::Point(cvRound((b + d).x()), cvRound((b + d).y())), cv::Scalar(0, 0, 255),
                     std::max(2, w / 480), cv::LINE_AA);
        }
    }
    // Darken by half the noise span so the noise adds no bias; the brightness control shows.
    // A kept still is a new picture; a moving page's reuses the buffer of the one before.
    if (key.isEmpty()) {
        scene.convertTo(m_moving, -1, 1.0, double(look.brightness - kNoiseSpan / 2));
        m_still = m_moving;
    } else {
        cv::Mat still;
        scene.convertTo(still, -1, 1.0, double(look.brightness - kNoiseSpan / 2));
        m_still = still;
        keepLayer(key, m_still);
    }
}

cv::Mat SyntheticScene::picture(int index, const QSize &size, qint64 *stamp)
{
    if (m_picturesSize != size) {
        m_pictures.clear();
        m_pictureBytes = 0;
        m_picturesSize = size;
    }
    if (m_pictures.size() != m_files.size())
        m_pictures.resize(m_files.size());
    Picture &kept = m_pictures[index];
    // The time is taken before reading: a file changed while it is read is read again.
    const qint64 now = QFileInfo(m_files[index]).lastModified().toMSecsSinceEpoch();
    *stamp = now;
    if (!kept.scaled.empty() && kept.stamp == now)
        return kept.scaled;
    m_pictureBytes -= kept.scaled.total() * kept.scaled.elemSize();
    kept = Picture();
    QString why;
    const cv::Mat read = IPictureFile::decode(m_files[index], cv::IMREAD_COLOR, &why);
    if (read.empty()) {
        if (!why.isEmpty())
            qCWarning(lcCamera).noquote() << "cannot read" << m_files[index] << why;
        return {};
    }
    cv::Mat scaled;
    cv::resize(read, scaled, cv::Size(size.width(), size.height()), 0, 0, cv::INTER_AREA);
    const std::size_t bytes = scaled.total() * scaled.elemSize();
    if (m_pictureBytes + bytes <= kPictureBytes) {
        kept.scaled = scaled;
        kept.stamp = now;
        m_pictureBytes += bytes;
    }
    return scaled;
}

void SyntheticScene::drawBand(cv::Mat &frame, std::uint64_t number) const
{
    const int w = frame.cols, h = frame.rows;
    const int top = int(h * kBandTop);
    const int bh = h - top;
    if (bh < 4)
        return;
    frame(cv::Rect(0, top, w, bh)).setTo(cv::Scalar(28, 28, 28));
    static const cv::Scalar bars[8]
        = { { 235, 235, 235 }, { 16, 235, 235 }, { 235, 235, 16 }, { 16, 235, 16 },
            { 235, 16, 235 },  { 16, 16, 235 },  { 235, 16, 16 },  { 16, 16, 16 } };
    const int barsWidth = w * 2 / 5;
    for (int i = 0; i < 8; ++i) {
        const int x0 = i * barsWidth / 8, x1 = (i + 1) * barsWidth / 8;
        frame(cv::Rect(x0, top, x1 - x0, bh)).setTo(bars[i]);
    }
    const int sweep = int((number * 8) % std::uint64_t(w));
    frame(cv::Rect(sweep, top, std::min(4, w - sweep), bh)).setTo(cv::Scalar(255, 255, 255));
    const double scale = bh / 40.0;
    cv::putText(frame, std::to_string(number), cv::Point(barsWidth + bh / 3, top + bh * 3 / 4),
                cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(255, 255, 255),
                std::max(1, int(scale * 2)));
    const int cells = 16;
    const int codeLeft = w * 7 / 10, cell = (w - codeLeft) / cells;
    for (int i = 0; i < cells && cell > 0; ++i) {
        const bool bit = (number >> (cells - 1 - i)) & 1u;
        frame(cv::Rect(codeLeft + i * cell + 1, top + bh / 4, cell - 2, bh / 2))
            .setTo(bit ? cv::Scalar(255, 255, 255) : cv::Scalar(0, 0, 0));
    }
}

void SyntheticScene::swapBuilt()
{
    std::swap(m_deskSize, m_other.deskSize);
    std::swap(m_desk, m_other.desk);
    std::swap(m_noise, m_other.noise);
    std::swap(m_stillSize, m_other.stillSize);
    std::swap(m_stillPose, m_other.stillPose);
    std::swap(m_stillLook, m_other.stillLook);
    std::swap(m_stillPicture, m_other.stillPicture);
    std::swap(m_stillStamp, m_other.stillStamp);
    std::swap(m_still, m_other.still);
    std::swap(m_picturesSize, m_other.picturesSize);
    std::swap(m_pictures, m_other.pictures);
    std::swap(m_pictureBytes, m_other.pictureBytes);
}

void SyntheticScene::render(const QSize &size, std::uint64_t frame, const SyntheticLook &look,
                            cv::Mat &out)
{
    if (m_stillSize != size && (m_other.stillSize == size || m_other.stillSize.isEmpty()))
        swapBuilt();
    const Pose p = isDocument(m_kind) ? pose(m_motion, frame) : Pose();
    const bool folder = m_kind == QLatin1String("folder") && !m_files.isEmpty();
    const int index = folder ? int(frame % std::uint64_t(m_played)) : -1;
    bool pictureChanged = folder && index != m_stillPicture;
    // One stat a frame: a picture renamed over the shown one is on the next frame.
    if (folder && !pictureChanged)
        pictureChanged
            = QFileInfo(m_files[index]).lastModified().toMSecsSinceEpoch() != m_stillStamp;
    if (m_still.empty() || m_stillSize != size || !(m_stillPose == p) || pictureChanged
        || m_stillLook.lamp != look.lamp || m_stillLook.laser != look.laser
        || m_stillLook.brightness != look.brightness)
        buildStill(size, p, look, frame);
    const int offset = int((frame * 37) % kNoiseRows);
    cv::add(m_still, m_noise.rowRange(offset, offset + size.height()), out);
    drawBand(out, frame);
}
