// RoughDetect: finger erasing without finger cots. Skin regions beside the page are cut out
// of the page mask at working scale; fingers over the outer page edges are found in the
// cut's edge strips and painted out of the full-resolution cut, and through pageBox out of
// sourceImage, with a vertical colour ramp.
#include "book/roughdetect.h"

#include "core/rotatedbox.h"
#include "fingers/bookdetectfun.h"
#include "fingers/fingerwork.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

using Contours = std::vector<std::vector<cv::Point>>;

Contours externalContours(const cv::Mat &mask)
{
    Contours contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    return contours;
}

// The four corners of a contour's minimum-area box, rounded.
std::vector<cv::Point> boxCorners(const cv::RotatedRect &box)
{
    std::vector<cv::Point> corners;
    for (const cv::Point2f &p : RotatedBox::points(box))
        corners.emplace_back(cvRound(p.x), cvRound(p.y));
    return corners;
}

cv::Mat rect(int w, int h)
{
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(w, h));
}

// The box about a mask's pixels, from its pixels per column and the rows holding any, and
// one pixel more about it (a 3 x 3 dilation's reach), within the picture; empty for none.
cv::Rect maskFrame(const std::vector<int> &columnCount, cv::Range rows, cv::Size size)
{
    const auto held = [](int c) { return c != 0; };
    const auto first = std::find_if(columnCount.begin(), columnCount.end(), held);
    if (first == columnCount.end() || rows.empty())
        return cv::Rect();
    const auto last = std::find_if(columnCount.rbegin(), columnCount.rend(), held);
    const int left = static_cast<int>(first - columnCount.begin());
    const int right = static_cast<int>(columnCount.rend() - last); // one past
    return cv::Rect(cv::Point(left - 1, rows.start - 1), cv::Point(right + 1, rows.end + 1))
        & cv::Rect(cv::Point(0, 0), size);
}

// fingerLegalDetect's judgement of region i on pageMask with regions cut, and region i, cut
// out of it. The page is worked on in frame (every page pixel and a pixel about them: the
// page's contours are those of the whole mask) and the page box drawn in the region's own box
// only.
bool legalRegion(const cv::Mat &pageMask, cv::Rect frame, const Contours &contours,
                 const std::vector<int> &cut, int i)
{
    const cv::Rect box
        = (cv::boundingRect(contours[static_cast<size_t>(i)]) + cv::Size(4, 4) - cv::Point(2, 2))
        & cv::Rect(0, 0, pageMask.cols, pageMask.rows);
    if (box.empty() || frame.empty()) // a region off the mask has no pixel in the page box
        return false;
    cv::Mat page = pageMask(frame).clone();
    for (int j : cut)
        cv::drawContours(page, contours, j, cv::Scalar(0), cv::FILLED, cv::LINE_8, cv::noArray(),
                         INT_MAX, -frame.tl());
    cv::drawContours(page, contours, i, cv::Scalar(0), cv::FILLED, cv::LINE_8, cv::noArray(),
                     INT_MAX, -frame.tl());
    cv::dilate(page, page, rect(3, 3));
    Contours outline;
    cv::findContours(page, outline, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, frame.tl());
    if (outline.empty())
        return false;
    size_t largest = 0;
    for (size_t k = 1; k < outline.size(); ++k)
        if (outline[k].size() > outline[largest].size())
            largest = k;
    const std::vector<cv::Point> corners
        = boxCorners(RotatedBox::minAreaRect(fingerwork::hullSide(outline[largest])));
    cv::Mat pageBox = cv::Mat::zeros(box.size(), CV_8UC1);
    cv::fillPoly(pageBox, std::vector<std::vector<cv::Point>> { corners }, cv::Scalar(255),
                 cv::LINE_8, 0, -box.tl());

    cv::Mat fingerArea = cv::Mat::zeros(box.size(), CV_8UC1);
    cv::drawContours(fingerArea, contours, i, cv::Scalar(255), cv::FILLED, cv::LINE_8,
                     cv::noArray(), INT_MAX, -box.tl());
    const int area = cv::countNonZero(fingerArea);
    cv::bitwise_and(fingerArea, pageBox, fingerArea);
    cv::erode(fingerArea, fingerArea, rect(5, 5));
    const int overlap = cv::countNonZero(fingerArea);
    return overlap > 120 && static_cast<float>(overlap / static_cast<double>(area)) < 0.35;
}

// The box about a mask's pixels over level (empty when there are none).
cv::Rect boxOver(const cv::Mat &mask, uchar level)
{
    int top = -1;
    int bottom = -1;
    int left = mask.cols;
    int right = -1;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar *m = mask.ptr<uchar>(y);
        uchar most = 0;
        for (int x = 0; x < mask.cols; ++x)
            most = std::max(most, m[x]);
        if (most <= level)
            continue;
        top = top < 0 ? y : top;
        bottom = y;
        int x = 0;
        while (m[x] <= level)
            ++x;
        left = std::min(left, x);
        x = mask.cols - 1;
        while (m[x] <= level)
            --x;
        right = std::max(right, x);
    }
    if (top < 0)
        return cv::Rect();
    return cv::Rect(left, top, right - left + 1, bottom - top + 1);
}

// Cut coordinates back into sourceImage: turned by the page angle about the cut's centre.
struct CutToPhoto
{
    int halfW;
    int halfH;
    int originX;
    int originY;
    double cosT;
    double sinT;
    explicit CutToPhoto(const cv::RotatedRect &pageBox)
        : halfW(static_cast<int>(0.5f * pageBox.size.width))
        , halfH(static_cast<int>(0.5f * pageBox.size.height))
        , originX(static_cast<int>(pageBox.center.x - static_cast<float>(halfW)))
        , originY(static_cast<int>(pageBox.center.y - static_cast<float>(halfH)))
        , cosT(std::cos(static_cast<double>(pageBox.angle) * 3.1416 / 180.0))
        , sinT(std::sin(static_cast<double>(pageBox.angle) * 3.1416 / 180.0))
    {
    }
    // The photo point of cut pixel (column, row), before it is truncated to a pixel.
    cv::Point2d operator()(int column, int row) const
    {
        const int dx = column - halfW;
        const int dy = row - halfH;
        return cv::Point2d(cosT * dx - sinT * dy + halfW + originX,
                           cosT * dy + sinT * dx + halfH + originY);
    }
};

} // namespace

cv::Mat RoughDetect::fingerErase_TotalRigion(cv::Mat workImage, cv::Mat pageMask, int *fingerCount)
{
    cv::Mat labels = cv::Mat::zeros(pageMask.size(), CV_8UC1);
    if (workImage.type() != CV_8UC3 || pageMask.type() != CV_8UC1
        || workImage.size() != pageMask.size())
        return labels;
    // Bands of rows at once: each writes its own rows, and finds the box about its skin.
    std::mutex skinLock;
    cv::Rect skin;
    cv::parallel_for_(cv::Range(0, workImage.rows), [&](const cv::Range &rows) {
        const cv::Mat band = labels.rowRange(rows);
        fingerwork::markWarm(workImage.rowRange(rows), band, 30, 25, 25);
        const cv::Rect box = boxOver(band, 0);
        if (!box.empty()) {
            const std::lock_guard<std::mutex> lock(skinLock);
            skin |= box + cv::Point(0, rows.start);
        }
    });
    // The median (reach 1) and the dilation (reach 6) leave 0 away from the skin: they are
    // worked in its box, that reach and one pixel more of 0s about it (where the median's
    // replicated border gives what the picture holds).
    if (skin.empty())
        return labels;
    const cv::Rect marked
        = (skin + cv::Size(16, 16) - cv::Point(8, 8)) & cv::Rect(0, 0, labels.cols, labels.rows);
    {
        cv::Mat part = labels(marked).clone();
        cv::medianBlur(part, part, 3);
        cv::dilate(part, part, rect(7, 7), cv::Point(3, 3), 2);
        part.copyTo(labels(marked));
    }

    // Page columns: those holding more than 70 % of the fullest column's page pixels.
    // The rows holding page pixels bound the judging's work below.
    const int cols = pageMask.cols;
    std::vector<int> columnCount(static_cast<size_t>(cols), 0);
    int pageTop = pageMask.rows;
    int pageBottom = -1;
    for (int y = 0; y < pageMask.rows; ++y) {
        const uchar *m = pageMask.ptr<uchar>(y);
        int any = 0;
        for (int x = 0; x < cols; ++x) {
            columnCount[static_cast<size_t>(x)] += m[x] != 0;
            any |= m[x];
        }
        if (any != 0) {
            pageTop = std::min(pageTop, y);
            pageBottom = y;
        }
    }
    const int maxCount = *std::max_element(columnCount.begin(), columnCount.end());
    const int limit = static_cast<int>(0.7 * maxCount);
    const int *count = columnCount.data();
    int pageLeft = 0;
    for (int x = 1; x < cols; ++x)
        if (count[x] > limit) {
            pageLeft = x;
            break;
        }
    int pageRight = cols;
    for (int x = cols - 2; x >= 2; --x)
        if (count[x] > limit) {
            pageRight = x;
            break;
        }

    Contours contours;
    cv::findContours(labels(marked), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE,
                     marked.tl());
    labels.setTo(0);
    if (contours.empty())
        return labels;

    const int pageWidth = pageRight - pageLeft;
    const int half = static_cast<int>(0.2 * std::abs(pageWidth));
    const int centre = (pageRight + pageLeft) / 2;
    const int bandLow = centre - half;
    const int bandHigh = centre + half;
    // Per region: whether it is large enough to judge, and whether it lies beside the page
    // (cut out of the mask at once). A region is judged on the mask with the regions before it
    // that lie beside the page cut out; the judgements, each on a mask of its own, run at once.
    const int regions = static_cast<int>(contours.size());
    std::vector<char> judged(static_cast<size_t>(regions), 0);
    std::vector<char> beside(static_cast<size_t>(regions), 0);
    std::vector<int> toJudge;
    for (int i = 0; i < regions; ++i) {
        const cv::RotatedRect box = RotatedBox::minAreaRect(contours[static_cast<size_t>(i)]);
        const float w = box.size.width;
        const int boxRight = static_cast<int>(box.center.x + 0.5f * w);
        const int boxLeft = static_cast<int>(box.center.x - 0.5f * w);
        beside[static_cast<size_t>(i)] = boxRight < bandLow || boxLeft > bandHigh || pageWidth < 300
            || boxLeft < 10 || boxRight > cols - 10;
        if (static_cast<int>(w * box.size.height) > 800)
            toJudge.push_back(i);
    }
    const cv::Rect frame
        = maskFrame(columnCount, cv::Range(pageTop, pageBottom + 1), pageMask.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(toJudge.size())), [&](const cv::Range &range) {
        std::vector<int> cut;
        for (int k = range.start; k < range.end; ++k) {
            const int i = toJudge[static_cast<size_t>(k)];
            cut.clear();
            for (int j = 0; j < i; ++j)
                if (beside[static_cast<size_t>(j)])
                    cut.push_back(j);
            judged[static_cast<size_t>(i)] = legalRegion(pageMask, frame, contours, cut, i);
        }
    });
    std::vector<int> legal;
    int n = 0;
    for (int i = 0; i < regions; ++i) {
        if (judged[static_cast<size_t>(i)])
            legal.push_back(i);
        if (beside[static_cast<size_t>(i)]) {
            cv::drawContours(pageMask, contours, i, cv::Scalar(0), cv::FILLED, cv::LINE_8);
            ++n;
            cv::drawContours(labels, contours, i, cv::Scalar(std::min(n, 255)), cv::FILLED,
                             cv::LINE_8);
            if (fingerCount != nullptr)
                ++*fingerCount;
        }
    }
    for (int i : legal)
        cv::drawContours(pageMask, contours, i, cv::Scalar(0), cv::FILLED, cv::LINE_8);
    return labels;
}

bool RoughDetect::fingerLegalDetect(cv::Mat pageMask,
                                    const std::vector<std::vector<cv::Point>> &contours,
                                    int contourIndex)
{
    if (contourIndex < 0 || contourIndex >= static_cast<int>(contours.size()) || pageMask.empty())
        return false;
    std::vector<int> columnCount(static_cast<size_t>(pageMask.cols), 0);
    int top = pageMask.rows;
    int bottom = -1;
    for (int y = 0; y < pageMask.rows; ++y) {
        const uchar *m = pageMask.ptr<uchar>(y);
        for (int x = 0; x < pageMask.cols; ++x)
            if (m[x] != 0) {
                ++columnCount[static_cast<size_t>(x)];
                top = std::min(top, y);
                bottom = y;
            }
    }
    return legalRegion(pageMask,
                       maskFrame(columnCount, cv::Range(top, bottom + 1), pageMask.size()),
                       contours, {}, contourIndex);
}

cv::Mat RoughDetect::fingerErase_RigionDetect(cv::Mat cutImage, cv::Mat fingerLabels,
                                              cv::Rect *cutRect, int *fingerCount, int startX,
                                              int endX)
{
    startX = std::clamp(startX, 0, cutImage.cols);
    endX = std::clamp(endX, startX, cutImage.cols);
    const int stripWidth = endX - startX;
    cv::Mat stripMask = cv::Mat::zeros(cutImage.rows, stripWidth, CV_8UC1);
    if (stripWidth == 0 || cutImage.rows == 0 || cutImage.type() != CV_8UC3)
        return stripMask;
    const cv::Mat strip = cutImage.colRange(startX, endX);
    const int rows = strip.rows;

    // Skin; a strip that is more than a fifth skin-coloured (warm paper, strong light) is
    // judged by the strict rule alone.
    const int loose = fingerwork::markWarm(strip, stripMask, 25, 12, 12);
    if (static_cast<float>(loose / (static_cast<double>(rows) * stripWidth)) > 0.2)
        fingerwork::markWarm(strip, stripMask, 45, 35, 35);
    cv::medianBlur(stripMask, stripMask, 3);
    cv::erode(stripMask, stripMask, rect(3, 3), cv::Point(-1, -1), 2);
    cv::dilate(stripMask, stripMask, rect(3, 3), cv::Point(-1, -1), 2);

    const cv::Rect cut = cutRect != nullptr ? *cutRect : cv::Rect();
    const int cutRight = cut.x + cut.width;
    const bool rightStrip = startX > 0;
    const int offsetX = rightStrip ? cutRight - stripWidth : cut.x;
    // Pixels of each label (0 included) per column of the label picture, in the columns
    // beside the cut on this strip's side (the only ones read).
    const int count = fingerCount != nullptr ? std::max(*fingerCount, 0) : 0;
    const int labelCols = fingerLabels.cols;
    const int from = std::max(rightStrip ? cutRight : 0, 0);
    const int to = std::min(rightStrip ? labelCols - 1 : cut.x, labelCols);
    std::vector<int> labelColumnCounts(
        static_cast<size_t>(count + 1) * static_cast<size_t>(labelCols), 0);
    for (int y = 0; y < fingerLabels.rows; ++y) {
        const uchar *v = fingerLabels.ptr<uchar>(y);
        for (int x = from; x < to; ++x)
            if (v[x] <= count)
                ++labelColumnCounts[static_cast<size_t>(v[x]) * labelCols + x];
    }

    for (const std::vector<cv::Point> &contour : externalContours(stripMask.clone())) {
        const cv::RotatedRect box = RotatedBox::minAreaRect(contour);
        const std::vector<cv::Point> corners = boxCorners(box);
        bool keep = false;
        if (static_cast<int>(box.size.width * box.size.height) >= 60) {
            int minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
            for (const cv::Point &p : corners) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            const int longSide = static_cast<int>(std::max(box.size.width, box.size.height));
            const bool shape
                = minY >= 0.15 * rows && maxY <= 0.75 * rows && longSide <= 0.45 * rows;
            const bool outerSide = rightStrip ? maxX >= stripWidth - 10 : minX <= 10;
            if (outerSide) {
                const int label
                    = getFingerContourIndex(fingerLabels, contour, offsetX, cut.y, count + 1);
                if (label <= 0) {
                    keep = shape;
                } else if (label <= count) {
                    // The region goes on outside the cut: enough of its columns there hold a
                    // finger's share of pixels (half of them where the book stands near the
                    // frame's side and fewer than 50 lie beyond it).
                    int qualifying = 0;
                    for (int x = from; x < to; ++x) {
                        const int c = labelColumnCounts[static_cast<size_t>(label) * labelCols + x];
                        qualifying += c >= 16 && c < 0.65 * cut.height;
                    }
                    keep = qualifying > std::min(25, (to - from) / 2);
                }
            }
        }
        if (!keep)
            cv::fillPoly(stripMask, std::vector<std::vector<cv::Point>> { corners }, cv::Scalar(0),
                         cv::LINE_8);
    }
    stripMask.col(rightStrip ? 0 : stripWidth - 1).setTo(0);
    return stripMask;
}

int RoughDetect::getFingerContourIndex(cv::Mat fingerLabels, const std::vector<cv::Point> &contour,
                                       int offsetX, int offsetY, int labelCount)
{
    // The background votes too: a contour lying mostly off every region gives 0.
    return fingerwork::contourLabel(fingerLabels, contour, offsetX, offsetY, labelCount, true);
}

void RoughDetect::fingerErase_RigionFill(cv::Mat fullCutImage, cv::Mat stripMask, int startX,
                                         int endX)
{
    if (fullCutImage.type() != CV_8UC3 || stripMask.type() != CV_8UC1)
        return;
    const int rows = fullCutImage.rows;
    const int fillUnit = rows / 800 + 1;
    const int searchMargin = static_cast<int>(std::max(80.0 * fillUnit, 0.15 * rows));
    if (rows - searchMargin <= searchMargin)
        return;
    startX = std::clamp(startX, 0, fullCutImage.cols);
    endX = std::clamp(endX, startX, fullCutImage.cols);
    const int maskRows = std::min(rows, stripMask.rows);
    const int maskCols = std::min(stripMask.cols, endX - startX);
    if (maskCols <= 0)
        return;

    // Finger pixels (over 180) inside the search window, in cut columns startX ..
    const cv::Range window(searchMargin, std::min(rows - searchMargin, maskRows));
    if (window.end <= window.start)
        return;
    const cv::Rect any
        = boxOver(stripMask(window, cv::Range(0, maskCols)), 180) + cv::Point(0, window.start);

    // Each finger region is repainted on its own, widened by its own margin (shadow and the
    // blocky edge of the working-size mask), with the paper colour sampled beside it in each
    // column: text between fingers, and lines crossing a finger beyond it, stay. Only the box
    // about the finger pixels is labelled: the strip is mostly paper.
    if (any.empty())
        return;
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int n = cv::connectedComponentsWithStats(stripMask(any) > 180, labels, stats, centroids,
                                                   8, CV_32S);
    std::vector<int> firstRow;
    std::vector<int> lastRow;
    for (int i = 1; i < n; ++i) {
        const cv::Rect inAny(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                             stats.at<int>(i, cv::CC_STAT_WIDTH),
                             stats.at<int>(i, cv::CC_STAT_HEIGHT));
        const cv::Rect box = inAny + any.tl();
        const int margin = std::max(3 * fillUnit, box.height / 6);
        // The region grown by its margin (a dilation by an ellipse), over the strip's columns
        // and clipped to them: per column its first and last row. Each column of the ellipse
        // is a run of rows about its centre, so a column's first row is the least of the
        // region's first rows beside it, each raised by the ellipse's reach in that column.
        const cv::Rect grown = cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin,
                                        box.height + 2 * margin)
            & cv::Rect(0, 0, maskCols, rows);
        firstRow.assign(static_cast<size_t>(box.width), -1);
        lastRow.assign(static_cast<size_t>(box.width), -1);
        for (int r = 0; r < inAny.height; ++r) {
            const int *label = labels.ptr<int>(inAny.y + r) + inAny.x;
            for (int c = 0; c < inAny.width; ++c) {
                if (label[c] != i)
                    continue;
                if (firstRow[static_cast<size_t>(c)] < 0)
                    firstRow[static_cast<size_t>(c)] = box.y + r;
                lastRow[static_cast<size_t>(c)] = box.y + r;
            }
        }
        const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE,
                                                          cv::Size(2 * margin + 1, 2 * margin + 1));
        std::vector<int> reach(static_cast<size_t>(element.cols), -1);
        for (int j = 0; j < element.cols; ++j)
            for (int r = 0; r < element.rows; ++r)
                if (element.at<uchar>(r, j) != 0) {
                    reach[static_cast<size_t>(j)] = margin - r;
                    break;
                }
        const int sample = std::max(4, margin);
        for (int x = grown.x; x < grown.x + grown.width; ++x) {
            int top = rows;
            int bottom = -1;
            for (int j = 0; j < element.cols; ++j) {
                const int from = x + j - margin - box.x; // region column under element column j
                if (from < 0 || from >= box.width || reach[static_cast<size_t>(j)] < 0
                    || firstRow[static_cast<size_t>(from)] < 0)
                    continue;
                const int up = firstRow[static_cast<size_t>(from)] - reach[static_cast<size_t>(j)];
                const int down = lastRow[static_cast<size_t>(from)] + reach[static_cast<size_t>(j)];
                top = std::min(top, up);
                bottom = std::max(bottom, down);
            }
            if (bottom < 0)
                continue;
            const int topRow = std::max(top, grown.y);
            const int bottomRow = std::min(bottom, grown.y + grown.height - 1);
            const int column = startX + x;
            const cv::Vec3b above = paperBeside(fullCutImage, column, topRow - sample, topRow);
            const cv::Vec3b below
                = paperBeside(fullCutImage, column, bottomRow + 1, bottomRow + 1 + sample);
            paintSpan(fullCutImage, column, topRow, bottomRow, above, below);
        }
    }
}

cv::Vec3b RoughDetect::paperBeside(cv::Mat image, int column, int fromRow, int toRow)
{
    fromRow = std::clamp(fromRow, 0, image.rows);
    toRow = std::clamp(toRow, fromRow, image.rows);
    if (toRow == fromRow || column < 0 || column >= image.cols) {
        const int r = std::clamp(fromRow, 0, image.rows - 1);
        return image.at<cv::Vec3b>(r, std::clamp(column, 0, image.cols - 1));
    }
    std::vector<cv::Vec3b> samples;
    for (int r = fromRow; r < toRow; ++r)
        samples.push_back(image.at<cv::Vec3b>(r, column));
    return fingerwork::paperColour(std::move(samples));
}

void RoughDetect::interpolationY(cv::Mat image, int spanLength, int column, int topRow,
                                 int bottomRow)
{
    if (column < 0 || column >= image.cols || topRow < 0 || topRow >= image.rows || spanLength <= 0
        || bottomRow < 0 || bottomRow >= image.rows || image.type() != CV_8UC3)
        return;
    paintSpan(image, column, topRow, topRow + spanLength - 1, image.at<cv::Vec3b>(topRow, column),
              image.at<cv::Vec3b>(bottomRow, column), spanLength);
}

void RoughDetect::paintSpan(cv::Mat image, int column, int topRow, int lastRow, cv::Vec3b start,
                            cv::Vec3b end, int spanLength)
{
    if (column < 0 || column >= image.cols || image.type() != CV_8UC3)
        return;
    if (spanLength <= 0)
        spanLength = lastRow - topRow + 1;
    if (spanLength <= 0)
        return;
    float step[3];
    for (int c = 0; c < 3; ++c)
        step[c] = static_cast<float>((end[c] - start[c]) / static_cast<double>(spanLength));

    const CutToPhoto toPhoto(pageBox);
    const bool toSource = sourceImage.type() == CV_8UC3;
    for (int i = 0; i <= lastRow - topRow; ++i) {
        if (topRow + i < 0)
            continue;
        cv::Vec3b value;
        for (int c = 0; c < 3; ++c)
            value[c] = static_cast<uchar>(std::clamp(
                static_cast<int>(step[c] * static_cast<float>(i) + static_cast<float>(start[c])), 0,
                255));
        if (topRow + i < image.rows)
            image.at<cv::Vec3b>(topRow + i, column) = value;
        if (!toSource)
            continue;
        const cv::Point2d at = toPhoto(column, topRow + i);
        const int u = static_cast<int>(at.x);
        const int v = static_cast<int>(at.y);
        if (u >= 0 && u < sourceImage.cols && v >= 1 && v <= sourceImage.rows - 2) {
            sourceImage.at<cv::Vec3b>(v - 1, u) = value;
            sourceImage.at<cv::Vec3b>(v, u) = value;
            sourceImage.at<cv::Vec3b>(v + 1, u) = value;
        }
    }
}

void RoughDetect::halfGreyRepaint(int x0, int x1, cv::Range rows)
{
    if (x1 <= x0 || rows.empty())
        return;
    // paintSpan writes each cut pixel's photo pixel and the rows above and below it.
    const CutToPhoto toPhoto(pageBox);
    double xMin = 1e300;
    double xMax = -1e300;
    double yMin = 1e300;
    double yMax = -1e300;
    for (const cv::Point corner :
         { cv::Point(x0, rows.start), cv::Point(x1 - 1, rows.start), cv::Point(x0, rows.end - 1),
           cv::Point(x1 - 1, rows.end - 1) }) {
        const cv::Point2d at = toPhoto(corner.x, corner.y);
        xMin = std::min(xMin, at.x);
        xMax = std::max(xMax, at.x);
        yMin = std::min(yMin, at.y);
        yMax = std::max(yMax, at.y);
    }
    const int left = static_cast<int>(std::floor(xMin)) - 1;
    const int top = static_cast<int>(std::floor(yMin)) - 2;
    const int right = static_cast<int>(std::ceil(xMax)) + 1;
    const int bottom = static_cast<int>(std::ceil(yMax)) + 2;
    // Half pixel i holds photo pixels 2i and 2i + 1.
    const auto down = [](int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
    halfGreyPart(
        cv::Rect(cv::Point(down(left), down(top)), cv::Point(down(right) + 1, down(bottom) + 1)));
}

float RoughDetect::fingerErase_TotalRigionRedRatio(cv::Mat image, cv::Mat mask)
{
    return BookDetectFun().fingerErase_TotalRigionRedRatio(image, mask);
}

void RoughDetect::fingerErase_TotalRigionIn(cv::Mat workImage, cv::Mat pageRegion, cv::Mat handMask,
                                            int *topLine, int *bottomLine, int outerColumn,
                                            int cutColumn, int stripWidth, bool leftSide)
{
    // The detector's own operation, which skips an empty sub-picture.
    BookDetectFun().fingerErase_TotalRigionIn(workImage, pageRegion, handMask, topLine, bottomLine,
                                              outerColumn, cutColumn, stripWidth, leftSide);
}
