// Painting finger regions out, one region at a time: column by column of the deskewed frame,
// the finger and a margin above and below it become a colour ramp between the paper beside
// both ends.
#include "fingers/bookdetectfun.h"

#include "fingers/fingerwork.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Paints finger regions out of the picture and softens the result. The fill method enlarges or
// shrinks the mask and the book geometry to the picture's scale, labels the finger regions and
// walks the columns from each book edge inward. For each column it takes a span of rows, and the
// interpolation turns that span back by the book's angle, writes a colour ramp and records the
// painted points. Those points then bound the box that gets blurred. Images pass as cv::Mat
// headers that share pixels, so every step writes into the caller's picture.
struct Span
{
    int top = 0;
    int bottom = 0;
    int length() const { return bottom - top; }
};

// Rows of column x of one finger region (labels equal to label), widened by the margins and
// kept inside the strip.
Span findSpan(const cv::Mat &labels, int label, int x, int top, int bottom, int topMargin,
              int bottomMargin)
{
    // Stays 0 to 0 when the column holds no pixel of the label; the zero length tells the caller
    // that there is no finger here.
    Span s;
    if (top >= bottom || x < 0 || x >= labels.cols)
        return s;
    // The first labelled row from above sets the top. With top 100 and topMargin 75, a hit at row
    // 300 gives 225, while a hit at row 120 would give 45 and is held at 101.
    for (int y = std::max(top, 0); y <= bottom - 1 && y < labels.rows; ++y) {
        if (labels.at<int>(y, x) == label) {
            s.top = y - topMargin;
            if (s.top < top)
                s.top = top + 1;
            break;
        }
    }
    // Searches upward and stops at top + 1. A label found in row top alone therefore leaves bottom
    // at 0, and the negative length counts as no finger.
    for (int y = std::min(bottom, labels.rows - 1); y >= top + 1 && y >= 0; --y) {
        if (labels.at<int>(y, x) == label) {
            s.bottom = y + bottomMargin;
            if (s.bottom > bottom - 1)
                s.bottom = bottom - 1;
            break;
        }
    }
    return s;
}

} // namespace

// The mask and rectInfo are in the small deskewed frame, and dividing by fillScale brings them to
// the picture's scale. fingerSides must hold two flags, left then right; a side whose flag is
// false is not painted.
void BookDetectFun::fingerErase_RigionFill(cv::Mat image, cv::Mat regionMask, BookRectInfo rectInfo,
                                           float fillScale, bool *fingerSides)
{
    const float s = fillScale;
    // Written as a negated comparison so that a NaN scale is turned away along with zero and
    // negative ones.
    if (regionMask.empty() || !(s > 0.0f))
        return;
    cv::Mat smallMask;
    const cv::Size maskSize(static_cast<int>(static_cast<float>(regionMask.cols) / s),
                            static_cast<int>(static_cast<float>(regionMask.rows) / s));
    // A large scale can truncate a side to 0, and cv::resize throws on an empty target size.
    if (maskSize.width < 1 || maskSize.height < 1)
        return;
    cv::resize(regionMask, smallMask, maskSize, 0, 0, cv::INTER_LINEAR);
    // Margins, tail and sample count each add a fixed part to one that follows the scale. With s =
    // 0.5 they come to 90, 100, 30 and 20 pixels.
    const int topMargin = static_cast<int>(15.0f / s + 60.0f);
    const int bottomMargin = static_cast<int>(15.0f / s + 70.0f);
    const int tailColumns = static_cast<int>(5.0f / s + 20.0f);
    const int paperSamples = static_cast<int>(5.0f / s + 10.0f);

    BookRectInfo rec = rectInfo;
    const auto scaled = [s](int v) { return static_cast<int>(static_cast<float>(v) / s); };
    fingerwork::scaleEdges(rec, scaled);
    rec.width = scaled(rec.width);
    rec.height = scaled(rec.height);
    rec.centerX /= s;
    rec.centerY /= s;

    // The margins alone make up all but 2 of these rows, so an unclipped span passes only if its
    // last labelled row lies at least 2 below its first. With margins 90 and 100 the limit is 192;
    // a finger from row 500 to 600 gives 410 to 700, length 290.
    const int fingerLength = topMargin + bottomMargin + 2;
    // Each finger region is painted on its own, with its own margins: a column that crosses
    // two fingers keeps the text between them.
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    // Linear resizing leaves grey values along the mask's borders, and the threshold of 180 makes
    // them black or white again. Label 0 is the background, which is why the loop below starts at
    // 1.
    const int regions
        = cv::connectedComponentsWithStats(smallMask > 180, labels, stats, centroids, 8, CV_32S);
    // From the book edge inward; after each run of finger columns the next tailColumns
    // columns are painted with the run's last span.
    const auto pass = [&](int label, int from, int to, int step, std::vector<cv::Point> *points) {
        // The label's bounding columns spare the row search wherever the region can't occur.
        const int x0 = stats.at<int>(label, cv::CC_STAT_LEFT);
        const int x1 = x0 + stats.at<int>(label, cv::CC_STAT_WIDTH);
        bool previousFinger = false;
        Span last;
        for (int x = from; x != to; x += step) {
            const Span span = x >= x0 && x < x1
                ? findSpan(labels, label, x, rec.top, rec.bottom, topMargin, bottomMargin)
                : Span();
            if (span.length() >= fingerLength) {
                interpolationY(image, span.length(), x, span.top, span.bottom, rec, points,
                               paperSamples);
                last = span;
                previousFinger = true;
            } else if (previousFinger) {
                // The tail starts at the column that ended the run and goes on in the walking
                // direction: a run over columns 100 to 139 with 30 tail columns also paints 140 to
                // 169. A run that is still open when the walk ends gets no tail.
                for (int k = 0; k < tailColumns; ++k)
                    interpolationY(image, last.length(), x + step * k, last.top, last.bottom, rec,
                                   points, paperSamples);
                previousFinger = false;
            }
        }
    };
    for (int label = 1; label < regions; ++label) {
        // Fresh lists for each region and side keep the smoothing box tight; one shared list would
        // stretch the box across the page.
        std::vector<cv::Point> leftPoints;
        std::vector<cv::Point> rightPoints;
        // The strict order is needed because pass loops until x equals its end, so a start beyond
        // the end would walk away from it.
        if (fingerSides[0] && rec.left < rec.leftInner)
            pass(label, rec.left, rec.leftInner, 1, &leftPoints);
        if (fingerSides[1] && rec.rightInner < rec.right)
            pass(label, rec.right, rec.rightInner, -1, &rightPoints);
        finderBoderSmooth(image, leftPoints);
        finderBoderSmooth(image, rightPoints);
    }
}

// Column and rows are deskewed picture coordinates. The points pointer is dereferenced for each
// painted pixel and must not be null.
void BookDetectFun::interpolationY(cv::Mat image, int spanLength, int column, int topRow,
                                   int bottomRow, BookRectInfo rectInfo,
                                   std::vector<cv::Point> *points, int paperSamples)
{
    if (image.empty() || spanLength <= 0 || image.rows < 3 || image.cols < 3)
        return;
    const float theta = static_cast<float>(static_cast<double>(rectInfo.angle) * 3.1416 / 180.0);
    const cv::Point2f centre(rectInfo.centerX, rectInfo.centerY);
    cv::Point2f p1 = mathFun1.pointReverseRatito(
        cv::Point2f(static_cast<float>(column), static_cast<float>(topRow)), centre, theta);
    cv::Point2f p2 = mathFun1.pointReverseRatito(
        cv::Point2f(static_cast<float>(column), static_cast<float>(bottomRow)), centre, theta);
    const float maxX = static_cast<float>(image.cols - 1);
    const float maxY = static_cast<float>(image.rows - 1);
    p1.x = std::clamp(p1.x, 0.0f, maxX);
    p1.y = std::clamp(p1.y, 0.0f, maxY);
    p2.x = std::clamp(p2.x, 0.0f, maxX);
    p2.y = std::clamp(p2.y, 0.0f, maxY);

    // The end pixels themselves are the fallback colours, used when no sample beside an end lies
    // within the picture.
    cv::Vec3b c1 = image.at<cv::Vec3b>(static_cast<int>(p1.y), static_cast<int>(p1.x));
    cv::Vec3b c2 = image.at<cv::Vec3b>(static_cast<int>(p2.y), static_cast<int>(p2.x));
    if (paperSamples > 0) {
        // The paper beside the span, along the turned column: the colour of a line of print
        // or a rule that happens to cross an end would run down the whole ramp.
        const float ex = p2.x - p1.x;
        const float ey = p2.y - p1.y;
        // Both ends can clamp to the same pixel; the direction then falls back to straight down
        // instead of dividing by zero.
        const float len = std::sqrt(ex * ex + ey * ey);
        const float vx = len > 0.0f ? ex / len : 0.0f;
        const float vy = len > 0.0f ? ey / len : 1.0f;
        // Walks away from the span, -1 from the upper end and +1 from the lower. On an upright
        // column with its end at row 300 and 20 samples, it reads rows 299 to 280. Samples outside
        // the picture are dropped.
        const auto beside = [&](cv::Point2f from, float dir) {
            std::vector<cv::Vec3b> samples;
            for (int k = 1; k <= paperSamples; ++k) {
                const int x = static_cast<int>(from.x + dir * k * vx);
                const int y = static_cast<int>(from.y + dir * k * vy);
                if (x >= 0 && x < image.cols && y >= 0 && y < image.rows)
                    samples.push_back(image.at<cv::Vec3b>(y, x));
            }
            return samples;
        };
        std::vector<cv::Vec3b> above = beside(p1, -1.0f);
        std::vector<cv::Vec3b> below = beside(p2, 1.0f);
        if (!above.empty())
            c1 = fingerwork::paperColour(std::move(above));
        if (!below.empty())
            c2 = fingerwork::paperColour(std::move(below));
    }
    // Colour change per row, negative for a falling ramp. From 200 to 230 over 300 rows it is 0.1,
    // so row 150 gets 215.
    float step[3];
    for (int c = 0; c < 3; ++c)
        step[c] = static_cast<float>(static_cast<double>(c2[c] - c1[c]) / spanLength);
    const float dx = p2.x - p1.x;
    const float dy = p2.y - p1.y;
    // The small addend keeps the division defined when both ends coincide.
    const double d = static_cast<double>(std::sqrt(dx * dx + dy * dy)) + 0.00001;
    const float ux = static_cast<float>(dx / d);
    const float uy = static_cast<float>(dy / d);

    for (int i = 0; i < spanLength; ++i) {
        const float u = static_cast<float>(i);
        cv::Vec3b value;
        for (int c = 0; c < 3; ++c)
            value[c]
                = static_cast<uchar>(std::clamp(static_cast<int>(step[c] * u + c1[c]), 0, 255));
        // In a picture 1000 columns wide px stays within 3 to 997, so the outermost columns are
        // not written. The clamped position is also the one recorded for smoothing.
        const int px = std::clamp(static_cast<int>(u * ux + p1.x), 3, image.cols - 3);
        const int py = std::clamp(static_cast<int>(u * uy + p1.y), 3, image.rows - 3);
        image.at<cv::Vec3b>(py, px) = value;
        points->emplace_back(px, py);
    }
}

void BookDetectFun::finderBoderSmooth(cv::Mat image, const std::vector<cv::Point> &points)
{
    // With no points these starting values survive, the minimum ends up no smaller than the
    // maximum, and the method returns before touching the picture.
    int minX = 1000000;
    int maxX = 0;
    int minY = 100000;
    int maxY = 0;
    for (const cv::Point &p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    minX = std::min(minX, image.cols - 1);
    maxX = std::min(maxX, image.cols - 1);
    minY = std::min(minY, image.rows - 1);
    maxY = std::min(maxY, image.rows - 1);
    // A one-row or one-column extent leaves an empty box: nothing to soften.
    if (maxX <= minX || maxY <= minY || minX < 0 || minY < 0)
        return;
    // A view into the picture, so the blend below changes it directly. Range ends are exclusive,
    // which leaves out column maxX and row maxY.
    cv::Mat box = image(cv::Range(minY, maxY), cv::Range(minX, maxX));
    if (box.rows > 2000 || box.cols > 2000)
        return;
    cv::Mat blurred;
    // The mean goes to its own Mat so that the blend still reads unblurred pixels. Without
    // BORDER_ISOLATED, OpenCV takes neighbours outside the box from the picture and replicates
    // only at the picture's own border.
    cv::blur(box, blurred, cv::Size(25, 25), cv::Point(-1, -1), cv::BORDER_REPLICATE);

    const int C = box.cols;
    const int R = box.rows;
    const unsigned rr = static_cast<unsigned>(R) * static_cast<unsigned>(R) / 4u;
    // Scales the distance from the centre so that the weight l stays below 1. For a box 60 wide
    // and 80 high f is about 93.7; the farthest corner is 50 away and gets l = 0.53.
    const float f = static_cast<float>(
        static_cast<double>(std::sqrt(static_cast<float>(C * C + static_cast<int>(rr)))) * 1.3);
    for (int j = 0; j < R; ++j) {
        cv::Vec3b *o = box.ptr<cv::Vec3b>(j);
        const cv::Vec3b *b = blurred.ptr<cv::Vec3b>(j);
        const int dy = j - R / 2;
        for (int i = 0; i < C; ++i) {
            const int dx = i - C / 2;
            // The centre has l = 0 and takes the blurred colour alone, while the original gains
            // weight outward. At l = 0.53 an original 100 over a blurred 200 becomes 147.
            const float l = std::sqrt(static_cast<float>(dx * dx + dy * dy)) / f;
            for (int c = 0; c < 3; ++c)
                o[i][c] = static_cast<uchar>(
                    std::min(static_cast<int>(static_cast<float>(o[i][c]) * l
                                              + static_cast<float>(b[i][c]) * (1.0f - l)),
                             255));
        }
    }
}
