// ImageDellFun1: morphology, contours, skeleton sampling and cutting.
#include "core/imagedellfun1.h"

#include "core/imagethin.h"
#include "core/linescan.h"
#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

cv::Mat rectElement(int w, int h)
{
    // An odd size puts the anchor in the centre: 5 gives 2. An even size reaches one pixel further
    // before the anchor than after it: 4 gives 2 before and 1 after.
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(w, h), cv::Point(w / 2, h / 2));
}

void erodeRect(cv::Mat img, int w, int h)
{
    cv::erode(img, img, rectElement(w, h), cv::Point(w / 2, h / 2), 1, cv::BORDER_REPLICATE);
}

void dilateRect(cv::Mat img, int w, int h)
{
    cv::dilate(img, img, rectElement(w, h), cv::Point(w / 2, h / 2), 1, cv::BORDER_REPLICATE);
}

// Appends a trace and erases its pixels; only curves of 11 points or more are kept.
void takeTrace(cv::Mat img, const std::vector<cv::Point> &trace, std::vector<cv::Point> *out)
{
    // Erasing comes before the length test, so a trace too short to keep is removed as well and
    // cannot be picked up again by a later scan.
    for (const cv::Point &p : trace)
        img.at<uchar>(p) = 255;
    if (trace.size() >= 11)
        out->insert(out->end(), trace.begin(), trace.end());
}

} // namespace

std::vector<std::vector<cv::Point>> ImageDellFun1::getCountour(cv::Mat img)
{
    std::vector<std::vector<cv::Point>> contours;
    // Keeping every outline point makes a contour's size its length in pixels, which
    // getMaxCountourByMat uses for its comparison.
    cv::findContours(img, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, cv::Point(0, 0));
    return contours;
}

std::vector<cv::Point> ImageDellFun1::getMaxCountourByMat(cv::Mat img)
{
    const std::vector<std::vector<cv::Point>> contours = getCountour(img);
    // The contours are already held separately, so the picture can be cleared and redrawn. It also
    // stays all 0 when nothing was found.
    img.setTo(0);
    int best = -1;
    size_t bestSize = 0;
    for (size_t i = 0; i < contours.size(); ++i) {
        if (contours[i].size() > bestSize) {
            bestSize = contours[i].size();
            best = static_cast<int>(i);
        }
    }
    if (best < 0)
        return {};
    // Only the outer outline is drawn and filled, so holes inside the shape are closed.
    cv::drawContours(img, contours, best, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    return contours[static_cast<size_t>(best)];
}

void ImageDellFun1::closeOperal(cv::Mat img, int k)
{
    // Eroding first removes bright parts that cannot hold the k x k square; the dilation then
    // grows the surviving parts back.
    erodeRect(img, k, k);
    dilateRect(img, k, k);
}

void ImageDellFun1::openOperal(cv::Mat img, int k)
{
    dilateRect(img, k, k);
    erodeRect(img, k, k);
}

void ImageDellFun1::erodeOperal(cv::Mat img, int w, int h)
{
    dilateRect(img, w, h);
}

void ImageDellFun1::sampleMatPtVec(cv::Mat img, int, std::vector<cv::Point> *out)
{
    ImageThin thin;
    // Cut the skeleton into simple curves: clear junctions and specks.
    std::vector<cv::Point> cuts;
    // The points are gathered first and cleared afterwards. Clearing during the scan would change
    // the neighbourhoods that later pixels are tested on. All three scans leave out the one-pixel
    // frame of the picture.
    for (int x = 1; x < img.cols - 1; ++x) {
        for (int y = 1; y < img.rows - 1; ++y) {
            const cv::Point p(x, y);
            if (img.at<uchar>(p) == 0 && (thin.isForkPoint(img, p) || thin.isIsolatePoint(img, p)))
                cuts.push_back(p);
        }
    }
    for (const cv::Point &p : cuts)
        img.at<uchar>(p) = 255;

    // Open curves from their ends.
    cv::Mat visited = cv::Mat::zeros(img.size(), CV_8UC1);
    // Each trace is set to 255 before the scan goes on, so the far end of a traced curve no longer
    // reads 0 when the scan gets there and the curve is not added twice.
    for (int x = 1; x < img.cols - 1; ++x) {
        for (int y = 1; y < img.rows - 1; ++y) {
            const cv::Point p(x, y);
            if (img.at<uchar>(p) == 0 && thin.isTerminalPoint(img, p))
                takeTrace(img, thin.getThinLinePt(img, visited, p, 0), out);
        }
    }
    // What is left are loops.
    for (int x = 1; x < img.cols - 1; ++x) {
        for (int y = 1; y < img.rows - 1; ++y) {
            const cv::Point p(x, y);
            if (img.at<uchar>(p) == 0 && thin.isConnectPoint(img, p))
                takeTrace(img, thin.getCloseLine(img, p, 0), out);
        }
    }
}

cv::Mat ImageDellFun1::cutValidMatBorder(cv::Mat img, int minCount, int v)
{
    // Counting stops as soon as minCount is reached. A minCount of 0 or less lets any line qualify
    // without reading a pixel.
    auto rowQualifies = [&](int y) {
        int n = 0;
        for (int x = 0; x < img.cols && n < minCount; ++x)
            n += img.at<uchar>(y, x) == v;
        return n >= minCount;
    };
    auto colQualifies = [&](int x) {
        int n = 0;
        for (int y = 0; y < img.rows && n < minCount; ++y)
            n += img.at<uchar>(y, x) == v;
        return n >= minCount;
    };
    // The first qualifying line from each end, with a margin of 3; the picture's own edge
    // when no line qualifies.
    const int firstRow = firstWhere(0, img.rows, 1, rowQualifies);
    // Searches backwards from the last row; a negative result means that no row qualified.
    const int lastRow = firstWhere(img.rows - 1, -1, -1, rowQualifies);
    const int firstCol = firstWhere(0, img.cols, 1, colQualifies);
    const int lastCol = firstWhere(img.cols - 1, -1, -1, colQualifies);
    const int top = firstRow < 0 ? 0 : std::max(firstRow - 3, 0);
    // The end of a range is exclusive, so adding 3 keeps 2 lines after the last match. If rows 10
    // to 20 qualify in a picture of 100 rows, the range is 7 to 23 and rows 7 to 22 are kept.
    const int bottom = lastRow < 0 ? img.rows : std::min(lastRow + 3, img.rows);
    const int left = firstCol < 0 ? 0 : std::max(firstCol - 3, 0);
    const int right = lastCol < 0 ? img.cols : std::min(lastCol + 3, img.cols);
    // The returned view shares img's pixels, so writing into it changes img.
    if (bottom > top && right > left)
        return img(cv::Range(top, bottom), cv::Range(left, right));
    return cv::Mat();
}

void ImageDellFun1::copyMatRoiToOtherMat(cv::Mat src, cv::Mat dst, cv::Rect srcRoi, cv::Rect dstRoi)
{
    const cv::Rect srcFrame(0, 0, src.cols, src.rows);
    const cv::Rect dstFrame(0, 0, dst.cols, dst.rows);
    // A region that changes when intersected with its picture's frame sticks out of it. Types must
    // agree too, because copyTo would otherwise give target new pixels and leave dst as it was.
    if (srcRoi.empty() || srcRoi.size() != dstRoi.size() || (srcRoi & srcFrame) != srcRoi
        || (dstRoi & dstFrame) != dstRoi || src.type() != dst.type())
        return;
    cv::Mat target = dst(dstRoi);
    src(srcRoi).copyTo(target);
}

void ImageDellFun1::getMaxColorThrough(cv::Mat colour, cv::Mat grey)
{
    for (int x = 0; x < colour.cols; ++x) {
        for (int y = 0; y < colour.rows; ++y) {
            const cv::Vec3b c = colour.at<cv::Vec3b>(y, x);
            int m = std::max({ c[0], c[1], c[2] });
            // Near grey asks for green and red to be exactly equal and blue within 40 of them.
            // Thus (100, 90, 90) stays at 100, while (100, 90, 91) is raised to 120.
            const bool nearGrey = c[1] == c[2] && std::abs(c[0] - c[1]) <= 40;
            if (!nearGrey)
                m = static_cast<int>(m * 1.2);
            grey.at<uchar>(y, x) = static_cast<uchar>(std::min(m, 255));
        }
    }
}

cv::Mat ImageDellFun1::cutImageByCvBox(cv::Mat img, cv::RotatedRect box)
{
    float w = 0.0f;
    float h = 0.0f;
    // The angle and the upright width and height come from the same call, so w and h must not be
    // read before it.
    const float angle = RotatedBox::uprightAngle(RotatedBox::toLegacy(box), &w, &h);
    // Halves are whole numbers, so a width of 101.7 becomes 50 on each side and the cut is 100
    // wide.
    const int w2 = static_cast<int>(w) / 2;
    const int h2 = static_cast<int>(h) / 2;
    cv::Mat m;
    cv::getRotationMatrix2D(box.center, angle, 1.0).convertTo(m, CV_32F);
    cv::Mat turned;
    // The whole picture turns about the box's centre, which therefore keeps its coordinates for
    // the cut below. The result has img's size, so anything turned past its edges is lost.
    cv::warpAffine(img, turned, m, img.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
    const int top = std::max(0, static_cast<int>(box.center.y - h2));
    const int bottom = std::min(img.rows, static_cast<int>(box.center.y + h2));
    const int left = std::max(0, static_cast<int>(box.center.x - w2));
    const int right = std::min(img.cols, static_cast<int>(box.center.x + w2));
    if (bottom <= top || right <= left)
        return cv::Mat(); // the box lies outside the picture
    // This is a view of the turned copy, which it keeps alive, so writing into it leaves img
    // unchanged.
    return turned(cv::Range(top, bottom), cv::Range(left, right));
}

void ImageDellFun1::cutAndSaveImageByCvBox(cv::Mat, cv::RotatedRect, const std::string &) { }
