/*
 * Turns a picture file into the preview image of a colour mode or a colour balance. Both previews
 * start at readColour, which decodes a file only after it has passed the check. Failure travels on
 * as an empty Mat, which the later steps hand through, and ends as a null QImage. The mode preview
 * works on the full-size picture, the balance preview on one already shrunk. Nothing is kept
 * between calls.
 */
#include "opencv/ipreviewops.h"

#include "algorithm/ialgorithmapi.h"
#include "opencv/imageopslog.h"
#include "opencv/iopencvapi.h"
#include "opencv/ipicturefile.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace IPreviewOps {

cv::Mat readColour(const QString &path)
{
    if (path.isEmpty())
        return cv::Mat();
    const IPictureFile::Problem problem = IPictureFile::check(path);
    if (problem != IPictureFile::Problem::None) {
        qCWarning(lcImageOps) << "picture refused for the preview:" << path
                              << IPictureFile::reason(problem);
        return cv::Mat();
    }
    QString why;
    const cv::Mat picture = IPictureFile::decode(path, cv::IMREAD_COLOR, &why);
    if (picture.empty() && !why.isEmpty())
        qCWarning(lcImageOps).noquote() << "cannot read" << path << why;
    return picture;
}

cv::Mat filterPicture(int mode, const cv::Mat &picture)
{
    if (picture.empty())
        return cv::Mat();
    // Alpha is kept as it is: the colour takes the mode, grey results as BGR beside it.
    if (picture.channels() == 4 && mode >= 1 && mode <= 4) {
        cv::Mat colour;
        cv::cvtColor(picture, colour, cv::COLOR_BGRA2BGR);
        // The second call gets three channels, so it goes straight to the switch.
        colour = filterPicture(mode, colour);
        // One grey plane merged with alpha would give two channels; three and alpha give the four
        // of BGRA.
        if (colour.channels() == 1)
            cv::cvtColor(colour, colour, cv::COLOR_GRAY2BGR);
        cv::Mat alpha, out;
        cv::extractChannel(picture, alpha, 3);
        cv::Mat parts[] = { colour, alpha };
        cv::merge(parts, 2, out);
        return out;
    }
    if (picture.channels() == 1 && mode >= 1 && mode <= 4) {
        cv::Mat colour;
        cv::cvtColor(picture, colour, cv::COLOR_GRAY2BGR);
        return filterPicture(mode, colour);
    }
    switch (mode) {
    case 1:
        return IAlgorithmApi::cvImagePattern_BlackWhite(picture);
    case 2:
        return IOpencvApi::cvGrayscaleImage(picture);
    case 3:
        return IAlgorithmApi::cvImagePattern_Seal(picture);
    case 4:
        return IAlgorithmApi::cvImagePattern_IDcardBG(picture);
    default:
        // Mode 0 ends here too; the returned Mat shares its pixels with the argument.
        return picture;
    }
}

cv::Mat balancePicture(const QList<int> &values, cv::Mat picture)
{
    if (picture.empty())
        return picture;
    // A grey picture stays one channel, and alpha is kept as it is: the colour is balanced.
    if (picture.channels() == 1 || picture.channels() == 4) {
        cv::Mat colour;
        cv::cvtColor(picture, colour,
                     picture.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
        // Runs this function once more on three channels, which skips this branch and reaches the
        // adjustments.
        colour = balancePicture(values, colour);
        cv::Mat out;
        if (picture.channels() == 1) {
            cv::cvtColor(colour, out, cv::COLOR_BGR2GRAY);
        } else {
            cv::Mat alpha;
            cv::extractChannel(picture, alpha, 3);
            cv::Mat parts[] = { colour, alpha };
            cv::merge(parts, 2, out);
        }
        return out;
    }
    // A list shorter than five counts as zeros from its end on: [3] means exposure 3 and nothing
    // else.
    const auto value = [&values](int i) { return i < values.size() ? values.at(i) : 0; };
    const int exposure = value(0), hue = value(1), saturation = value(2), contrast = value(3),
              sharpness = value(4);
    // Each step works on the result of the one before, so their order matters. A step whose values
    // are all 0 is skipped. Contrast is passed before exposure, the reverse of the list.
    if (exposure != 0 || contrast != 0)
        picture = IOpencvApi::cvAlphaBetaImage(picture, contrast, exposure);
    if (sharpness != 0)
        picture = IOpencvApi::cvSharpenImage(picture, sharpness);
    if (hue != 0 || saturation != 0)
        picture = IOpencvApi::cvHSLImage(picture, hue, saturation, 0);
    return picture;
}

cv::Mat fitInto(const cv::Mat &picture, const QSize &target)
{
    // Areas are compared, in 64 bits so that the products can't overflow an int.
    if (picture.empty() || target.isEmpty()
        || qint64(target.width()) * target.height() >= qint64(picture.cols) * picture.rows)
        return picture;
    // 4000 x 3000 into 800 x 800 gives 800 x 600.
    const QSize fitted = QSize(picture.cols, picture.rows).scaled(target, Qt::KeepAspectRatio);
    // A very thin picture can lose a side to rounding, which cv::resize would not take: 5000 x 1
    // into 50 x 50 gives 50 x 0.
    if (fitted.isEmpty())
        return cv::Mat();
    cv::Mat out;
    cv::resize(picture, out, cv::Size(fitted.width(), fitted.height()), 0, 0, cv::INTER_LINEAR);
    return out;
}

QImage filterPreview(int mode, const QString &path)
{
    // Tested before the file is read, so a wrong mode costs no decoding.
    if (mode < 0 || mode > 4)
        return QImage();
    const cv::Mat result = filterPicture(mode, readColour(path));
    return result.empty() ? QImage() : IOpencvApi::cvMat2Image(result);
}

QImage balancePreview(const QList<int> &values, const QString &path, const QSize &target)
{
    // Shrinking first means the adjustments run over fewer pixels.
    const cv::Mat result = balancePicture(values, fitInto(readColour(path), target));
    return result.empty() ? QImage() : IOpencvApi::cvMat2Image(result);
}

} // namespace IPreviewOps
