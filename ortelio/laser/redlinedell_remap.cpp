// Page remapping: the unrolled curve record warped cell by cell from the photo onto one flat
// canvas, which is trimmed, split into the two pages, bevel-corrected and cropped at the
// pages' black borders. Page clean-up and combination are in redlinedell_pages.cpp.
#include "laser/redlinedell.h"

#include "book/flatpage.h"
#include "core/smallphoto.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using Grid = RedLineDell::SpaceCurves;

// Canvas pixels no cell covers point here; remap's constant border leaves them black.
constexpr float kUncovered = -10.0f;
// Flat pages from small photos are drawn up to this much larger than the photo shows them
// (core/smallphoto.h).
constexpr double kOversample = 2.0;

// The cell's projective map from canvas-box coordinates (u in [0, w], v in [0, h]) to photo
// coordinates relative to (x0, y0), in closed form (square to quadrilateral), double
// precision: box corner (0, 0) goes to corner 3, (w, 0) to corner 2, (w, h) to corner 1 and
// (0, h) to corner 0. False when the quadrilateral is degenerate.
bool cellTransform(const QuadrangleSPoint &s, double x0, double y0, double w, double h,
                   cv::Matx33d *H)
{
    const double p0x = s.corner[3].x - x0, p0y = s.corner[3].y - y0;
    const double p1x = s.corner[2].x - x0, p1y = s.corner[2].y - y0;
    const double p2x = s.corner[1].x - x0, p2y = s.corner[1].y - y0;
    const double p3x = s.corner[0].x - x0, p3y = s.corner[0].y - y0;
    const double sx = p0x - p1x + p2x - p3x, sy = p0y - p1y + p2y - p3y;
    double g = 0.0, k = 0.0;
    if (sx != 0.0 || sy != 0.0) {
        const double dx1 = p1x - p2x, dx2 = p3x - p2x, dy1 = p1y - p2y, dy2 = p3y - p2y;
        const double den = dx1 * dy2 - dx2 * dy1;
        if (!(std::fabs(den) > 1e-12))
            return false;
        g = (sx * dy2 - dx2 * sy) / den;
        k = (dx1 * sy - sx * dy1) / den;
    }
    const cv::Matx33d unit(p1x - p0x + g * p1x, p3x - p0x + k * p3x, p0x, p1y - p0y + g * p1y,
                           p3y - p0y + k * p3y, p0y, g, k, 1.0);
    *H = unit * cv::Matx33d(1.0 / w, 0.0, 0.0, 0.0, 1.0 / h, 0.0, 0.0, 0.0, 1.0);
    return true;
}

bool pageGridUsable(const Grid &screen, const Grid &spread)
{
    if (screen.empty() || screen.size() != spread.size() || screen[0].empty())
        return false;
    for (size_t i = 0; i < screen.size(); ++i)
        if (screen[i].size() != screen[0].size() || spread[i].size() != screen[0].size())
            return false;
    for (const Grid *g : { &screen, &spread })
        for (const std::vector<SPACEPoint> &row : *g)
            for (const SPACEPoint &p : row)
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    return false;
    return true;
}

// How much larger the photo shows the pages than their unrolled grids: the median over both
// pages' columns of the height between the outer curves in the photo over that on the flat
// page. The unrolling lays the pages out at the calibration's reference depth, which may lie
// well behind the pages; drawn at that scale they would lose the photo's resolution. 1 when
// no column can be measured.
float photoToFlatScale(const Grid &srcL, const Grid &dstL, const Grid &srcR, const Grid &dstR)
{
    std::vector<float> ratios;
    for (const auto &[src, dst] : { std::pair { &srcL, &dstL }, std::pair { &srcR, &dstR } }) {
        const std::vector<SPACEPoint> &srcLow = src->front(), &srcHigh = src->back();
        const std::vector<SPACEPoint> &dstLow = dst->front(), &dstHigh = dst->back();
        for (size_t j = 0; j < dstLow.size(); ++j) {
            const float flat = dstLow[j].y - dstHigh[j].y;
            const float seen = srcLow[j].y - srcHigh[j].y;
            if (flat > 1.0f && seen > 1.0f)
                ratios.push_back(seen / flat);
        }
    }
    if (ratios.empty())
        return 1.0f;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

// The map's points, drawn in the pages' upright frames, taken back into the photo: a point
// left of split through the left page's turn, the rest through the right page's. Points no
// cell covers stay where they are; a point turned off the photo samples black, as the
// upright picture's corners were.
void uprightToPhoto(cv::Mat map, float split, const cv::Matx23d *photoFromUpright)
{
    for (int y = 0; y < map.rows; ++y) {
        cv::Vec2f *p = map.ptr<cv::Vec2f>(y);
        for (int x = 0; x < map.cols; ++x) {
            const float u = p[x][0], v = p[x][1];
            if (u == kUncovered && v == kUncovered)
                continue;
            const cv::Matx23d &T = photoFromUpright[u < split ? 0 : 1];
            p[x] = cv::Vec2f(static_cast<float>(T(0, 0) * u + T(0, 1) * v + T(0, 2)),
                             static_cast<float>(T(1, 0) * u + T(1, 1) * v + T(1, 2)));
        }
    }
}

} // namespace

void RedLineDell::calEnlargeCurvePts(const CurveLinePostion &record, SpaceCurves *source,
                                     SpaceCurves *target, bool leftPage) const
{
    const SpaceCurves &screen = leftPage ? record.leftScreenLines : record.rightScreenLines;
    const SpaceCurves &spread = leftPage ? record.leftSpreadLines : record.rightSpreadLines;
    const float s = workScale;
    source->assign(screen.size(), {});
    target->assign(screen.size(), {});
    for (size_t i = 0; i < screen.size(); ++i)
        for (size_t j = 0; j < screen[i].size() && j < spread[i].size(); ++j) {
            (*source)[i].push_back({ screen[i][j].x / s, screen[i][j].y / s, screen[i][j].z });
            (*target)[i].push_back({ spread[i][j].x / s, spread[i][j].y / s, spread[i][j].z });
        }
}

std::vector<std::vector<QuadrangleSPoint>>
RedLineDell::meshCells(const SpaceCurves &source, const SpaceCurves &target, bool sourceCells)
{
    std::vector<std::vector<QuadrangleSPoint>> bands;
    const int rows = static_cast<int>(target.size());
    const int cols = rows > 0 ? static_cast<int>(target[0].size()) : 0;
    for (int r = 0; r + 1 < rows; ++r) {
        std::vector<QuadrangleSPoint> band;
        int c = 0;
        while (c < cols - 1) {
            const SPACEPoint P = target[r][c];
            // A step shorter than a pixel merges with the next, except the row's last step.
            int k = c + 1;
            if (c + 2 <= cols - 1
                && static_cast<int>(target[r][c + 1].x) - 1 == static_cast<int>(P.x))
                k = c + 2;
            const SPACEPoint T = target[r][k];
            const float xL = static_cast<float>(static_cast<int>(P.x) + 1);
            const float xR = static_cast<float>(static_cast<int>(T.x));
            const float span = T.x - P.x;
            const float t1 = span != 0.0f ? (xL - P.x) / span : 0.0f;
            const float t2 = span != 0.0f ? (T.x - xR) / span : 0.0f;
            QuadrangleSPoint q;
            if (sourceCells) {
                const SPACEPoint A = source[r][c], C = source[r][k];
                const SPACEPoint B = source[r + 1][c], D = source[r + 1][k];
                const float sL = A.x + t1 * (C.x - A.x);
                const float sR = C.x - t2 * (C.x - A.x);
                q.corner[0] = { sL, A.y + t1 * (C.y - A.y), A.z };
                q.corner[1] = { sR, C.y - t2 * (C.y - A.y), C.z };
                q.corner[2] = { sR, D.y - t2 * (D.y - B.y), D.z };
                q.corner[3] = { sL, B.y + t1 * (D.y - B.y), B.z };
            } else {
                const float y0 = static_cast<float>(static_cast<int>(P.y));
                const float y1 = static_cast<float>(static_cast<int>(target[r + 1][k].y));
                q.corner[0] = { xL, y0, P.z };
                q.corner[1] = { xR, y0, T.z };
                q.corner[2] = { xR, y1, target[r + 1][k].z };
                q.corner[3] = { xL, y1, target[r + 1][c].z };
            }
            band.push_back(q);
            c = k;
        }
        bands.push_back(std::move(band));
    }
    return bands;
}

void RedLineDell::bookSpreadMap(cv::Size photoSize, cv::Mat map, const SpaceCurves &source,
                                const SpaceCurves &target)
{
    const auto sourceBands = meshCells(source, target, true);
    const auto targetBands = meshCells(source, target, false);
    if (sourceBands.size() < 3 || sourceBands[0].size() < 10)
        return;
    const float maxX = static_cast<float>(photoSize.width - 1);
    const float maxY = static_cast<float>(photoSize.height - 1);
    for (size_t b = 0; b < sourceBands.size(); ++b)
        for (size_t j = 0; j < sourceBands[b].size(); ++j) {
            const QuadrangleSPoint &s = sourceBands[b][j];
            const QuadrangleSPoint &t = targetBands[b][j];
            const float bx0 = std::min(s.corner[0].x, s.corner[3].x);
            const float bx1 = std::max(s.corner[1].x, s.corner[2].x) + 2.0f;
            const float by0 = std::min(s.corner[2].y, s.corner[3].y);
            const float by1 = s.corner[0].y + 2.0f;
            // Source box within the photo; cells at row or column 0 are warped too.
            const int x0 = std::max(static_cast<int>(bx0), 0);
            const int x1 = std::min(static_cast<int>(bx1), photoSize.width - 1);
            const int y0 = std::max(static_cast<int>(by0), 0);
            const int y1 = std::min(static_cast<int>(by1), photoSize.height - 1);
            const int X0 = std::max(static_cast<int>(t.corner[3].x), 0);
            const int X1 = std::min(static_cast<int>(t.corner[2].x + 1.0f), map.cols - 1);
            const int Y0 = std::max(static_cast<int>(t.corner[3].y), 0);
            const int Y1 = std::min(static_cast<int>(t.corner[0].y), map.rows - 1);
            if (!(x1 > x0 && y1 > y0 && X1 > X0 && Y1 > Y0) || !std::isfinite(bx0)
                || !std::isfinite(bx1) || !std::isfinite(by0) || !std::isfinite(by1))
                continue;
            // A cell under a pixel wide has a source quad of zero width: no perspective
            // transform exists, and its corners are blended bilinearly instead.
            const double w = X1 - X0, h = Y1 - Y0;
            cv::Matx33d H;
            const bool flat = !(std::fabs(s.corner[1].x - s.corner[0].x) > 0.05f)
                || !(std::fabs(s.corner[0].y - s.corner[3].y) > 0.05f)
                || !cellTransform(s, x0, y0, w, h, &H);
            const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
            const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
            for (int y = Y0; y < Y1; ++y) {
                cv::Vec2f *out = map.ptr<cv::Vec2f>(y) + X0;
                const double v = y - Y0;
                const int n = X1 - X0;
                if (flat) {
                    const double b = v / h;
                    // Along a row the blend is linear in u: its ends, then steps.
                    const double lx = (1 - b) * s.corner[3].x + b * s.corner[0].x;
                    const double ly = (1 - b) * s.corner[3].y + b * s.corner[0].y;
                    const double rx = (1 - b) * s.corner[2].x + b * s.corner[1].x;
                    const double ry = (1 - b) * s.corner[2].y + b * s.corner[1].y;
                    for (int i = 0; i < n; ++i) {
                        const double a = i / w;
                        out[i] = cv::Vec2f(static_cast<float>(lx + a * (rx - lx)),
                                           static_cast<float>(ly + a * (ry - ly)));
                    }
                } else {
                    // Numerators and denominator are linear in u: one division per pixel.
                    double nx = H(0, 1) * v + H(0, 2), ny = H(1, 1) * v + H(1, 2),
                           q = H(2, 1) * v + H(2, 2);
                    for (int i = 0; i < n; ++i) {
                        const double r = 1.0 / q;
                        out[i] = cv::Vec2f(static_cast<float>(nx * r) + fx0,
                                           static_cast<float>(ny * r) + fy0);
                        nx += H(0, 0);
                        ny += H(1, 0);
                        q += H(2, 0);
                    }
                }
                // Outside the cell's source box: the nearest photo pixel, never a fill.
                for (int i = 0; i < n; ++i) {
                    float sx = out[i][0], sy = out[i][1];
                    if (!(sx >= fx0 && sx < fx1 && sy >= fy0 && sy < fy1)) {
                        sx = std::round(std::clamp(std::isfinite(sx) ? sx : 0.0f, 0.0f, maxX));
                        sy = std::round(std::clamp(std::isfinite(sy) ? sy : 0.0f, 0.0f, maxY));
                    }
                    out[i] = cv::Vec2f(std::min(sx, maxX), std::min(sy, maxY));
                }
            }
        }
}

void RedLineDell::bookSpread_InterPlote(cv::Mat photo, cv::Mat canvas, const SpaceCurves &source,
                                        const SpaceCurves &target)
{
    cv::Mat map(canvas.size(), CV_32FC2, cv::Scalar(kUncovered, kUncovered));
    bookSpreadMap(photo.size(), map, source, target);
    cv::Mat warped;
    cv::remap(photo, warped, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              cv::Scalar());
    // Only the covered pixels land: the canvas keeps what other pages drew.
    cv::Mat covered;
    cv::inRange(map, cv::Scalar(0.0, 0.0), cv::Scalar(1e9, 1e9), covered);
    warped.copyTo(canvas, covered);
}

namespace {

// The page's outer edge slanted by slope: warped so that the edge stands upright. Pixels
// from outside the page repeat its edge (never a fill colour).
void straightenBevel(cv::Mat page, float slope, bool leftPage)
{
    if (slope == 0.0f || page.empty())
        return;
    const float w = static_cast<float>(page.cols);
    const float h = static_cast<float>(page.rows);
    const float d = slope * h;
    cv::Point2f from[4] = { { 0.0f, 0.0f }, { w, 0.0f }, { 0.0f, h }, { w, h } };
    const cv::Point2f to[4] = { { 0.0f, 0.0f }, { w, 0.0f }, { 0.0f, h }, { w, h } };
    if (leftPage) {
        if (d > 0.0f)
            from[0] = { d, 0.0f };
        else
            from[2] = { -d, h };
    } else {
        if (d < 0.0f)
            from[1] = { w + d, 0.0f };
        else
            from[3] = { w - d, h };
    }
    const cv::Mat M = cv::getPerspectiveTransform(from, to);
    cv::Mat out;
    cv::warpPerspective(page, out, M, page.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    out.copyTo(page);
}

// Rows of a grey row that are dark over more than thr of columns 0 .. W - 2 (below 40, or
// exactly 200 when exact200 is set).
bool darkRow(const cv::Mat &grey, int y, int thr, bool exact200)
{
    const uchar *p = grey.ptr<uchar>(y);
    int n = 0;
    for (int x = 0; x < grey.cols - 1; ++x)
        n += p[x] < 40 || (exact200 && p[x] == 200);
    return n > thr;
}

} // namespace

float RedLineDell::oversampleFor(const cv::Mat &photo)
{
    return static_cast<float>(
        smallphoto::drawScale(static_cast<double>(photo.total()), kOversample));
}

int RedLineDell::spreadCanvas(cv::Mat photo, const CurveLinePostion &record, cv::Mat *canvas,
                              float *splitX)
{
    if (photo.empty() || photo.type() != CV_8UC3 || !(workScale > 0.0f))
        return -2;
    SpaceCurves srcL, dstL, srcR, dstR;
    calEnlargeCurvePts(record, &srcL, &dstL, true);
    calEnlargeCurvePts(record, &srcR, &dstR, false);
    if (!pageGridUsable(srcL, dstL) || !pageGridUsable(srcR, dstR))
        return -2;
    const size_t nL = dstL.size(), cL = dstL[0].size();
    const size_t nR = dstR.size(), cR = dstR[0].size();
    // The flat pages at the photo's own scale (within reason: a broken record is refused
    // below by its size).
    // Then larger on small photos, drawn bicubic in one pass: the print of a 3 MP photo is
    // a few pixels high, and drawn at its own size (or bilinear, or enlarged again later)
    // it loses letters to the softening of each fractional sample.
    oversample = oversampleFor(photo);
    const float scale
        = std::clamp(photoToFlatScale(srcL, dstL, srcR, dstR), 0.5f, 2.0f) * oversample;
    for (Grid *g : { &dstL, &dstR })
        for (std::vector<SPACEPoint> &row : *g)
            for (SPACEPoint &p : row) {
                p.x *= scale;
                p.y *= scale;
            }

    const int x0 = static_cast<int>(dstL[0][0].x);
    const int xE = static_cast<int>(dstR[0][cR - 1].x);
    float yMax = 0.0f, yMin = 1000000.0f;
    for (const SPACEPoint &p : dstL[0])
        yMax = std::max(yMax, p.y);
    for (const SPACEPoint &p : dstR[0])
        yMax = std::max(yMax, p.y);
    for (const SPACEPoint &p : dstL[nL - 1])
        yMin = std::min(yMin, p.y);
    for (const SPACEPoint &p : dstR[nR - 1])
        yMin = std::min(yMin, p.y);
    const int width = xE - x0 + 4;
    const int height = static_cast<int>(yMax) - static_cast<int>(yMin) + 50;
    // Far beyond any photo: a broken record, not a book.
    if (width <= 0 || height <= 0 || width > 8 * photo.cols || height > 8 * photo.rows)
        return -2;
    const float dx = -(static_cast<float>(x0) - 2.0f);
    const float dy = -(static_cast<float>(static_cast<int>(yMin)) - 20.0f);
    for (SpaceCurves *g : { &dstL, &dstR })
        for (std::vector<SPACEPoint> &row : *g)
            for (SPACEPoint &p : row) {
                p.x += dx;
                p.y += dy;
            }
    // One map for both pages, the right page drawn after (over) the left, and one remap:
    // pixels no cell covers sample outside the photo and stay black.
    cv::Mat map(height, width, CV_32FC2, cv::Scalar(kUncovered, kUncovered));
    bookSpreadMap(photo.size(), map, srcL, dstL);
    bookSpreadMap(photo.size(), map, srcR, dstR);
    if (uprightSplit >= 0.0f)
        uprightToPhoto(map, uprightSplit, photoFromUpright);
    // Bicubic where the pages are drawn larger than the photo shows them; on larger photos
    // the print has pixels enough, and bicubic would double the remap's time.
    cv::remap(photo, *canvas, map, cv::noArray(),
              oversample > 1.0f ? cv::INTER_CUBIC : cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              cv::Scalar());
    *splitX = dstL[0][cL - 1].x;
    return 0;
}

int RedLineDell::bookSpread(cv::Mat photo, CurveLinePostion record, CenterLineInfo,
                            cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight, int blankCheck,
                            int *pageInfo, int splitPages, const float *bevelSlopes)
{
    cv::Mat canvas;
    float splitX = 0.0f;
    if (spreadCanvas(photo, record, &canvas, &splitX) != 0)
        return -2;
    cv::Mat grey;
    cv::cvtColor(canvas, grey, cv::COLOR_BGR2GRAY);
    const int W = grey.cols, H = grey.rows;
    const int thr = static_cast<int>(0.92 * W);
    int bottom = 3;
    for (int y = H - 3; y > 0.88 * H && darkRow(grey, y, thr, false); --y)
        ++bottom;
    int top = 3;
    for (int y = 3; y < 0.12 * H && darkRow(grey, y, thr, true); ++y)
        ++top;
    const cv::Range trimRows(top + 10, H - 10 - bottom), trimCols(2, W - 11);
    if (trimRows.end <= trimRows.start || trimCols.end <= trimCols.start)
        return -2;
    cv::Mat trimmed = canvas(trimRows, trimCols);
    cv::Mat trimmedGrey = grey(trimRows, trimCols);

    // The pages part at the fold: the left page's cells end at its last column on the canvas
    // (2 columns trimmed off), where the right page's begin.
    const int fold = static_cast<int>(splitX) + 1 - 2;
    if (fold <= 20 || fold + 20 >= trimmed.cols)
        return -2;
    // Without a gutter beside the fold, text would be cut there.
    if (textCrossesSplit(trimmedGrey, fold - 1, 30))
        return -2;
    cv::Mat left = trimmed(cv::Range::all(), cv::Range(0, fold));
    cv::Mat right = trimmed(cv::Range::all(), cv::Range(fold, trimmed.cols));
    cv::Mat leftGrey = trimmedGrey(cv::Range::all(), cv::Range(0, fold)).clone();
    cv::Mat rightGrey = trimmedGrey(cv::Range::all(), cv::Range(fold, trimmedGrey.cols)).clone();

    straightenBevel(left, bevelSlopes[0], true);
    straightenBevel(right, bevelSlopes[1], false);

    int rowsL[2] = { 0, left.rows - 1 };
    int rowsR[2] = { 0, right.rows - 1 };
    getPageBlackBorder(leftGrey, rowsL);
    getPageBlackBorder(rightGrey, rowsR);
    const cv::Range cropL(std::min(rowsL[0], left.rows - 1), std::max(rowsL[1], 0));
    const cv::Range cropR(std::min(rowsR[0] + 7, right.rows - 1), std::max(rowsR[1] - 7, 0));
    if (cropL.end <= cropL.start || cropR.end <= cropR.start)
        return -2;
    left = left(cropL, cv::Range::all());
    right = right(cropR, cv::Range::all());

    // Each page keeps its own size: brought to one size, the narrower would be stretched.
    cv::Mat leftPage = left, rightPage = right;
    // The clean-up trims 10 pixels per side and the blank test reads rows 100 .. R - 101.
    for (const cv::Mat *page : { &leftPage, &rightPage })
        if (page->cols <= 20 || page->rows <= 20)
            return -2;
    // A spine found a little off upright turns both pages alike: turned back by their print.
    const double turn = commonTurn(leftPage, rightPage);
    if (turn != 0.0) {
        turnPage(leftPage, turn);
        turnPage(rightPage, turn);
    }
    leftPage = imageInpain(leftPage, true);
    rightPage = imageInpain(rightPage, false);
    // Pages that are not flat, cut through their print, or hold the gutter are no pages.
    if (!flatpage::looksFlat(leftPage, flatpage::Split::Right)
        || !flatpage::looksFlat(rightPage, flatpage::Split::Left))
        return -2;
    // Nor are pages bent or turned more than the photo alone would give them.
    if (!laserPageStraight(leftPage) || !laserPageStraight(rightPage))
        return -2;
    if (blankCheck == 1) {
        const int wL = leftPage.cols, wR = rightPage.cols;
        const int aL = static_cast<int>(0.3 * wL), bL = wL - 200;
        const int aR = 200, bR = static_cast<int>(0.7 * wR);
        if (leftPage.rows <= 201 || aL >= bL || aR >= bR)
            return -2;
        pageInfo[0] = isWhitePaper(leftPage, aL, bL) ? 1 : 0;
        pageInfo[1] = isWhitePaper(rightPage, aR, bR) ? 1 : 0;
    }
    if (splitPages != 0) {
        outLeft = leftPage;
        outRight = rightPage;
    } else {
        // Side by side as two halves of one size, neither stretched nor cut: the shorter page
        // given rows of its own edge above and below, the narrower columns of its own edge at
        // its outer side (the fold stays the middle).
        const int rows = std::max(leftPage.rows, rightPage.rows);
        const int cols = std::max(leftPage.cols, rightPage.cols);
        const auto common = [rows, cols](const cv::Mat &page, bool leftSide) {
            const int top = (rows - page.rows) / 2, outer = cols - page.cols;
            cv::Mat out;
            cv::copyMakeBorder(page, out, top, rows - page.rows - top, leftSide ? outer : 0,
                               leftSide ? 0 : outer, cv::BORDER_REPLICATE);
            return out;
        };
        outWhole = conbineLRImage(common(leftPage, true), common(rightPage, false));
    }
    return 0;
}
