// RoughDetect: the front end of the book path without laser lines. Width gate, an
// 800-column working picture, the centre brightness test, finger removal (the finger-cot
// detector, or the erasing without cots around the page contour) and the cut of the page
// region out of the full-resolution photo, which bookSpread then splits and flattens.
#include "book/bookregion.h"
#include "book/halfgrey.h"
#include "book/maskresize.h"
#include "book/roughdetect.h"

#include "core/rotatedbox.h"
#include "fingers/bookdetectfun.h"
#include "fingers/fingerwork.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Working pictures with fewer rows leave the steps' windows (median, 7 x 7 dilation, edge
// bands) nothing to work on: no page comes out of them.
constexpr int kMinWorkRows = 20;

// Grey of the scanner's dark base, painted over bright things beside the book.
constexpr int kBaseGrey = 20;

// rect scaled from working to source pixels, each value truncated.
cv::Rect toSource(cv::Rect rect, double workScale)
{
    return cv::Rect(static_cast<int>(rect.x / workScale), static_cast<int>(rect.y / workScale),
                    static_cast<int>(rect.width / workScale),
                    static_cast<int>(rect.height / workScale));
}

// The working picture as cv::resize (INTER_LINEAR) makes it of a photo. Where the photo is
// an odd whole number k of times the working picture both ways, each working pixel lies on
// the middle pixel of its k x k block, with no weight on the pixels beside it: that pixel is
// taken as it is. k for such a photo (BGR), else 0.
int sampleStep(const cv::Mat &photo, cv::Size work)
{
    const int k = photo.cols / std::max(work.width, 1);
    return k >= 3 && k % 2 == 1 && photo.cols == k * work.width && photo.rows == k * work.height
            && photo.type() == CV_8UC3
        ? k
        : 0;
}

// Working row y of a photo of sampleStep k.
void sampleRow(const cv::Mat &photo, int k, cv::Mat &work, int y)
{
    const uchar *from = photo.ptr<uchar>(k * y + k / 2) + 3 * (k / 2);
    uchar *to = work.ptr<uchar>(y);
    for (int x = 0; x < work.cols; ++x, from += 3 * k, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
}

void workPicture(const cv::Mat &photo, cv::Mat &work, cv::Size size)
{
    const int k = sampleStep(photo, size);
    if (k == 0) {
        cv::resize(photo, work, size, 0, 0, cv::INTER_LINEAR);
        return;
    }
    work.create(size, CV_8UC3);
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y)
            sampleRow(photo, k, work, y);
    });
}

// Page mask of the working picture: grey (blurred) above 50, the dark base's threshold.
cv::Mat brightMask(const cv::Mat &workImage)
{
    cv::Mat mask;
    cv::cvtColor(workImage, mask, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(mask, mask, cv::Size(5, 5), 0.3, 0.3, cv::BORDER_REPLICATE);
    cv::threshold(mask, mask, 50, 255, cv::THRESH_BINARY);
    return mask;
}

// Rows of a full-size finger strip mask that its fill reads: about the rows it marks (over
// 180), by the fill's margin (a sixth of their span, at least 3 rows per 800) and its paper
// samples beside; empty when it marks none. The mask is 0 outside rows held.
cv::Range fillRows(const cv::Mat &mask, cv::Range held)
{
    int first = -1;
    int last = -1;
    for (int y = std::max(held.start, 0); y < std::min(held.end, mask.rows); ++y) {
        const uchar *m = mask.ptr<uchar>(y);
        if (std::any_of(m, m + mask.cols, [](uchar v) { return v > 180; })) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    if (first < 0)
        return cv::Range(0, 0);
    const int margin = std::max(3 * (mask.rows / 800 + 1), (last - first + 1) / 6 + 1);
    return cv::Range(std::max(0, first - 2 * margin - 8),
                     std::min(mask.rows + 8, last + 2 * margin + 9));
}

// Whether skin (the finger detectors' rule) covers more than a thousandth of the book box in
// the working picture: fingers the detector has not painted out.
bool skinInBox(const cv::Mat &workImage, const cv::RotatedRect &box)
{
    cv::Mat inside = cv::Mat::zeros(workImage.size(), CV_8UC1);
    std::vector<cv::Point> corners;
    for (const cv::Point2f &p : RotatedBox::points(box))
        corners.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillConvexPoly(inside, corners, cv::Scalar(255));
    cv::Mat skin(workImage.size(), CV_8UC1);
    fingerwork::markWarm(workImage, skin, 30, 17, 17);
    const int area = cv::countNonZero(inside);
    return area > 0 && cv::countNonZero(skin & inside) > area / 1000;
}

// Rows of the book's head (top) or foot (bottom) that a band along the picture's edge hides:
// the band's inner row cuts the page there, and the page's own edge runs on under it. The
// band is the row of the photo, by the book's edge in the working region, where the picture
// steps in the most columns, columns beside the book among them (bars, a light frame); the
// page is cut where its paper reaches that row and steps there. 0 where no band cuts it.
double hiddenEdgeRows(const cv::Mat &photo, const cv::Mat &region, double workScale, bool foot)
{
    const cv::Rect box = cv::boundingRect(region);
    if (box.empty() || photo.type() != CV_8UC3)
        return 0.0;
    const int rows = photo.rows;
    const int cols = photo.cols;
    const int dir = foot ? 1 : -1; // from the page towards the band
    // The band's inner row: the picture's row steps in most columns near the region's edge.
    const double edge = foot ? (box.y + box.height) / workScale : box.y / workScale;
    const int reach = static_cast<int>(std::ceil(3.0 / workScale));
    const auto step = [&](int y, int x) {
        const uchar *a = photo.ptr<uchar>(y) + 3 * x;
        const uchar *b = photo.ptr<uchar>(y - dir) + 3 * x;
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 90;
    };
    const int bookFrom = std::max(0, static_cast<int>(box.x / workScale) - reach);
    const int bookTo = std::min(cols, static_cast<int>((box.x + box.width) / workScale) + reach);
    int band = -1;
    int bandBeside = 0;
    int best = 0;
    for (int y = static_cast<int>(edge) - reach; y <= static_cast<int>(edge) + reach; ++y) {
        if (y - dir < 0 || y - dir >= rows || y < 0 || y >= rows)
            continue;
        int all = 0;
        int beside = 0;
        for (int x = 0; x < cols; ++x)
            if (step(y, x)) {
                ++all;
                beside += x < bookFrom || x >= bookTo;
            }
        if (all > best) {
            best = all;
            band = y;
            bandBeside = beside;
        }
    }
    if (band < 0 || bandBeside < std::max(16, cols / 50))
        return 0.0;
    // Paper: grey over 90, the base's dark and the gutter's shadow under.
    const auto paper = [&](int y, int x) {
        const uchar *p = photo.ptr<uchar>(y) + 3 * x;
        return (p[0] + 2 * p[1] + p[2]) > 4 * 90;
    };
    // The last row read as the page's, above the band's blur: paper there reaches the band.
    const int blur = std::max(2, cvRound(rows / 750.0));
    const int seen = band - blur * dir;
    if (seen < 0 || seen >= rows)
        return 0.0;
    const int deep = std::max(8, rows / 25);
    std::vector<int> cut(static_cast<size_t>(cols), 0);
    std::vector<int> edgeRow(static_cast<size_t>(cols), -1);
    for (int x = bookFrom; x < bookTo; ++x) {
        if (paper(seen, x)) {
            // Without the band's step the page's own edge lies by the row (or the page goes on
            // past a row that is no band's there).
            if (step(band, x))
                cut[static_cast<size_t>(x)] = 1;
            else
                edgeRow[static_cast<size_t>(x)] = 0;
            continue;
        }
        for (int k = 1; k < deep; ++k) {
            const int y = seen - dir * k;
            if (y < 0 || y >= rows)
                break;
            if (paper(y, x)) {
                edgeRow[static_cast<size_t>(x)] = k; // rows short of the band's blur
                break;
            }
        }
    }
    // Each cut: the seen edge beside it falls towards the band at both ends (a line through a
    // quarter of its width of columns on each side); the page's edge runs on under the band
    // about as a parabola of those slopes would. No seen edge beside a long cut: all of the
    // page's edge there is under the band.
    const double pageRows = box.height / workScale;
    const double pageCols = 0.5 * box.width / workScale;
    double hidden = 0.0;
    for (int x = bookFrom; x < bookTo;) {
        if (cut[static_cast<size_t>(x)] == 0) {
            ++x;
            continue;
        }
        int end = x;
        while (end < bookTo && cut[static_cast<size_t>(end)] != 0)
            ++end;
        const int width = end - x;
        const int w = std::max(16, width / 4);
        double fall = 0.0;
        bool seenBeside = false;
        for (int side = 0; side < 2; ++side) {
            double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
            for (int c = side == 0 ? x - w : end; c < (side == 0 ? x : end + w); ++c) {
                if (c < 0 || c >= cols || edgeRow[static_cast<size_t>(c)] < 0)
                    continue;
                const double e = edgeRow[static_cast<size_t>(c)];
                n += 1.0;
                sx += c;
                sy += e;
                sxx += static_cast<double>(c) * c;
                sxy += c * e;
            }
            const double d = n * sxx - sx * sx;
            if (n < w / 2.0 || d <= 0.0)
                continue;
            seenBeside = true;
            const double slope = (n * sxy - sx * sy) / d;
            fall += std::max(0.0, side == 0 ? -slope : slope);
        }
        const double depth
            = seenBeside ? width * fall / 8.0 - blur : (width > 0.1 * pageCols ? pageRows : 0.0);
        hidden = std::max(hidden, depth);
        x = end;
    }
    return hidden;
}

} // namespace

bool RoughDetect::bookShapedRegion(cv::Mat pageMask)
{
    if (pageMask.empty() || pageMask.type() != CV_8UC1)
        return false;
    return bookregion::bookByLabels(pageMask).shaped;
}

bool RoughDetect::outlineInFrame(cv::Mat pageMask)
{
    if (pageMask.empty())
        return false;
    // A page edge lying on a frame border for more than 3 % of it is not an edge of the page.
    const std::array<int, 4> touch = bookregion::borderTouch(pageMask);
    return touch[0] <= 0.03 * pageMask.cols && touch[1] <= 0.03 * pageMask.cols
        && touch[2] <= 0.03 * pageMask.rows && touch[3] <= 0.03 * pageMask.rows;
}

cv::Size RoughDetect::workSize(cv::Size photo, double *workScale)
{
    const double scale = 800.0 / photo.width;
    if (workScale != nullptr)
        *workScale = scale;
    return cv::Size(static_cast<int>(photo.width * scale), static_cast<int>(photo.height * scale));
}

float RoughDetect::centreBrightness(cv::Mat workImage)
{
    if (workImage.empty() || workImage.type() != CV_8UC3)
        return 0.0f;
    const int W = workImage.cols;
    const int H = workImage.rows;
    // Only the window is read: a pixel is bright when any of its channels is over 70.
    const int x0 = static_cast<int>(0.15 * W);
    const int x1 = static_cast<int>(std::ceil(0.85 * W)); // x < 0.85 W
    long count = 0;
    for (int y = static_cast<int>(0.15 * H); y < 0.85 * H; ++y) {
        const cv::Vec3b *c = workImage.ptr<cv::Vec3b>(y);
        int x = x0;
#if CV_SIMD128
        const cv::v_uint8x16 limit = cv::v_setall_u8(70);
        for (; x + 16 <= x1; x += 16) {
            cv::v_uint8x16 b, g, r;
            cv::v_load_deinterleave(workImage.ptr<uchar>(y) + 3 * x, b, g, r);
            count += __builtin_popcount(cv::v_signmask((b > limit) | (g > limit) | (r > limit)));
        }
#endif
        for (; x < x1; ++x)
            count += (c[x][0] > 70) | (c[x][1] > 70) | (c[x][2] > 70);
    }
    const int area = static_cast<int>(static_cast<double>(W * H) * 0.7 * 0.7);
    if (area <= 0)
        return 0.0f;
    return static_cast<float>(count / static_cast<double>(area));
}

cv::RotatedRect RoughDetect::cotCutBox(cv::RotatedRect bookBox)
{
    cv::RotatedRect box = bookBox;
    if (box.angle < -45.0f) {
        box.angle += 90.0f;
        box.size = cv::Size2f(static_cast<float>(static_cast<int>(bookBox.size.height)),
                              bookBox.size.width);
    }
    box.size.height += 5.0f;
    return box;
}

void RoughDetect::takePhoto(const cv::Mat &photo, cv::Mat own)
{
    halfMadeFor_ = nullptr;
    workMade_.release();
    const bool even
        = photo.cols >= 2 && photo.rows >= 2 && photo.cols % 2 == 0 && photo.rows % 2 == 0;
    cv::Mat grey = even ? scratch(kGreyPhoto, photo.rows / 2, photo.cols / 2, CV_8UC1) : cv::Mat();
    // The working picture too where it is a sample of the photo's pixels.
    const cv::Size work = workSize(photo.size(), nullptr);
    const int k = sampleStep(own, work);
    cv::Mat working = k > 0 ? cv::Mat(work, CV_8UC3) : cv::Mat();
    // Bands of rows, each copied and then, while in cache, made into its half rows.
    constexpr int kBandRows = 16;
    const int bands = (photo.rows + kBandRows - 1) / kBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &range) {
        for (int band = range.start; band < range.end; ++band) {
            const cv::Range rows(band * kBandRows, std::min(photo.rows, (band + 1) * kBandRows));
            const cv::Mat from = photo.rowRange(rows);
            cv::Mat to = own.rowRange(rows);
            if (photo.channels() == 4)
                cv::cvtColor(from, to, cv::COLOR_BGRA2BGR);
            else
                from.copyTo(to);
            for (int y = rows.start; y < rows.end; ++y)
                if (k > 0 && y % k == k / 2 && y / k < work.height)
                    sampleRow(own, k, working, y / k);
            if (!even)
                continue;
            for (int y = rows.start; y < rows.end; y += 2)
                halfgrey::row(own.ptr<uchar>(y), own.ptr<uchar>(y + 1), grey.ptr<uchar>(y / 2),
                              grey.cols);
        }
    });
    if (even)
        halfMadeFor_ = own.data;
    if (k > 0)
        workMade_ = working;
    workMadeFor_ = own.data;
}

void RoughDetect::paintAboutBook(cv::Mat photo, const cv::Mat &region, bool halfGrey,
                                 const cv::Mat &things)
{
    // A working pixel's reach about the book's region: its edge's blur stays.
    cv::Mat keep;
    cv::dilate(region, keep, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    if (!things.empty())
        keep.setTo(0, things);
    const auto paint = [&](cv::Mat picture) {
        const double rowScale = static_cast<double>(keep.rows) / picture.rows;
        const double colScale = static_cast<double>(keep.cols) / picture.cols;
        std::vector<int> workColumn(static_cast<size_t>(picture.cols));
        for (int x = 0; x < picture.cols; ++x)
            workColumn[static_cast<size_t>(x)]
                = std::min(keep.cols - 1, static_cast<int>(x * colScale));
        const int channels = picture.channels();
        cv::parallel_for_(cv::Range(0, picture.rows), [&](const cv::Range &rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const uchar *k
                    = keep.ptr<uchar>(std::min(keep.rows - 1, static_cast<int>(y * rowScale)));
                uchar *p = picture.ptr<uchar>(y);
                for (int x = 0; x < picture.cols; ++x)
                    if (k[workColumn[static_cast<size_t>(x)]] == 0)
                        std::memset(p + channels * x, kBaseGrey, static_cast<size_t>(channels));
            }
        });
    };
    paint(photo);
    if (halfGrey && photo.cols >= 2 && photo.rows >= 2)
        paint(scratch(kGreyPhoto, photo.rows / 2, photo.cols / 2, CV_8UC1));
}

PageCut RoughDetect::detectPageCut(cv::Mat src, int fillFingers, bool useCot)
{
    return pageCut(src, fillFingers, useCot, false, false);
}

PageCut RoughDetect::pageCut(cv::Mat src, int fillFingers, bool useCot, bool forErase, bool lean)
{
    if (!forErase) {
        pageBox = cv::RotatedRect(cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f);
        adjustBox = pageBox;
    }
    sourceImage = src;
    // The half grey made with the photo's copy serves the lean cut without cots.
    const bool halfMade = halfMadeFor_ == src.data && lean && !useCot && !forErase;
    halfMadeFor_ = nullptr;
    halfWhole_ = false;

    PageCut result;
    result.code = -1;
    if (src.empty() || src.type() != CV_8UC3)
        return result;
    double workScale = 0.0;
    const cv::Size work = workSize(src.size(), &workScale);
    result.workScale = workScale;
    if (work.width < 1 || work.height < kMinWorkRows)
        return result;
    if (workMadeFor_ == src.data && workMade_.size() == work)
        result.workImage = workMade_;
    else
        workPicture(src, result.workImage, work);
    workMade_.release();
    workMadeFor_ = nullptr;
    cv::Mat workImage = result.workImage;
    if (centreBrightness(workImage) < 0.13f)
        return result;
    // The thresholds assume the dark base: on a light desk, or with no book inside the frame,
    // the mask is no page's and nothing is cut. The erasing's own mask is not judged.
    cv::Mat pageMask = forErase ? binaryzation_Globle(workImage) : brightMask(workImage);
    // Once more without the bright things along the borders, when they join the book's region;
    // nothing when they are out already.
    const auto againWithoutEdgeThings = [&]() {
        if (withoutEdgeThings_)
            return result;
        withoutEdgeThings_ = true;
        PageCut again = pageCut(src, fillFingers, useCot, forErase, lean);
        withoutEdgeThings_ = false;
        return again;
    };
    const cv::Mat wholeMask = pageMask;
    // The things along the borders taken out of the mask: their lines that are all set are
    // painted whatever touches them.
    cv::Mat things;
    if (withoutEdgeThings_) {
        pageMask = bookregion::withoutEdgeThings(wholeMask, &things);
        if (pageMask.data == wholeMask.data)
            return result;
    }
    cv::Mat thin;
    if (thinThingsApart_ && !forErase) {
        // Lines up to four pixels wide (a bright line across the base touching the book's edge)
        // taken out of the mask: what they join to the book is then beside it.
        cv::Mat opened;
        cv::morphologyEx(pageMask, opened, cv::MORPH_OPEN,
                         cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
        thin = pageMask > opened;
        pageMask = opened;
    }
    // Bright things beside the book, painted over in the dark of the base where the finger
    // detectors look at the picture itself.
    cv::Mat beside;
    // The book's outline when things lie beside it, for the photo's paint about the book.
    cv::Mat outline;
    if (!forErase) {
        // The book's region and whether it is book-shaped, from one labelling.
        const bookregion::Book book = bookregion::book(pageMask);
        // A page whose head or foot runs on under a band at the picture's edge has lost the
        // edge its flattening follows, and its lines would bend there: the spread is refused.
        // A few rows under it (a book that touches the band) keep the lines straight.
        const double hiddenLimit = 0.004 * cv::boundingRect(book.region).height / workScale;
        if (book.shaped
            && (hiddenEdgeRows(src, book.region, workScale, true) > hiddenLimit
                || hiddenEdgeRows(src, book.region, workScale, false) > hiddenLimit))
            return result;
        const bool apart = book.region.data != wholeMask.data;
        if (!thin.empty()) {
            // The lines standing out from the book are things beside it, painted whole: the
            // stub by its edge too, which the edge trace would read as the page's.
            const cv::Mat lines = bookregion::piecesBeyond(thin, book.region, 2);
            if (cv::countNonZero(lines) > 0)
                things = things.empty() ? lines : (things | lines);
        }
        // The book's outline: dark print inside it (a picture printed to the paper's edge)
        // is the book's, not base.
        if (apart) {
            outline = bookregion::columnsFilled(book.region);
            // All but the book and a margin about it: the things' darker parts too.
            const int margin = std::max(2, work.width / 40);
            if (!book.runs.from.empty()) {
                bookregion::paintBeside(bookregion::maskRuns(outline), margin, workImage, kBaseGrey,
                                        useCot ? &beside : nullptr);
            } else {
                cv::dilate(outline, beside,
                           cv::getStructuringElement(cv::MORPH_RECT,
                                                     cv::Size(2 * margin + 1, 2 * margin + 1)));
                beside = ~beside;
                workImage.setTo(cv::Scalar::all(kBaseGrey), beside); // the cut's own picture
            }
            if (!things.empty()) {
                workImage.setTo(cv::Scalar::all(kBaseGrey), things);
                if (!beside.empty())
                    beside |= things;
            }
        }
        // The photo about the book painted in the base's dark as well (the worker's own copy,
        // and its half grey): the cut then holds the book alone, whatever stands beside it.
        // With cots, once their detector has read the photo about the book.
        if (lean && apart && !useCot)
            paintAboutBook(src, outline, halfMade, things);
        pageMask = book.region;
        // A hand reaching in across a ruler joins it to the book.
        if (!book.shaped)
            return againWithoutEdgeThings();
    }

    if (useCot) {
        cv::Mat fingerMask = cv::Mat::zeros(work, CV_8UC1);
        cv::RotatedRect bookBox;
        {
            // The cot detector reads the full picture painted likewise (the cots and the dark
            // gaps beside them kept within the margin), and paints the fingers out of it: the
            // photo itself, which the cut is taken from.
            if (!beside.empty()) {
                cv::Mat full;
                cv::resize(beside, full, src.size(), 0, 0, cv::INTER_NEAREST);
                src.setTo(cv::Scalar::all(kBaseGrey), full);
            }
            BookDetectFun detector;
            bookBox = detector.detectFingerCot(src, workImage, fingerMask,
                                               static_cast<float>(workScale), 1);
        }
        if (lean && !outline.empty())
            paintAboutBook(src, outline, false, things);
        // No book found, or one running off the frame: nothing to cut.
        if (!(bookBox.size.width > 0.0f) || !(bookBox.size.height > 0.0f))
            return result;
        const cv::Rect inside(-work.width / 100, -work.height / 100, work.width * 51 / 50,
                              work.height * 51 / 50);
        for (const cv::Point2f &p : RotatedBox::points(bookBox))
            if (!inside.contains(cv::Point(cvRound(p.x), cvRound(p.y))))
                return result;
        // The cot detector's box is cleared along columns beside the cots: a turned book loses
        // its outer sides' corners to it, and its pages their outer margin (2 % of their width).
        // The cut without cots, from the photo the cots are painted out of, follows the book's
        // outline; it erases the bare fingers the cot detector doesn't see, which would stay on
        // the pages, and where it gives nothing the cot detector's box is cut.
        if (lean) {
            PageCut bare = pageCut(src, fillFingers, false, forErase, lean);
            if (bare.code == 0 || skinInBox(workImage, bookBox))
                return bare;
        }
        const cv::RotatedRect box = cotCutBox(bookBox);
        cv::RotatedRect cutBox;
        cutBox.center = cv::Point2f(static_cast<float>(box.center.x / workScale),
                                    static_cast<float>(box.center.y / workScale));
        cutBox.size = cv::Size2f(static_cast<float>(box.size.width / workScale),
                                 static_cast<float>(box.size.height / workScale));
        cutBox.angle = box.angle;
        const cv::Rect cutRect(
            static_cast<int>((box.center.x - box.size.width / 2.0f) / workScale),
            static_cast<int>((box.center.y - box.size.height / 2.0f) / workScale),
            static_cast<int>(box.size.width / workScale),
            static_cast<int>(box.size.height / workScale));
        // The cot detector has painted the fingers out of the photo; the spread is judged on
        // the whole cut at full size.
        result.fullCut = turnedPageCut(src, cutBox, cutRect, !forErase);
        result.code = result.fullCut.empty() ? -1 : 0;
        return result;
    }

    // A copy of the page mask from which the finger regions are cut before the contour search.
    cv::Mat pageMaskCopy = pageMask.clone();

    cv::Mat fingerLabels = fingerErase_TotalRigion(workImage, pageMaskCopy, &result.fingerCount);
    // Where the page runs off the frame its outline can't be traced on that side.
    // A light frame or a card touching the book joins its region.
    if (!forErase && !outlineInFrame(pageMaskCopy))
        return againWithoutEdgeThings();
    const cv::RotatedRect contourBox = counterDetect(pageMaskCopy);
    if (contourBox.size.height == 0.0f || contourBox.size.width == 0.0f)
        return result;
    cv::RotatedRect cutBox(cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f);
    cv::Rect cutRect;
    result.cutImage
        = imageCutandAdjust(workImage, pageMask, fingerLabels, contourBox, &cutBox, &cutRect);
    result.cutRect = cutRect;
    if (result.cutImage.empty() && !forErase)
        return result;

    // The two edge strips are searched at once: each only reads the pictures.
    const int q = result.cutImage.cols / 8;
    bothSides(true, [&](int side) {
        cv::Mat &strip = side == 0 ? result.leftStrip : result.rightStrip;
        strip = fingerErase_RigionDetect(
            result.cutImage, fingerLabels, &cutRect, &result.fingerCount,
            side == 0 ? 0 : result.cutImage.cols - q, side == 0 ? q : result.cutImage.cols);
    });

    // The full-resolution cut: the working cut's region, turned about its own centre.
    const cv::Rect fullRect = toSource(cutRect, workScale);
    cutBox.center = cv::Point2f(static_cast<float>(cutBox.center.x / workScale),
                                static_cast<float>(cutBox.center.y / workScale));
    const cv::Rect centred(static_cast<int>(cutBox.center.x - fullRect.width / 2.0f),
                           static_cast<int>(cutBox.center.y - fullRect.height / 2.0f),
                           fullRect.width, fullRect.height);
    // The finger masks at full resolution; a lean cut turns only the strips they lie in, and
    // only when they hold a finger.
    cv::Mat left;
    cv::Mat right;
    cv::Range filled[2];
    if (fillFingers == 1 && q > 0) {
        const cv::Size stripSize(static_cast<int>(q / workScale),
                                 static_cast<int>(result.cutImage.rows / workScale));
        if (stripSize.width > 0 && stripSize.height > 0
            && (!lean || cv::countNonZero(result.leftStrip) > 0
                || cv::countNonZero(result.rightStrip) > 0)) {
            // Both strips at once, with the rows their fill reads when the cut is lean.
            bothSides(true, [&](int side) {
                cv::Mat &full = side == 0 ? left : right;
                const cv::Range held = maskresize::linear(
                    side == 0 ? result.leftStrip : result.rightStrip, full, stripSize);
                if (lean)
                    filled[side] = fillRows(full, held);
            });
        }
    }
    std::vector<cv::Rect> parts;
    if (lean) {
        // Only the rows of the strips the fill reads (one pixel when there is nothing to fill).
        parts.emplace_back(0, 0, 1, 1);
        if (!left.empty()) {
            const int cutCols
                = std::min(centred.x + centred.width, src.cols - 1) - std::max(centred.x, 0);
            const cv::Range l = filled[0];
            const cv::Range r = filled[1];
            if (!l.empty())
                parts.emplace_back(0, l.start, left.cols, l.size());
            if (!r.empty())
                parts.emplace_back(cutCols - right.cols, r.start, right.cols, r.size());
        }
    }
    result.fullCut = turnedPageCut(src, cutBox, centred, !forErase, parts);
    if (result.fullCut.empty())
        return result;
    // Each strip's fill reads and paints only its own columns (of the cut, and of the photo
    // through the turn): strips apart are filled at once.
    const int cols = result.fullCut.cols;
    const int leftEnd = std::min(left.cols, cols);
    const int rightStart = std::max(cols - right.cols, 0);
    if (!left.empty()) {
        const auto fill = [&](int side) {
            if (side == 0)
                fingerErase_RigionFill(result.fullCut, left, 0, leftEnd);
            else
                fingerErase_RigionFill(result.fullCut, right, rightStart, cols);
        };
        bothSides(leftEnd < rightStart, fill);
    }
    if (lean) {
        if (halfMade) {
            // The photo's half grey, made again where the fill repainted the photo (within
            // the rows its fill reads).
            if (!left.empty()) {
                const cv::Range rows(0, result.fullCut.rows);
                halfGreyRepaint(0, leftEnd, filled[0] & rows);
                halfGreyRepaint(rightStart, cols, filled[1] & rows);
            }
            halfWhole_ = true;
        }
        result.greyCut = pageCutGrey();
        halfWhole_ = false;
        if (result.greyCut.empty())
            return result;
    }
    result.code = 0;
    return result;
}

int RoughDetect::detect(cv::Mat src, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                        int splitPages, int *pageInfo, int cutMode, int blankCheck, int fillFingers,
                        bool useCot)
{
    if (src.cols <= 800) {
        pageBox = cv::RotatedRect(cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f);
        adjustBox = pageBox;
        sourceImage = src;
        return 0;
    }
    // Where no page comes out, once more with thin bright lines taken out of the page mask: a
    // line standing on the book's edge joins what it touches (a frame number, a colour bar)
    // to the book's region, and the edge trace then follows it.
    int code = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        thinThingsApart_ = attempt == 1;
        const PageCut cut = pageCut(src, fillFingers, useCot, false, true);
        thinThingsApart_ = false;
        if (cut.code != 0)
            continue;
        code = 0;
        if (cut.greyCut.empty())
            bookSpread(cut.fullCut, outWhole, outLeft, outRight, splitPages, pageInfo, cutMode,
                       blankCheck);
        else
            spreadPages(cut.greyCut, cv::Mat(), true, outWhole, outLeft, outRight, splitPages,
                        pageInfo, cutMode, blankCheck);
        if (!outWhole.empty() || !outLeft.empty() || !outRight.empty())
            break;
    }
    return code;
}
