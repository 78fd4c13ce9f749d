// SealPattern: the earlier seal-preserving variant, with a plain front end.
#include "colour/documentfront.h"
#include "colour/regionutil.h"
#include "colour/sealpattern.h"

#include <opencv2/imgproc.hpp>

int SealPattern::detectO(cv::Mat picture, char *)
{
    if (picture.channels() < 3)
        return -1;
    if (picture.channels() == 4) {
        cv::Mat bgr;
        cv::cvtColor(picture, bgr, cv::COLOR_BGRA2BGR);
        const int code = detectO(bgr, nullptr);
        const int fromTo[] = { 0, 0, 1, 1, 2, 2 };
        // The inner call changed only the BGR copy, so its three channels are copied back into the
        // caller's pixels; alpha has no pair and stays as it was.
        cv::mixChannels(&bgr, 1, &picture, 1, fromTo, 3);
        return code;
    }

    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    const colour::DocumentFront front = colour::findPlainFront(picture);
    CvRect rect = front.rect;

    // Cloned first because mccann gets headers sharing grey's pixels.
    const cv::Mat greyCopy = grey.clone();
    // mccann may enlarge rect, and normalised covers that region, so addColor must get rect as it
    // stands after this call.
    const cv::Mat normalised = mccann(grey, grey, grey, &rect);
    const cv::Mat documentMask = colour::plainDocumentMask(front, picture.size(), 5);
    addColor(picture, greyCopy, normalised, cv::Mat(), &rect, documentMask, false);
    return 0;
}
