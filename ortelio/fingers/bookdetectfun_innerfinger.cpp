// The finger in a window just inside the book edge: coloured pixels kept where the edges
// of the window's dominant outline reach, extended to the finger tip.
#include "fingers/bookdetectfun.h"

#include "fingers/fingerwork.h"

#include <opencv2/imgproc.hpp>

namespace {

// First column from `from` stepping by `step` in which any row of edges is above 200;
// `none` when there is none.
int firstEdgeColumn(const cv::Mat &edges, int from, int step, int none)
{
    // A start outside the image returns none at once, so callers may pass the column just past an
    // outline that ends at the window's border.
    for (int x = from; x >= 0 && x < edges.cols; x += step) {
        for (int y = 0; y < edges.rows; ++y)
            if (edges.at<uchar>(y, x) > 200)
                return x;
    }
    return none;
}

// The first dilation bridges small gaps in the edge lines. The erosion uses a larger rectangle
// than that dilation, so a lone speck disappears away from the border, and the last dilation
// thickens what is left.
void closeEdges(cv::Mat edges)
{
    fingerwork::dilateRect(edges, 3, 7, 2, 4);
    fingerwork::erodeRect(edges, 5, 9, 3, 5);
    fingerwork::dilateRect(edges, 3, 7, 2, 4);
}

} // namespace

// Returns a mask of the window's size with finger pixels at 255. Skin needs only the colour test
// and a small growth; the cot colours go on through the outline steps, where leftSide tells which
// window border is the outer one.
cv::Mat BookDetectFun::getInnerFinger(cv::Mat innerImage, cv::Mat outerImage, bool cotColours,
                                      bool leftSide)
{
    cv::Mat innerFinger = cv::Mat::zeros(innerImage.size(), CV_8UC1);
    for (int y = 0; y < innerImage.rows; ++y) {
        const cv::Vec3b *c = innerImage.ptr<cv::Vec3b>(y);
        uchar *f = innerFinger.ptr<uchar>(y);
        for (int x = 0; x < innerImage.cols; ++x)
            if (cotColours ? fingerwork::isCot(c[x]) : fingerwork::isSkin(c[x]))
                f[x] = 255;
    }
    if (!cotColours) {
        fingerwork::dilateRect(innerFinger, 4, 4, 2, 2);
        return innerFinger;
    }
    fingerwork::dilateRect(innerFinger, 9, 9, 5, 5);

    cv::Mat innerEdges = imageDellFun1.getCannyMat(innerImage, 100);
    cv::Mat outerEdges = imageDellFun1.getCannyMat(outerImage, 100);
    closeEdges(innerEdges);
    closeEdges(outerEdges);

    // The largest outline that touches the window's outer side.
    const std::vector<std::vector<cv::Point>> contours = imageDellFun1.getCountour(innerEdges);
    // Candidates compete by the area of their bounding box, and a tie keeps the earlier one.
    // Touching allows a small gap: in a window 200 wide, a left outline must start at column 0 to
    // 2 and a right one must end at 197 or later.
    int chosen = -1;
    int chosenArea = 0;
    cv::Rect e;
    for (size_t i = 0; i < contours.size(); ++i) {
        const cv::Rect r = cv::boundingRect(contours[i]);
        const bool touches = leftSide ? r.x < 3 : r.x + r.width >= innerEdges.cols - 3;
        if (touches && r.area() > chosenArea) {
            chosenArea = r.area();
            chosen = static_cast<int>(i);
            e = r;
        }
    }
    // Without an outline at the outer side, the grown colour mask is returned as it is.
    if (chosen < 0)
        return innerFinger;

    // The edge image is reused as a stencil: cleared, filled with the chosen outline, widened,
    // then used to blank the colour pixels outside it.
    innerEdges.setTo(0);
    cv::drawContours(innerEdges, contours, chosen, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    // The flat ellipse widens the stencil by up to 25 columns sideways but at most 3 rows
    // vertically, so colour just past the outline's end survives while rows above and below stay
    // out.
    cv::dilate(innerEdges, innerEdges,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(50, 5), cv::Point(25, 3)),
               cv::Point(25, 3));
    innerFinger.setTo(0, innerEdges != 255);

    const std::vector<cv::Point> finger = imageDellFun1.getMaxCountourByMat(innerFinger);
    if (finger.empty())
        return innerFinger;
    const cv::Rect b = cv::boundingRect(finger);

    // The tip lies halfway to the next edge beyond the outline (text or the page's far side).
    const int tall = b.height + 12;
    // The 6 rows added above and below cancel out: b.y 100 with height 60 gives tall 72 and a
    // centre at 130, the middle of the finger.
    const float centreY = static_cast<float>(b.y - 6 + tall / 2);
    if (leftSide) {
        const int outlineEnd = e.x + e.width;
        // With no further edge f equals outlineEnd, and mid falls on the outline's end. With an
        // end at 120 and the next edge at 180, mid is 150 and the ellipse covers about columns 105
        // to 145.
        const int f = firstEdgeColumn(outerEdges, outlineEnd + 1, 1, outlineEnd);
        const int mid = outlineEnd + (f - outlineEnd) / 2;
        cv::ellipse(innerFinger,
                    cv::RotatedRect(cv::Point2f(static_cast<float>(mid - 25), centreY),
                                    cv::Size2f(40.0f, static_cast<float>(tall)), 0.0f),
                    cv::Scalar(255), cv::FILLED);
        // Fills the finger's body back from the tip. With b.x 0 and mid 150 the width is 112,
        // enough to run into the ellipse and leave one shape.
        const int width = static_cast<int>(0.75 * (mid - b.x));
        if (width > 0)
            cv::rectangle(innerFinger, cv::Rect(b.x, b.y - 6, width, tall), cv::Scalar(255),
                          cv::FILLED);
    } else {
        const int f = firstEdgeColumn(outerEdges, e.x - 1, -1, e.x);
        // Mirrored search toward the left: an outline starting at 80 with the next edge at 20
        // gives mid 50 and an ellipse centred on 75.
        const int mid = e.x - (e.x - f) / 2;
        cv::ellipse(innerFinger,
                    cv::RotatedRect(cv::Point2f(static_cast<float>(mid + 25), centreY),
                                    cv::Size2f(40.0f, static_cast<float>(tall)), 0.0f),
                    cv::Scalar(255), cv::FILLED);
        const int width = b.width + b.x - mid;
        // The rectangle may run past the window's right border or above its top row; cv::rectangle
        // clips it there.
        if (width > 0)
            cv::rectangle(innerFinger, cv::Rect(mid + 25, b.y - 6, width, tall), cv::Scalar(255),
                          cv::FILLED);
    }
    return innerFinger;
}
