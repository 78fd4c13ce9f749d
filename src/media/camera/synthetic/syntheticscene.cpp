#include "camera/synthetic/syntheticscene.h"

#include "cameradata/cameralog.h"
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
#include <cstring>
#include <list>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBandTop = 0.88; // band at the bottom, as a fraction of the height
constexpr int kNoiseSpan = 8; // noise values 0..7, the still is darkened by half of it
constexpr int kNoiseRows = 64; // rows of the noise tile

// Colour bars of the test pattern and of the band, left to right.
const cv::Scalar kBars[8]
    = { { 235, 235, 235 }, { 16, 235, 235 }, { 235, 235, 16 }, { 16, 235, 16 },
        { 235, 16, 235 },  { 16, 16, 235 },  { 235, 16, 16 },  { 16, 16, 16 } };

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

// Row y of the desk's grain before softening: near-normal values (a sum of four uniform ones,
// standard deviation 6). Each row continues one generator's sequence where the row above ends.
void grainRow(int y, int w, float *row)
{
    SplitMix random(7 + std::uint64_t(y) * std::uint64_t(w) * 0x9e3779b97f4a7c15ull);
    for (int x = 0; x < w; ++x) {
        const std::uint64_t r = random.next();
        const int sum
            = int(r & 0xffff) + int((r >> 16) & 0xffff) + int((r >> 32) & 0xffff) + int(r >> 48);
        row[x] = float(sum - 2 * 65535) * (6.0f / (0.57735f * 65536.0f));
    }
}

// A dark wooden desk under light that is brighter at the top left, with fine grain softened
// by a 3x3 Gaussian (sigma 0.8, mirrored at the edges), into desk (CV_8UC3, allocated).
// Rows are drawn in parallel bands, each from three rows of grain: no picture-sized scratch.
void drawDesk(cv::Mat &desk)
{
    const int w = desk.cols, h = desk.rows;
    const float side = std::exp(-1.0f / (2.0f * 0.8f * 0.8f));
    const float k0 = side / (1.0f + 2.0f * side), k1 = 1.0f / (1.0f + 2.0f * side);
    const float base[3] = { 52.0f, 62.0f, 74.0f };
    auto mirrored = [h](int y) {
        return y < 0 ? std::min(1, h - 1) : y >= h ? std::max(0, h - 2) : y;
    };
    cv::parallel_for_(
        cv::Range(0, h),
        [&](const cv::Range &range) {
            std::vector<float> rows(std::size_t(w) * 4);
            float *above = rows.data(), *here = above + w, *below = here + w, *soft = below + w;
            grainRow(mirrored(range.start - 1), w, above);
            grainRow(range.start, w, here);
            for (int y = range.start; y < range.end; ++y) {
                grainRow(mirrored(y + 1), w, below);
                for (int x = 0; x < w; ++x)
                    soft[x] = k0 * (above[x] + below[x]) + k1 * here[x];
                const float gy = 1.0f - 0.2f * float(y) / float(h);
                unsigned char *d = desk.ptr<unsigned char>(y);
                for (int x = 0; x < w; ++x, d += 3) {
                    const float left = soft[x > 0 ? x - 1 : std::min(1, w - 1)];
                    const float right = soft[x + 1 < w ? x + 1 : std::max(0, w - 2)];
                    const float g = k0 * (left + right) + k1 * soft[x];
                    const float light = gy * (1.0f - 0.25f * float(x) / float(w));
                    for (int c = 0; c < 3; ++c)
                        d[c] = cv::saturate_cast<unsigned char>(light * base[c] + g);
                }
                std::swap(above, here);
                std::swap(here, below);
            }
        },
        16);
}

// Darkens area under a soft shadow: the polygon (area pixels) filled with 110 of 255, blurred
// as a k x k Gaussian would. The mask is drawn and blurred at 1/scale of the size and
// enlarged bilinearly while it is applied: a large frame's blur costs a small one's.
void drawShadow(cv::Mat &area, const std::vector<cv::Point> &polygon, int k)
{
    const int scale = std::clamp(k / 12, 1, 4);
    const cv::Size small((area.cols + scale - 1) / scale, (area.rows + scale - 1) / scale);
    cv::Mat mask = cv::Mat::zeros(small, CV_8U);
    constexpr int kShift = 4; // corners at 1/16 of a small pixel
    std::vector<cv::Point> corners;
    for (const cv::Point &p : polygon)
        corners.emplace_back(cvRound((p.x + 0.5) * (1 << kShift) / scale - 0.5 * (1 << kShift)),
                             cvRound((p.y + 0.5) * (1 << kShift) / scale - 0.5 * (1 << kShift)));
    cv::fillConvexPoly(mask, corners, cv::Scalar(110), cv::LINE_8, kShift);
    const double sigma = (0.3 * ((k - 1) * 0.5 - 1) + 0.8) / scale;
    const int ks = std::max(3, cvRound(sigma * 3) * 2 + 1);
    cv::GaussianBlur(mask, mask, cv::Size(ks, ks), sigma);
    // Source columns and weights of each area column, in 1/256.
    std::vector<int> x0(std::size_t(area.cols)), wx(std::size_t(area.cols));
    for (int x = 0; x < area.cols; ++x) {
        const double f = std::clamp((x + 0.5) / scale - 0.5, 0.0, double(small.width - 1));
        x0[std::size_t(x)] = std::min(int(f), std::max(0, small.width - 2));
        wx[std::size_t(x)] = cvRound((f - x0[std::size_t(x)]) * 256);
    }
    const int lastColumn = small.width > 1 ? 1 : 0, lastRow = small.height > 1 ? 1 : 0;
    cv::parallel_for_(cv::Range(0, area.rows), [&](const cv::Range &range) {
        for (int y = range.start; y < range.end; ++y) {
            const double f = std::clamp((y + 0.5) / scale - 0.5, 0.0, double(small.height - 1));
            const int y0 = std::min(int(f), std::max(0, small.height - 2));
            const int wy = cvRound((f - y0) * 256);
            const unsigned char *m0 = mask.ptr<unsigned char>(y0);
            const unsigned char *m1 = mask.ptr<unsigned char>(y0 + lastRow);
            unsigned char *d = area.ptr<unsigned char>(y);
            for (int x = 0; x < area.cols; ++x, d += 3) {
                const int i = x0[std::size_t(x)], a = wx[std::size_t(x)];
                const int top = m0[i] * (256 - a) + m0[i + lastColumn] * a;
                const int bottom = m1[i] * (256 - a) + m1[i + lastColumn] * a;
                const int m = (top * (256 - wy) + bottom * wy + (1 << 15)) >> 16;
                if (m == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<unsigned char>((d[c] * (255 - m) + 127) / 255);
            }
        }
    });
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
    m_desk.create(size.height(), size.width(), CV_8UC3);
    drawDesk(m_desk);
    keepLayer(key, m_desk);
}

void SyntheticScene::buildNoise(const QSize &size)
{
    const QString key = sizeKey("noise", size);
    m_noise = keptLayer(key);
    if (!m_noise.empty())
        return;
    m_noise.create(kNoiseRows, size.width(), CV_8UC3);
    cv::RNG noise(11);
    noise.fill(m_noise, cv::RNG::UNIFORM, 0, kNoiseSpan);
    keepLayer(key, m_noise);
}

void SyntheticScene::buildStill(const QSize &size, const Pose &pose, const SyntheticLook &look,
                                std::uint64_t frame)
{
    const bool folder = m_kind == QLatin1String("folder") && !m_files.isEmpty();
    if (m_noise.cols != size.width())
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
    // A kept still is a new picture; a moving page's or a folder's reuses the buffer of the
    // one before.
    cv::Mat scene;
    if (key.isEmpty()) {
        m_moving.create(h, w, CV_8UC3);
        scene = m_moving;
    } else {
        scene.create(h, w, CV_8UC3);
    }
    if (m_kind == QLatin1String("pattern")) {
        for (int i = 0; i < 8; ++i)
            scene(cv::Rect(i * w / 8, 0, (i + 1) * w / 8 - i * w / 8, h)).setTo(kBars[i]);
        for (int x = 0; x < w; x += std::max(8, w / 16))
            cv::line(scene, { x, 0 }, { x, h }, cv::Scalar(128, 128, 128), 1);
        for (int y = 0; y < h; y += std::max(8, w / 16))
            cv::line(scene, { 0, y }, { w, y }, cv::Scalar(128, 128, 128), 1);
    } else if (folder) {
        // Copied: the kept picture itself is never drawn on.
        const int index = int(frame % std::uint64_t(m_played));
        cv::Mat shown = picture(index, size, &m_stillStamp);
        if (look.laser && m_litIndex[index] >= 0) {
            qint64 litStamp = 0;
            const cv::Mat withLines = picture(m_litIndex[index], size, &litStamp);
            if (!withLines.empty())
                shown = withLines;
        }
        if (shown.empty())
            drawDesk(scene); // a picture it cannot read
        else
            shown.copyTo(scene);
        m_stillPicture = index;
    } else if (key.isEmpty()) {
        // A moving page: the desk is kept, and only copied under each pose.
        if (m_deskSize != size)
            buildDesk(size);
        m_desk.copyTo(scene);
    } else {
        drawDesk(scene);
    }
    finishScene(scene, size, look, frame);
    if (key.isEmpty()) {
        m_still = m_moving;
    } else {
        m_still = scene;
        keepLayer(key, m_still);
    }
}

void SyntheticScene::finishScene(cv::Mat &scene, const QSize &size, const SyntheticLook &look,
                                 std::uint64_t frame) const
{
    const int w = size.width(), h = size.height();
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
            for (cv::Point &p : shadow)
                p -= box.tl();
            drawShadow(area, shadow, k);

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

    if (look.lamp)
        scene.convertTo(scene, -1, 1.2, 0.0);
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
    scene.convertTo(scene, -1, 1.0, double(look.brightness - kNoiseSpan / 2));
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

void SyntheticScene::bandRows(int first, cv::Mat &out) const
{
    const int w = out.cols, bh = m_bandRows;
    const cv::Scalar white(255, 255, 255);
    const int barsWidth = w * 2 / 5;
    const int sweep = int((m_number * 8) % std::uint64_t(w));
    const int cells = 16, codeLeft = w * 7 / 10, cell = (w - codeLeft) / cells;
    for (int i = 0; i < out.rows; ++i) {
        const int by = first + i;
        cv::Mat row = out.row(i);
        row.setTo(cv::Scalar(28, 28, 28));
        for (int b = 0; b < 8; ++b)
            row.colRange(b * barsWidth / 8, (b + 1) * barsWidth / 8).setTo(kBars[b]);
        row.colRange(sweep, sweep + std::min(4, w - sweep)).setTo(white);
        const int ty = by - m_textAt.y;
        if (ty >= 0 && ty < m_text.rows) {
            const unsigned char *m = m_text.ptr<unsigned char>(ty);
            unsigned char *d = row.ptr<unsigned char>();
            const int from = std::max(0, -m_textAt.x), to = std::min(m_text.cols, w - m_textAt.x);
            for (int tx = from; tx < to; ++tx) {
                if (m[tx])
                    std::memset(d + 3 * (m_textAt.x + tx), 255, 3);
            }
        }
        if (by < bh / 4 || by >= bh / 4 + bh / 2)
            continue;
        for (int c = 0; c < cells && cell > 2; ++c) {
            const bool bit = (m_number >> (cells - 1 - c)) & 1u;
            row.colRange(codeLeft + c * cell + 1, codeLeft + (c + 1) * cell - 1)
                .setTo(bit ? white : cv::Scalar(0, 0, 0));
        }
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

void SyntheticScene::prepare(const QSize &size, std::uint64_t frame, const SyntheticLook &look)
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
    m_noiseOffset = int((frame * 37) % kNoiseRows);
    m_number = frame;
    const int h = size.height(), top = int(h * kBandTop);
    m_bandTop = h - top >= 4 ? top : h;
    m_bandRows = h - m_bandTop;
    if (m_bandRows == 0)
        return;
    // The frame number in digits, as a mask in a box with room around the glyphs.
    const std::string digits = std::to_string(frame);
    const int bh = m_bandRows;
    const double scale = bh / 40.0;
    const int thickness = std::max(1, int(scale * 2));
    int baseline = 0;
    const cv::Size text
        = cv::getTextSize(digits, cv::FONT_HERSHEY_SIMPLEX, scale, thickness, &baseline);
    const cv::Point origin(size.width() * 2 / 5 + bh / 3, bh * 3 / 4);
    const int margin = 2 * thickness + 4;
    m_textAt = cv::Point(origin.x - margin, origin.y - text.height - margin);
    m_text.create(text.height + baseline + 2 * margin, text.width + 2 * margin, CV_8U);
    m_text.setTo(0);
    cv::putText(m_text, digits, origin - m_textAt, cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(255),
                thickness);
}

void SyntheticScene::rows(int y0, cv::Mat &out) const
{
    const int end = y0 + out.rows, noisy = std::min(end, m_bandTop);
    int y = y0;
    while (y < noisy) {
        const int r = (y + m_noiseOffset) % m_noise.rows;
        const int count = std::min(noisy - y, m_noise.rows - r);
        cv::Mat to = out.rowRange(y - y0, y - y0 + count);
        cv::add(m_still.rowRange(y, y + count), m_noise.rowRange(r, r + count), to);
        y += count;
    }
    if (y < end) {
        cv::Mat band = out.rowRange(y - y0, out.rows);
        bandRows(y - m_bandTop, band);
    }
}

void SyntheticScene::render(const QSize &size, std::uint64_t frame, const SyntheticLook &look,
                            cv::Mat &out)
{
    prepare(size, frame, look);
    out.create(size.height(), size.width(), CV_8UC3);
    rows(0, out);
}

void SyntheticScene::dropSharedLayers()
{
    QMutexLocker locker(&g_layersLock);
    g_layers.clear();
}
