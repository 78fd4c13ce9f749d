// Finger regions in the book's edge strips: candidate pixels inside the strips that belong
// to a region continuing beyond the book's outer edge.
#include "fingers/bookdetectfun.h"
#include "fingers/fingerwork.h"

#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// Column counts per label, freed by PointFUN whichever way the scope is left.
class LabelTable
{
public:
    // Keeps a reference to the PointFUN, which must outlive the table because the destructor
    // releases through it.
    LabelTable(PointFUN &pointFun, int rows, int cols)
        : pointFun_(pointFun)
        , rows_(rows)
        , cols_(cols)
        , table_(pointFun.Init2intPT(rows, cols, 0))
    {
    }
    // Releases with the same row and column counts that were used to allocate.
    ~LabelTable() { pointFun_.Release2PT(rows_, cols_, table_); }
    // A copy would hold the same pointer and release it a second time, so copying is ruled out.
    LabelTable(const LabelTable &) = delete;
    LabelTable &operator=(const LabelTable &) = delete;
    // There is no range check; the callers keep the label and the column within the allocated
    // size.
    int *operator[](int row) const { return table_[row]; }

private:
    PointFUN &pointFun_;
    int rows_;
    int cols_;
    int **table_;
};

// Columns [from, to) whose count of the label lies in (15, 0.65 * height).
int handColumns(const LabelTable &table, int label, int from, int to, int height)
{
    int count = 0;
    for (int x = from; x < to; ++x) {
        const int v = table[label][x];
        // Leaves out thin noise and columns nearly as tall as the book. For a height of 600,
        // counts from 16 to 389 are accepted.
        if (v > 15 && static_cast<double>(v) < 0.65 * height)
            ++count;
    }
    return count;
}

} // namespace

// Fills rectInfo, straightens candidateMask in place and later overwrites it with region labels,
// so the caller's mask does not survive. Entries of fingerSides are only ever set to true here;
// the caller must clear them beforehand.
cv::Mat BookDetectFun::fingerErase_RigionDetect(cv::Mat candidateMask, cv::RotatedRect bookBox,
                                                BookRectInfo *rectInfo, bool *fingerSides)
{
    BookRectInfo &rec = *rectInfo;
    // Below -45 degrees the box's width and height trade places so that the remaining turn is
    // small. An angle of -80 with size 400 by 600 becomes 10 degrees, width 600, height 400.
    if (bookBox.angle < -45.0f) {
        rec.angle = bookBox.angle + 90.0f;
        rec.width = static_cast<int>(bookBox.size.height);
        rec.height = static_cast<int>(bookBox.size.width);
    } else {
        rec.angle = bookBox.angle;
        rec.width = static_cast<int>(bookBox.size.width);
        rec.height = static_cast<int>(bookBox.size.height);
    }
    rec.centerX = bookBox.center.x;
    rec.centerY = bookBox.center.y;

    // Deskew in place: the book box becomes upright.
    cv::Mat rotation;
    // Turning about the book's centre leaves centerX and centerY valid in the deskewed frame. The
    // frame keeps its size, so whatever turns past its border is lost.
    cv::getRotationMatrix2D(cv::Point2f(rec.centerX, rec.centerY), rec.angle, 1.0)
        .convertTo(rotation, CV_32F);
    cv::Mat deskewed;
    cv::warpAffine(candidateMask, deskewed, rotation, candidateMask.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar(0));
    deskewed.copyTo(candidateMask);

    cv::Mat regionMask = cv::Mat::zeros(candidateMask.size(), CV_8UC1);
    cv::medianBlur(candidateMask, candidateMask, 3);
    // Two erosions and two dilations with the default 3 by 3 element remove anything narrower than
    // 5 pixels and give larger regions back their size.
    cv::erode(candidateMask, candidateMask, cv::Mat(), cv::Point(-1, -1), 2);
    cv::dilate(candidateMask, candidateMask, cv::Mat(), cv::Point(-1, -1), 2);

    // Each strip takes 15 percent of the book's width. For width 600 and centerX 500 the strips
    // run from 200 to 290 and from 710 to 800.
    const float f = static_cast<float>(0.15 * rec.width);
    rec.left = static_cast<int>(rec.centerX - static_cast<float>(rec.width / 2));
    rec.right = static_cast<int>(static_cast<float>(rec.width / 2) + rec.centerX);
    rec.leftInner = static_cast<int>(static_cast<float>(rec.left) + f);
    rec.rightInner = static_cast<int>(static_cast<float>(rec.right) - f);
    // Only the middle 80 percent of the height is searched. For height 800 and centerY 450 that is
    // rows 130 to 770.
    const float h = 0.5f * static_cast<float>(0.8 * rec.height);
    rec.top = static_cast<int>(rec.centerY - h);
    rec.bottom = static_cast<int>(h + rec.centerY);

    const int rows = candidateMask.rows;
    const int cols = candidateMask.cols;
    const auto copyStrip = [&](int x0, int x1) {
        // The book's box may reach past the picture, so the strip is clipped first; if nothing is
        // left, nothing is copied.
        const cv::Range r(std::max(rec.top, 0), std::min(rec.bottom, rows));
        const cv::Range c(std::max(x0, 0), std::min(x1, cols));
        if (r.end > r.start && c.end > c.start)
            candidateMask(r, c).copyTo(regionMask(r, c));
    };
    copyStrip(rec.left, rec.leftInner);
    copyStrip(rec.rightInner, rec.right);

    // Label every candidate region (k + 1, saturating at 255) and count labels per column.
    const std::vector<std::vector<cv::Point>> regions = imageDellFun1.getCountour(candidateMask);
    const int n = static_cast<int>(regions.size());
    // From here on candidateMask holds labels instead of candidates. The strips had to be copied
    // out before this.
    candidateMask.setTo(0);
    for (int k = 0; k < n; ++k)
        cv::drawContours(candidateMask, regions, k, cv::Scalar(std::min(k + 1, 255)), cv::FILLED,
                         cv::LINE_8);
    // One row per label, plus row 0 for the background.
    LabelTable labelColumnCounts(pointFun, n + 1, cols);
    for (int y = 0; y < rows; ++y) {
        const uchar *v = candidateMask.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x)
            if (v[x] <= n)
                ++labelColumnCounts[v[x]][x];
    }

    const std::vector<std::vector<cv::Point>> stripRegions
        = imageDellFun1.getCountour(regionMask.clone());
    for (const std::vector<cv::Point> &contour : stripRegions) {
        const cv::RotatedRect box = RotatedBox::minAreaRect(contour);
        cv::Point2f corners2f[4];
        RotatedBox::points(box, corners2f);
        cv::Point corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = cv::Point(cvRound(corners2f[i].x), cvRound(corners2f[i].y));
        bool keep = false;
        // Boxes under 200 pixels in area are not examined and get erased like other rejects.
        if (static_cast<int>(box.size.width * box.size.height) >= 200) {
            int minX = corners[0].x;
            int maxX = corners[0].x;
            for (const cv::Point &p : corners) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
            }
            // The first corner decides which book edge the region is tested against.
            if (static_cast<float>(corners[0].x) > rec.centerX) {
                // The region must come within 10 columns of the right edge; with left 200 and
                // width 600 that means reaching column 790.
                if (maxX >= rec.left + rec.width - 10) {
                    const int label = getFingerContourIndex(candidateMask, contour, 0, 0, n + 1);
                    // The whole candidate region, not just its part in the strip, must show at
                    // least 26 hand-like columns beyond the book. A mark that ends at the edge has
                    // none there and is rejected.
                    if (label >= 1 && label <= n && rec.left + rec.width < cols
                        && handColumns(labelColumnCounts, label, rec.left + rec.width, cols,
                                       rec.height)
                            > 25) {
                        fingerSides[1] = true;
                        keep = true;
                    }
                }
            } else if (minX <= rec.left + 10) {
                const int label = getFingerContourIndex(candidateMask, contour, 0, 0, n + 1);
                // Mirrored test for the left edge, counting columns 0 up to rec.left. A book that
                // starts at column 0 leaves no room outside, so nothing is kept on that side.
                if (label >= 1 && label <= n && rec.left > 0
                    && handColumns(labelColumnCounts, label, 0, std::min(rec.left, cols),
                                   rec.height)
                        > 25) {
                    fingerSides[0] = true;
                    keep = true;
                }
            }
        }
        // Erases a rejected region through its filled box. The contours were collected before the
        // loop, so this does not change which regions are still examined.
        if (!keep)
            cv::fillConvexPoly(regionMask, corners, 4, cv::Scalar(0), cv::LINE_8, 0);
    }
    // The returned mask always has blank first and last columns.
    if (cols > 0) {
        regionMask.col(0).setTo(0);
        regionMask.col(cols - 1).setTo(0);
    }
    return regionMask;
}

// Both calls above pass zero offsets because the contour and the label image share one frame.
int BookDetectFun::getFingerContourIndex(cv::Mat labelImage, const std::vector<cv::Point> &contour,
                                         int offsetX, int offsetY, int labelCount)
{
    return fingerwork::contourLabel(labelImage, contour, offsetX, offsetY, labelCount, false);
}
