#include "core/imagedellfun1.h"

#include <opencv2/imgproc.hpp>

namespace {

cv::Mat rectElement(int w, int h)
{
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(w, h), cv::Point(w / 2, h / 2));
}

} // namespace

void ImageDellFun1::erodeOperal(cv::Mat img, int w, int h)
{
    cv::dilate(img, img, rectElement(w, h), cv::Point(w / 2, h / 2), 1, cv::BORDER_REPLICATE);
}
