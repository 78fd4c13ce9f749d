// SealPattern: the earlier seal-preserving variant, with a plain front end.
#include "colour/regionutil.h"
#include "colour/sealpattern.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

int SealPattern::detectO(cv::Mat picture, char *path)
{
    if (picture.channels() < 3)
        return -1;
    if (picture.channels() == 4) {
        cv::Mat bgr;
        cv::cvtColor(picture, bgr, cv::COLOR_BGRA2BGR);
        const int code = detectO(bgr, path);
        const int fromTo[] = {0, 0, 1, 1, 2, 2};
        cv::mixChannels(&bgr, 1, &picture, 1, fromTo, 3);
        return code;
    }

    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    const float scale = colour::workScale(picture.size());
    cv::Mat work;
    cv::resize(picture, work, colour::workSize(picture.size(), scale), 0, 0, cv::INTER_LINEAR);

    cv::Mat mask;
    cv::cvtColor(work, mask, cv::COLOR_BGR2GRAY);
    cv::threshold(mask, mask, 15, 255, cv::THRESH_BINARY);

    CvRect rect = cvRect(0, 0, 0, 0);
    bool notRectangular = false;
    const cv::Mat maskCopy = mask.clone();
    const CvBox2D box = counterDetect(mask, &rect, &notRectangular);
    notRectangular = notRectangular && isClearOutRegion(work, maskCopy, box);
    rect = colour::toFullSize(rect, scale);

    const cv::Mat greyCopy = grey.clone();
    const cv::Mat normalised = mccann(grey, grey, grey, &rect);

    cv::Mat documentMask;
    if (notRectangular) {
        const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
        cv::erode(mask, mask, square, cv::Point(3, 3), 1, cv::BORDER_REPLICATE);
        cv::resize(mask, documentMask, picture.size(), 0, 0, cv::INTER_LINEAR);
    } else {
        documentMask = cv::Mat(picture.size(), CV_8UC1, cv::Scalar(255));
    }
    addColor(picture, greyCopy, normalised, cv::Mat(), &rect, documentMask, false);

    if (path && *path) {
        // The caller asked for the file: a file that was not written is an error.
        try {
            if (!cv::imwrite(path, picture, std::vector<int>{cv::IMWRITE_JPEG_QUALITY, 100}))
                return -2;
        } catch (const cv::Exception &) {
            return -2;
        }
    }
    return 0;
}
