// The curve mapping driver: from the four detected laser curves to the curve record that the
// remapping warps. Every input limit the stages index by is checked here first; a run that
// breaks one ends with -2 and no output.
#include "laser/redlinedell.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSpineCurvePoints = 50; // 15-point arms around the middle 40 % of a curve
constexpr int kRotatedCurvePoints = 100; // the spine re-location searches from point 100
constexpr int kSpineMargin = 35; // parabola and slope base on both sides of the spine

bool depthsUsable(const RedLineDell::SpaceCurves &curves)
{
    for (const std::vector<SPACEPoint> &c : curves)
        for (const SPACEPoint &p : c)
            if (!std::isfinite(p.z) || p.z == 0.0f || !std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
    return true;
}

} // namespace

void RedLineDell::edgeCutWindow(int *window, int N, const int *edgeCutFlags) const
{
    int start = window[0];
    int end = window[1];
    if (edgeCutFlags[0] == 0 && start < leftEdgeCut && 0.35 * N > leftEdgeCut)
        start = leftEdgeCut;
    const int e = N - rightEdgeCut;
    if (edgeCutFlags[1] == 0 && end > e && e > 0.65 * N)
        end = e;
    window[0] = std::clamp(start, 0, N);
    window[1] = std::clamp(end, window[0], N);
}

int RedLineDell::curveMapped(cv::Mat work, cv::Mat mask2,
                             std::vector<std::vector<cv::Point>> curves, cv::RotatedRect box,
                             BookHorizionLineInfo *borders, cv::Mat &outWhole, cv::Mat &outLeft,
                             cv::Mat &outRight, int cutMode, int blankCheck, int *pageInfo,
                             int splitPages, int *edgeCutFlags)
{
    CurveLinePostion record;
    CenterLineInfo spine;
    float bevelSlopes[2] = { 0.0f, 0.0f };
    const int result = mapCurves(work, mask2, curves, box, borders, cutMode, edgeCutFlags, &record,
                                 &spine, bevelSlopes);
    if (result != 0)
        return result;
    // The remapping of the record onto flat pages gives the outputs and the page information;
    // they are reported only when the pages have the size of the traced book.
    cv::Mat whole = outWhole, left = outLeft, right = outRight;
    int info[2] = { pageInfo != nullptr ? pageInfo[0] : 0, pageInfo != nullptr ? pageInfo[1] : 0 };
    if (bookSpread(photo, record, spine, whole, left, right, blankCheck, info, splitPages,
                   bevelSlopes)
        != 0)
        return -2;
    // The pages are drawn oversample times the size the photo shows them.
    const cv::Size2f book = bookSize(box, oversample * static_cast<double>(photo.cols) / work.cols,
                                     oversample * static_cast<double>(photo.rows) / work.rows);
    if (!pagesFitBook(whole, left, right, splitPages, book))
        return -2;
    outWhole = whole;
    outLeft = left;
    outRight = right;
    if (pageInfo != nullptr) {
        pageInfo[0] = info[0];
        pageInfo[1] = info[1];
    }
    return 0;
}

int RedLineDell::mapCurves(cv::Mat work, cv::Mat mask2,
                           const std::vector<std::vector<cv::Point>> &curves, cv::RotatedRect box,
                           BookHorizionLineInfo *borders, int cutMode, int *edgeCutFlags,
                           CurveLinePostion *record, CenterLineInfo *spine, float *bevelSlopes)
{
    bevelSlopes[0] = bevelSlopes[1] = 0.0f;
    if (curves.size() != 4 || work.empty())
        return -2;
    for (const std::vector<cv::Point> &c : curves)
        if (static_cast<int>(c.size()) < kSpineCurvePoints)
            return -2;
    // The book box must fit the picture: the page rectangle and the windows derive from it.
    const float longSide = std::max(box.size.width, box.size.height);
    const float shortSide = std::min(box.size.width, box.size.height);
    if (!(shortSide > 0.0f) || longSide > work.cols || shortSide > work.rows
        || !cv::Rect(0, 0, work.cols, work.rows).contains(cv::Point(box.center)))
        return -2;

    cv::Mat bookMask = bookDetect.calBookIMGBinary(work);
    // Curve c on laser plane 3 - c.
    SpaceCurves space = bookDetect.imageCoorToSpaceF(
        bookDetect.enlargeCurvesF(bookDetect.vecsPt2Vecpt2f(curves)), 0);
    if (!depthsUsable(space))
        return -2;
    *spine = bookDetect.centerLineDetect(curves, bookMask, work);
    if (spine->centerDegree <= -45.0f)
        spine->centerDegree += 90.0f;
    bookDetect.calExactDegreeForPage(work, spine, box);
    return mapCurvesOnSpine(work, mask2, bookMask, curves, std::move(space), spine, box, borders,
                            cutMode, edgeCutFlags, record, bevelSlopes);
}

int RedLineDell::mapCurvesOnSpine(cv::Mat, cv::Mat mask2, cv::Mat bookMask,
                                  const std::vector<std::vector<cv::Point>> &curves,
                                  SpaceCurves space, CenterLineInfo *spine, cv::RotatedRect box,
                                  BookHorizionLineInfo *borders, int cutMode, int *edgeCutFlags,
                                  CurveLinePostion *record, float *bevelSlopes)
{
    bevelSlopes[0] = bevelSlopes[1] = 0.0f;
    if (curves.size() != 4 || space.size() != 4)
        return -2;
    for (size_t c = 0; c < 4; ++c)
        if (static_cast<int>(curves[c].size()) < kRotatedCurvePoints
            || space[c].size() != curves[c].size())
            return -2;
    const int i = spine->centerIndex[0];
    if (i < 0 || i >= static_cast<int>(curves[0].size()))
        return -2;
    cv::Point2f imageSpine(curves[0][static_cast<size_t>(i)]);
    cv::Point2f spaceSpine(space[0][static_cast<size_t>(i)].x, space[0][static_cast<size_t>(i)].y);
    spine->centerBackRadian = static_cast<float>(spine->centerDegree / -180.0f * 3.141593);
    spine->leftPageBackRadian = static_cast<float>(spine->leftPageDegree / -180.0f * 3.141593);
    spine->rightPageBackRadian = static_cast<float>(spine->rightPageDegree / -180.0f * 3.141593);
    bookDetect.spaceCurveRotate(&space, spaceSpine, i, *spine);
    SpaceCurves rotated = imageCurveRotate(curves, imageSpine, i, *spine);
    if (bookDetect.machineType != 2)
        reAdjustCenterInfo(rotated, space, spine, &imageSpine, &spaceSpine,
                           spine->centerBackRadian);
    // The pages part at the spine: found away from the middle of the book, it is a bend of
    // the curves inside a page (or a sheet without a spine), and the pages would be cut there.
    if (!inSpineBand(imageSpine.x, box))
        return -2;

    // Every spine index of a kept curve inside its curve, then the common window.
    for (int k = 0; k < 4; ++k)
        if (borders[3 - k].valid
            && (spine->centerIndex[k] < 0
                || spine->centerIndex[k] >= static_cast<int>(curves[k].size())))
            return -2;
    std::vector<int> adjusted;
    int s = curveAdjust(&space, &rotated, &adjusted, *spine, borders);
    if (space.empty() || space[0].empty())
        return -2;

    std::vector<std::vector<float>> depthLists(space.size());
    for (size_t c = 0; c < space.size(); ++c)
        for (size_t j = 0; j < space[c].size(); ++j) {
            rotated[c][j].z = space[c][j].z;
            depthLists[c].push_back(space[c][j].z);
        }

    if (cutMode == 2) {
        int window[2] = { 0, 0 };
        calBookBeveledge(depthLists, rotated, window, adjusted, borders, bevelSlopes);
        edgeCutWindow(window, static_cast<int>(rotated[0].size()), edgeCutFlags);
        const int start = window[0];
        const int end = window[1];
        for (SpaceCurves *list : { &rotated, &space })
            for (std::vector<SPACEPoint> &c : *list)
                c = std::vector<SPACEPoint>(c.begin() + start, c.begin() + end);
        s -= start;
    }
    // The smoothing reads 35 points on each side of the spine.
    const int n = static_cast<int>(rotated[0].size());
    if (s < kSpineMargin || s + kSpineMargin >= n)
        return -2;

    *record = CurveLinePostion();
    bookDetect.redLineCB_Smooth(mask2, &rotated, &space, imageSpine, spaceSpine, s, borders, *spine,
                                record);

    // Both pages of the photo turned upright about the spine, each by its own angle, as
    // their curves were: a turned book's right page left as it lies would be sampled
    // through curves rotated away from it. The upright picture serves the steps below; the
    // remap reads the photo itself through the same turns.
    const float ws = workScale;
    cv::Mat upright = photo;
    uprightSplit = -1.0f;
    if (ws > 0.0f && !photo.empty()) {
        const float sx = imageSpine.x / ws;
        const float sy = imageSpine.y / ws;
        const int back = std::clamp(static_cast<int>(sx), 0, photo.cols);
        const float turns[2] = { spine->centerDegree + spine->leftPageDegree,
                                 spine->centerDegree + spine->rightPageDegree };
        upright = cv::Mat(photo.size(), photo.type());
        for (int page = 0; page < 2; ++page) {
            const cv::Mat M = cv::getRotationMatrix2D(cv::Point2f(sx, sy), turns[page], 1.0);
            cv::invertAffineTransform(M, photoFromUpright[page]);
            const cv::Range cols = page == 0 ? cv::Range(0, back) : cv::Range(back, photo.cols);
            if (cols.end <= cols.start)
                continue;
            cv::Mat m;
            M.convertTo(m, CV_32F);
            m.at<float>(0, 2) -= static_cast<float>(cols.start);
            cv::Mat out = upright(cv::Range::all(), cols);
            cv::warpAffine(photo, out, m, out.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
                           cv::Scalar());
        }
        uprightSplit = static_cast<float>(back);
    }

    const int M = static_cast<int>(std::max(box.size.width, box.size.height));
    const int m = static_cast<int>(std::min(box.size.width, box.size.height));
    const cv::Rect pageRect(static_cast<int>(box.center.x - (M / 2)) - 5,
                            static_cast<int>(box.center.y - (m / 2)), M, m + 5);
    if (!calSpaceCurveSpread(upright, bookMask, box, imageSpine, *spine, record, pageRect))
        return -2;
    return 0;
}
