// SealPattern: finding the document region on the work copy.
#include "colour/regionutil.h"
#include "colour/sealpattern.h"
#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

CvBox2D SealPattern::counterDetect(cv::Mat foreground, CvRect *rect, bool *notRectangular)
{
    const colour::Contours contours = colour::listContours(foreground);
    const int best = colour::largestByBoundingArea(contours);
    if (best < 0)
        return colour::zeroBox();

    const cv::Rect bounds = cv::boundingRect(contours[best]);
    *rect = cvRect(bounds.x, bounds.y, bounds.width, bounds.height);

    foreground.setTo(0);
    cv::drawContours(foreground, contours, best, cv::Scalar(255), cv::FILLED, cv::LINE_8);

    const CvBox2D box = cvBox2D(RotatedBox::minAreaRect(contours[best]));
    const int count = cv::countNonZero(foreground);
    const float area = box.size.height * box.size.width;
    const float ratio = static_cast<float>(count / static_cast<double>(area));
    *notRectangular = 0.99999 > ratio; // false for NaN
    return box;
}

bool SealPattern::isClearOutRegion(cv::Mat colour, cv::Mat mask, CvBox2D box)
{
    cv::Mat m = mask.clone();
    for (int r = 0; r < m.rows; ++r) {
        const cv::Vec3b *c = colour.ptr<cv::Vec3b>(r);
        uchar *mr = m.ptr<uchar>(r);
        for (int x = 0; x < m.cols; ++x) {
            const int b = c[x][0], g = c[x][1], red = c[x][2];
            if (red - b >= 16 && red - g >= 16 && mr[x] != 0)
                mr[x] = 0;
        }
    }
    const colour::Contours contours = colour::listContours(m);
    const int best = colour::largestByBoundingArea(contours);
    float w2 = 0.0f, h2 = 0.0f;
    if (best >= 0) {
        const cv::RotatedRect inner = RotatedBox::minAreaRect(contours[best]);
        w2 = inner.size.width;
        h2 = inner.size.height;
    }
    const float ratio = (h2 * w2) / (box.size.height * box.size.width);
    return ratio > 0.93; // false for NaN
}

cv::Mat SealPattern::clearRectOutPiex(cv::Mat picture, cv::Mat, cv::Mat, CvBox2D box,
                                      float scale, cv::Mat)
{
    cv::Mat result = cv::Mat::zeros(picture.rows, picture.cols, CV_8UC1);
    const cv::RotatedRect full(cv::Point2f(box.center.x / scale, box.center.y / scale),
                               cv::Size2f(box.size.width / scale, box.size.height / scale),
                               box.angle);
    cv::Point2f corners[4];
    full.points(corners);
    cv::Point quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = cv::Point(cvRound(corners[i].x), cvRound(corners[i].y));
    const cv::Point *polys[1] = {quad};
    const int counts[1] = {4};
    cv::fillPoly(result, polys, counts, 1, cv::Scalar(255), cv::LINE_8, 0);
    return result;
}
