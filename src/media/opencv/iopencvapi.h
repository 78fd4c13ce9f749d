#pragma once

#include <QImage>
#include <QString>

#include <opencv2/core.hpp>

// Conversions between QImage and cv::Mat, and the application's small picture filters.
// Static functions only, no state: safe from any thread on different pictures.
//
// Matrices hold blue, green, red (alpha fourth); QImage pictures hold red, green, blue.
//
// QImage -> cv::Mat:
//   Grayscale8, Indexed8 with an identity grey table  -> CV_8UC1 over the picture's bytes
//   RGB32, ARGB32, ARGB32_Premultiplied                -> CV_8UC4 over the picture's bytes
//   BGR888                                             -> CV_8UC3 over the picture's bytes
//   RGB888                                             -> CV_8UC3, own buffer (channels swapped)
//   other formats are converted first: grey pictures (Grayscale16, Mono or Indexed8 with
//   grey colours) to CV_8UC1, pictures with alpha to CV_8UC4, the rest to CV_8UC3.
// A matrix "over the picture's bytes" keeps a shallow copy of the picture alive, so it stays
// valid when the caller's picture goes away; writing into it writes into the shared pixels
// (clone before writing if the picture is still in use elsewhere).
//
// cv::Mat -> QImage:
//   CV_8UC4 -> RGB32 over the matrix's bytes (keeps the matrix buffer alive; read-only:
//              the first write to the picture makes it copy its pixels)
//   CV_8UC3 -> RGB888, own buffer (channels swapped)
//   CV_8UC1 -> Indexed8 with a grey colour table, own buffer
//   other   -> null QImage and "ERROR: Mat could not be converted to QImage."
class IOpencvApi
{
public:
    IOpencvApi() = delete;

    static QImage cvMat2Image(cv::Mat mat);
    static cv::Mat cvImage2Mat(QImage image);

    // Filters. An empty matrix gives an empty result.
    // Grey with the luminance weights of blue-first matrices; one channel out.
    static cv::Mat cvGrayscaleImage(cv::Mat mat);
    // value * (1 + 0.1 a) + 10 b, saturated; same type.
    static cv::Mat cvAlphaBetaImage(cv::Mat mat, int a, int b);
    // s >= 1 sharpens (3x3, centre 4.8 + 0.1 s), s < 0 blurs horizontally
    // (width trunc(|s| * 1.5)), s == 0 returns mat itself.
    static cv::Mat cvSharpenImage(cv::Mat mat, int s);
    // Hue by 18 h degrees, saturation by 10 s and lightness by 10 l percent; same size and type.
    static cv::Mat cvHSLImage(cv::Mat mat, int h, int s, int l);

    // Grey thresholded at 145: one channel of 0 and 255. mat is not modified.
    static cv::Mat cvBlackWhiteImage(cv::Mat &mat);
    // Grey, then the fixed sharpening kernel (centre 5).
    static cv::Mat cvSharpenImage(cv::Mat mat);
    // Dark line drawing on white, one channel.
    static cv::Mat cvSketchImage(cv::Mat mat);
    // Embossed grey picture of a three-channel matrix; one channel.
    static cv::Mat cvEmbossImage(cv::Mat mat);
    // Draws the outline of the largest shape in red (thickness 4) onto mat itself and
    // returns mat. The second form does the same and writes nothing to its pointers.
    static cv::Mat cvAutoEdge(cv::Mat mat);
    static cv::Mat cvAutoEdge(cv::Mat mat, float *angle, float *x1, float *y1, float *x2, float *y2,
                              float *x3, float *y3, float *x4, float *y4);
    static cv::Mat cvBitwise_not(cv::Mat mat);
    // 90 a quarter turn clockwise, 270 counter-clockwise, 180 a half turn; else unchanged.
    static cv::Mat cvMatRotate(cv::Mat mat, int const &angle);
    // No window system here: does nothing; returns true.
    static bool cvShowImage(QString const &path);
    // YV12 (width x height, height + height / 2 rows) into the caller's BGR buffer
    // (width x height x 3). False for null buffers, sizes below 1 or odd sizes.
    static bool cvYuv2Rgb(unsigned char *yuv, unsigned char *bgr, int width, int height);
    // I420 from three planes into a new BGR matrix; empty for bad arguments.
    static cv::Mat cvYuv2Rgb(unsigned char *y, unsigned char *u, unsigned char *v, int width,
                             int height);
};
