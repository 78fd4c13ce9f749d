#pragma once

// Capture frames for the capture-processing tests: the drawn document scene passed through
// JPEG, as a camera delivers it, and a signal waiter.

#include "pipelinetest.h"

#include <opencv2/imgcodecs.hpp>

namespace pipelinetest {

// The size of the capture tests' frames.
constexpr int W = 480, H = 360;

// A scene (BGR) as a camera delivers it: JPEG-compressed, in RGB888.
inline QImage throughJpeg(const cv::Mat &scene)
{
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", scene, jpeg, { cv::IMWRITE_JPEG_QUALITY, 85 });
    return IOpencvApi::cvMat2Image(cv::imdecode(jpeg, cv::IMREAD_COLOR))
        .convertToFormat(QImage::Format_RGB888);
}

// A printed page in perspective on a textured desk, shaded, noisy and JPEG-compressed.
inline QImage cameraFrame(int width, int height, bool darkDesk, unsigned seed)
{
    return throughJpeg(IOpencvApi::cvImage2Mat(documentScene(width, height, darkDesk, seed)));
}

// The page corners of documentScene, in the order of AutoEdgeData (corner 3 opposite 0).
inline AutoEdgeData pageBorder(int width, int height, double scale = 1.0)
{
    AutoEdgeData border;
    border.angle = 0;
    border.points
        = { QPointF(width / 6, height / 8) / scale, QPointF(width * 5 / 6, height / 10) / scale,
            QPointF(width / 8, height * 9 / 10) / scale,
            QPointF(width * 7 / 8, height * 7 / 8) / scale };
    return border;
}

inline cv::Mat readBack(const QString &path)
{
    return cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
}

// Mean of the grey picture inside rect.
inline double meanIn(const cv::Mat &mat, const cv::Rect &rect)
{
    cv::Mat grey = mat;
    if (mat.channels() == 3)
        cv::cvtColor(mat, grey, cv::COLOR_BGR2GRAY);
    return cv::mean(grey(rect & cv::Rect(0, 0, mat.cols, mat.rows)))[0];
}

} // namespace pipelinetest
