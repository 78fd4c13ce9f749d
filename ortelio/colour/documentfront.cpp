#include "colour/documentfront.h"

#include "colour/blendtables.h"
#include "colour/regionutil.h"
#include "colour/runmorph.h"
#include "colour/scratch.h"
#include "colour/sealpattern.h"

#include <opencv2/imgproc.hpp>

namespace colour {

namespace {

// The picture with its longer side at 1500 pixels (bilinear); front's scale and work size.
cv::Mat workCopy(const cv::Mat &picture, DocumentFront &front, ScratchLease *scratch = nullptr)
{
    front.scale = workScale(picture.size());
    front.workSize = workSize(picture.size(), front.scale);
    cv::Mat work;
    if (scratch)
        work = scratch->take(ScratchLease::WorkColour, front.workSize, picture.type());
    cv::resize(picture, work, front.workSize, 0, 0, cv::INTER_LINEAR);
    return work;
}

} // namespace

DocumentFront findDocumentFront(SealPattern &pattern, const cv::Mat &picture, cv::Mat greyBuffer,
                                ScratchLease *scratch)
{
    DocumentFront front;
    front.grey = greyBuffer;
    cv::cvtColor(picture, front.grey, cv::COLOR_BGR2GRAY);

    const cv::Mat work = workCopy(picture, front, scratch);

    cv::Mat workGrey;
    cv::Mat mask;
    if (scratch) {
        workGrey = scratch->take(ScratchLease::WorkGrey, front.workSize, CV_8UC1);
        mask = scratch->take(ScratchLease::WorkMask, front.workSize, CV_8UC1);
    }
    cv::cvtColor(work, workGrey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(workGrey, workGrey, cv::Size(5, 5), 1.0, 1.0, cv::BORDER_REPLICATE);

    // Screen blend of each pixel with itself: the diagonal of g_FilerColor.
    cv::Mat screen(1, 256, CV_8UC1);
    for (int v = 0; v < 256; ++v)
        screen.at<uchar>(0, v) = g_FilerColor.at<uchar>(v, v);
    cv::LUT(workGrey, screen, workGrey);

    // Foreground: above the Otsu level, or at least 66 in any case. On whole numbers
    // g > otsu || g >= 66 is g > min(otsu, 65).
    const double otsu = cv::threshold(workGrey, mask, 15, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    if (otsu > 65)
        cv::threshold(workGrey, mask, 65, 255, cv::THRESH_BINARY);

    // Closing with an ellipse anchored one pixel right of and below its centre.
    const cv::Mat ellipse = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9));
    morphByRuns(mask, mask, ellipse, cv::Point(5, 5), true);
    morphByRuns(mask, mask, ellipse, cv::Point(5, 5), false);

    CvRect workRect = cvRect(0, 0, 0, 0);
    front.box = pattern.counterDetect(mask, &workRect, &front.notRectangular);
    front.rect = toFullSize(workRect, front.scale);

    const float coverage = (front.box.size.height * front.box.size.width) /
                           static_cast<float>(front.workSize.width * front.workSize.height);
    if (static_cast<double>(coverage) >= 0.97)
        mask.setTo(255);
    front.mask = mask;
    return front;
}

DocumentFront findPlainFront(const cv::Mat &picture)
{
    DocumentFront front;
    const cv::Mat work = workCopy(picture, front);
    cv::Mat mask;
    cv::cvtColor(work, mask, cv::COLOR_BGR2GRAY);
    cv::threshold(mask, mask, 15, 255, cv::THRESH_BINARY);

    CvRect workRect = cvRect(0, 0, 0, 0);
    const cv::Mat maskCopy = mask.clone();
    front.box = largestRegion(mask, &workRect, &front.notRectangular);
    front.notRectangular = front.notRectangular && staysWholeWithoutRed(work, maskCopy, front.box);
    front.rect = toFullSize(workRect, front.scale);
    front.mask = mask;
    return front;
}

cv::Mat plainDocumentMask(const DocumentFront &front, const cv::Size &size, int squareSide)
{
    if (!front.notRectangular)
        return cv::Mat(size, CV_8UC1, cv::Scalar(255));
    const cv::Mat square =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(squareSide, squareSide));
    cv::Mat eroded;
    cv::erode(front.mask, eroded, square, cv::Point(3, 3), 1, cv::BORDER_REPLICATE);
    cv::Mat documentMask;
    cv::resize(eroded, documentMask, size, 0, 0, cv::INTER_LINEAR);
    return documentMask;
}

} // namespace colour
