// Live document edging and the page-turn trigger (frame thread, except setAutoScannerFlag).

#include "camera/iabstractcamera.h"

#include "algorithm/ialgorithmapi.h"
#include "cameradata/cameralog.h"
#include "service/iconfigureservice.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A three-channel copy for the library, so the drawn outline never disturbs detection.
cv::Mat threeChannelCopy(const cv::Mat &frame)
{
    cv::Mat copy;
    if (frame.channels() == 4)
        cv::cvtColor(frame, copy, cv::COLOR_BGRA2BGR);
    else if (frame.channels() == 1)
        cv::cvtColor(frame, copy, cv::COLOR_GRAY2BGR);
    else
        copy = frame.clone();
    return copy;
}

// A record is kept only when its outline 0, 1, 3, 2 is a convex quadrilateral of some size
// inside (or near) the frame; the library's fallbacks (a box collapsed at the origin, the
// frame itself) are not documents.
bool plausible(const AutoEdgeData &r, const cv::Size &frame)
{
    if (r.points.size() != 4)
        return false;
    const QPointF p[4] = { r.points[0], r.points[1], r.points[3], r.points[2] };
    const double margin = 0.05 * std::max(frame.width, frame.height);
    double area = 0.0;
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF &a = p[i], &b = p[(i + 1) % 4], &c = p[(i + 2) % 4];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || a.x() < -margin || a.y() < -margin
            || a.x() > frame.width + margin || a.y() > frame.height + margin)
            return false;
        area += a.x() * b.y() - b.x() * a.y();
        const double cross = (b.x() - a.x()) * (c.y() - b.y()) - (b.y() - a.y()) * (c.x() - b.x());
        const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (s == 0 || (sign != 0 && s != sign))
            return false;
        sign = s;
    }
    // Below half a percent it is a speck; above nine tenths it is the frame itself, which
    // the border finder reports when it sees no document.
    const double share = std::abs(area) * 0.5 / (double(frame.width) * frame.height);
    return share >= 0.005 && share <= 0.9;
}

// Spread of border angles (degrees) as box orientations: a box angle repeats every 90
// degrees, so a page turned by -0.3 degrees (reported 0.3) and one turned by +0.3 (reported
// 89.7) lie 0.6 apart. The spread is the shortest arc of that circle holding every angle.
float angleSpread(const QList<float> &angles)
{
    if (angles.isEmpty())
        return 0.0f;
    std::vector<float> v;
    v.reserve(std::size_t(angles.size()));
    for (float a : angles) {
        float m = std::fmod(a, 90.0f);
        v.push_back(m < 0.0f ? m + 90.0f : m);
    }
    std::sort(v.begin(), v.end());
    float widestGap = v.front() + 90.0f - v.back();
    for (std::size_t i = 1; i < v.size(); ++i)
        widestGap = std::max(widestGap, v[i] - v[i - 1]);
    return 90.0f - widestGap;
}

// Brightness (B + 2G + R) / 4 at p, 0 outside the frame.
float lumaAt(const cv::Mat &frame, double x, double y)
{
    const int c = int(std::lround(x)), r = int(std::lround(y));
    if (c < 0 || r < 0 || c >= frame.cols || r >= frame.rows)
        return 0.0f;
    const uchar *p = frame.ptr<uchar>(r) + std::size_t(c) * std::size_t(frame.channels());
    if (frame.channels() == 1)
        return p[0];
    return 0.25f * (float(p[0]) + 2.0f * float(p[1]) + float(p[2]));
}

// Brightness steps across an outline's sides, inside minus outside a few pixels from the line,
// at points spread along each side (away from the corners).
constexpr int kStepsPerSide = 16;
std::vector<float> edgeSteps(const cv::Mat &frame, const AutoEdgeData &r)
{
    std::vector<float> steps;
    if (r.points.size() != 4 || frame.depth() != CV_8U)
        return steps;
    const QPointF centre = (r.points[0] + r.points[1] + r.points[2] + r.points[3]) / 4.0;
    const double across = std::max(3.0, 0.004 * std::max(frame.cols, frame.rows));
    for (const auto &side : { std::pair<int, int> { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 } }) {
        const QPointF a = r.points[side.first], b = r.points[side.second];
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        if (length < 1.0)
            return {};
        QPointF normal(-d.y() / length, d.x() / length);
        const QPointF mid = (a + b) / 2.0;
        if (QPointF::dotProduct(centre - mid, normal) < 0)
            normal = -normal; // towards the inside
        for (int k = 0; k < kStepsPerSide; ++k) {
            const QPointF p = a + d * ((k + 1.0) / (kStepsPerSide + 1.0));
            const QPointF in = p + normal * across, out = p - normal * across;
            steps.push_back(lumaAt(frame, in.x(), in.y()) - lumaAt(frame, out.x(), out.y()));
        }
    }
    return steps;
}

// Whether frame still shows the edges whose steps were measured on the frame searched: of
// the points where the searched frame had a clear step, too many have lost it.
bool edgesGone(const cv::Mat &frame, const AutoEdgeData &r, const std::vector<float> &searched)
{
    const std::vector<float> now = edgeSteps(frame, r);
    if (now.size() != searched.size())
        return false;
    int clear = 0, lost = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (std::abs(searched[i]) < 12.0f)
            continue;
        ++clear;
        // Same sign and at least half as strong counts as the same edge.
        if (now[i] * searched[i] < 0.5f * searched[i] * searched[i])
            ++lost;
    }
    return clear >= 8 && lost * 10 > clear * 4;
}

} // namespace

void IAbstractCamera::drawOutline(cv::Mat &frame, const AutoEdgeData &record)
{
    if (record.points.size() != 4 || frame.empty())
        return;
    const cv::Scalar orange(15, 132, 237, 255);
    auto at
        = [&](int i) { return cv::Point(int(record.points[i].x()), int(record.points[i].y())); };
    for (const auto &edge : { std::pair<int, int> { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 } })
        cv::line(frame, at(edge.first), at(edge.second), orange, 2, cv::LINE_8, 0);
}

QList<AutoEdgeData> IAbstractCamera::findDOCBorder(const cv::Mat &frame)
{
    const QList<AutoEdgeData> found = findBorders(frame);
    cv::Mat target = frame; // shares the caller's pixels: the outlines go there
    for (const AutoEdgeData &r : found)
        drawOutline(target, r);
    return found;
}

QList<AutoEdgeData> IAbstractCamera::liveBorders(const cv::Mat &frame)
{
    QList<AutoEdgeData> last;
    std::vector<std::vector<float>> steps;
    int serial = 0;
    cv::Size searched;
    {
        QMutexLocker locker(&mutex);
        last = autoEdgeList;
        steps = m_outlineSteps;
        serial = m_outlineSerial;
        searched = m_outlineFrameSize;
    }
    if (frame.empty())
        return last;
    if (!last.isEmpty() && steps.size() == std::size_t(last.size())) {
        // Outlines of frames of another size (the mode changed) are in other coordinates.
        bool gone = searched != frame.size();
        for (int i = 0; i < last.size() && !gone; ++i)
            gone = edgesGone(frame, last[i], steps[std::size_t(i)]);
        if (gone) {
            QMutexLocker locker(&mutex);
            if (serial == m_outlineSerial) {
                autoEdgeList.clear();
                m_outlineSteps.clear();
            }
            last.clear();
        }
    }
    int generation = 0;
    {
        QMutexLocker locker(&mutex);
        if (m_searching)
            return last;
        m_searching = true;
        generation = m_searchGeneration;
    }
    if (!m_searchPool) {
        // Made and used on the camera thread only.
        m_searchPool = new QThreadPool;
        m_searchPool->setMaxThreadCount(1);
        m_searchPool->setExpiryTimeout(-1);
    }
    m_searchPool->start([this, generation, copy = frame.clone()] {
        const QList<AutoEdgeData> found = findBorders(copy);
        std::vector<std::vector<float>> steps;
        for (const AutoEdgeData &r : found)
            steps.push_back(edgeSteps(copy, r));
        QMutexLocker locker(&mutex);
        // Outlines of a search begun before the detection was switched are dropped.
        if (generation == m_searchGeneration) {
            autoEdgeList = found;
            m_outlineSteps = std::move(steps);
            m_outlineFrameSize = copy.size();
            ++m_outlineSerial;
        }
        m_searching = false;
    });
    return last;
}

QList<AutoEdgeData> IAbstractCamera::findBorders(const cv::Mat &frame)
{
    bool multi, trigger, redraw = false;
    QList<AutoEdgeData> stored;
    {
        QMutexLocker locker(&mutex);
        multi = multiDocumentFlag;
        trigger = autoScannerFlag;
        if (multi) {
            if (frameCount <= 0) {
                ++frameCount;
                redraw = true;
                stored = autoEdgeList;
            } else {
                frameCount = 0;
            }
        }
    }
    if (redraw)
        return stored;
    QList<AutoEdgeData> found;
    const cv::Mat copy = threeChannelCopy(frame);
    if (multi) {
        int count = 0;
        float a[12] = {}, x1[12] = {}, y1[12] = {}, x2[12] = {}, y2[12] = {}, x3[12] = {},
              y3[12] = {}, x4[12] = {}, y4[12] = {};
        if (IAlgorithmApi::cvFindDOCMultiBorder(copy, &count, a, x1, y1, x2, y2, x3, y3, x4, y4)
            == 0) {
            for (int k = 0; k < std::min(count, 10); ++k) {
                AutoEdgeData r;
                r.angle = a[k];
                r.points = { QPointF(x1[k], y1[k]), QPointF(x2[k], y2[k]), QPointF(x3[k], y3[k]),
                             QPointF(x4[k], y4[k]) };
                if (plausible(r, frame.size()))
                    found << r;
            }
        }
    } else if (trigger) {
        float angle = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
        // The library reports angle 0 only when it found no outline (its angles lie in (0, 90]).
        if (IAlgorithmApi::cvFindDOCBorder(copy, &angle, &x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4)
                == 0
            && angle != 0.0f) {
            AutoEdgeData r;
            r.angle = angle;
            r.points = { QPointF(int(x1), int(y1)), QPointF(int(x2), int(y2)),
                         QPointF(int(x3), int(y3)), QPointF(int(x4), int(y4)) };
            if (plausible(r, frame.size()))
                found << r;
        }
    } else {
        cv::Point quad[4] = {};
        // The finder walks bottom-left, top-left, top-right, bottom-right.
        if (IAlgorithmApi::cvFindQuad(copy, quad) == 0) {
            AutoEdgeData r;
            r.angle = 0.0;
            r.points = { QPointF(quad[0].x, quad[0].y), QPointF(quad[1].x, quad[1].y),
                         QPointF(quad[3].x, quad[3].y), QPointF(quad[2].x, quad[2].y) };
            if (plausible(r, frame.size()))
                found << r;
        }
    }
    if (trigger && !found.isEmpty())
        doAutoScanner(float(found.first().angle));
    return found;
}

void IAbstractCamera::setAutoScannerFlag(const bool &on)
{
    IConfigureService *config = IConfigureService::instance();
    const IScannerMode mode = config->scannerMode();
    const bool merge = config->scannerCertificatesMerge();
    const int s = config->scannerSensitivity();
    bool armed;
    {
        QMutexLocker locker(&mutex);
        switch (mode) {
        case SCANNER_MODE_DOCUMENT:
            autoEdgeFlag = true;
            break;
        case SCANNER_MODE_CERTIFICATE:
            autoEdgeFlag = true;
            if (!merge)
                multiDocumentFlag = true;
            break;
        case SCANNER_MODE_BOOK:
        case SCANNER_MODE_MANUAL:
        case SCANNER_MODE_ORIGINAL:
            autoEdgeFlag = on;
            break;
        default:
            break;
        }
        autoScannerFlag = on;
        pageMoved = false;
        angleWindow.clear();
        sensitivity = s;
        armed = autoScannerFlag;
    }
    qCInfo(lcCamera) << "setAutoScannerFlag" << (on ? "true" : "false")
                     << (armed ? "true" : "false");
}

void IAbstractCamera::doAutoScanner(float angle)
{
    bool fire = false;
    {
        QMutexLocker locker(&mutex);
        const int window = 2 * sensitivity <= 29 ? 30 : 2 * sensitivity;
        angleWindow.append(angle);
        while (angleWindow.size() > window)
            angleWindow.removeFirst();
        if (angleWindow.size() < window)
            return;
        const float range = angleSpread(angleWindow);
        if (pageMoved && range < 1.5f) {
            autoScannerFlag = false;
            autoEdgeFlag = false;
            multiDocumentFlag = false;
            fire = true;
        } else if (!pageMoved && range > 1.5f) {
            pageMoved = true;
        }
    }
    if (fire)
        emit sgAutoScanner();
}
