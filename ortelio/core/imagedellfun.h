// Stateless toolbox of small image operations.
//
// Pictures are cv::Mat passed by value: the header is copied and the pixels are shared, so
// an operation that writes into a parameter's pixels changes the caller's picture. Each
// operation says which parameters it writes. Unless stated, pictures are 8-bit, one channel.
// No arguments are checked: a wrong kind of picture raises cv::Exception.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

class ImageDellFun
{
public:
    ImageDellFun() = default;
    ~ImageDellFun() = default;

    // Appends one count per row, top to bottom: pixels equal to v.
    void verticalProject(cv::Mat img, std::vector<int> *out, int v);
    // Appends one count per column, left to right: pixels equal to v.
    void horizonProject(cv::Mat img, std::vector<int> *out, int v);
    // When blur > 0 smooths src in place (Gaussian blur x blur, edges replicated); then
    // writes into dst (8-bit, src's size) 255 where src <= local block mean - c, else 0.
    void localBinary(cv::Mat src, cv::Mat dst, int blur, int block, int c);
    // New picture of trunc(cols * s) x trunc(rows * s), bilinear.
    cv::Mat imageResize(cv::Mat src, double s);
    // Diagnostic view; the library opens no windows, so this does nothing.
    void matScaleShow(cv::Mat src, double s, const char *name);
    // Canny edges, thresholds t and 3t, aperture 3: a new 8-bit picture of src's size.
    cv::Mat getCannyMat(cv::Mat src, int t);
    // In place: > t becomes 255, the rest 0.
    void getGlobleBinaryMat(cv::Mat src, int t);
    // Allocates an 8-bit picture shaped like src; pixels not set, other not read.
    cv::Mat avrDistanceWeightInterPolation(cv::Mat src, cv::Mat other);
    // Warps src into dst (dst keeps its size; a view writes into its parent) with the
    // perspective transform from[i] -> to[i]; bilinear; outside pixels become fill, red
    // (0, 0, 255) unless the caller asks otherwise.
    void imagePrespectiveTransform(cv::Mat src, cv::Mat dst, const cv::Point2f *from,
                                   const cv::Point2f *to,
                                   const cv::Scalar &fill = cv::Scalar(0, 0, 255, 0));
    // Horizontal first derivative (rising edges only, 8-bit saturation) of src, optionally
    // Gaussian-smoothed first (src unchanged), written into dst (8-bit, src's size).
    void getSobelMat(cv::Mat src, cv::Mat dst, int ksize, int blur);
    // lut[0..255]: parabola through (0, 0), (x0, y0), (255, 255), clamped; 0 < x0 < 255.
    void colorTransArr(int *lut, int x0, int y0);
    // New BGR picture: target * (colour / base)^0.7 per channel; 0 where base is 0.
    cv::Mat addColor(cv::Mat colour, cv::Mat base, cv::Mat target);
    // ID-card tones: the picture under even light (a lamp's gradient taken out), then a new
    // BGR picture with one tone curve from the card's mean grey; the evened picture (or the
    // picture itself) when no card outline is found (ortelio/colour/idcard.cpp).
    cv::Mat enhanceBackGround(cv::Mat picture);
    // The tone curve for a mean grey level, applied to every byte in place.
    void imageEnhance_HP(cv::Mat picture, int level);
};
