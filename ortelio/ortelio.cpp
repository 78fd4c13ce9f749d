#include "ortelio.h"

#include "colour/imagepattern.h"
#include "colour/sealpattern.h"
#include "core/imagedellfun.h"

#include <opencv2/imgproc.hpp>

namespace {
int gMachineType = 0; // read by bookSpreadWithLaser
} // namespace

const char *getVesion()
{
    return "20251030";
}

int setMachineType(int machineType)
{
    gMachineType = machineType;
    return 0;
}

// The workers behind the following exports are added as the library grows; until then
// each export checks its arguments and reports that it produced nothing.

int bookSpreadNoLaser(cv::Mat src, cv::Mat &, cv::Mat &, cv::Mat &, int, int *, int, int, int)
{
    return src.empty() ? -1 : -2;
}

int bookSpreadWithLaser(cv::Mat photo, cv::Mat noLaserFrame, cv::Mat laserFrame, cv::Mat &,
                        cv::Mat &, cv::Mat &, int, int *, int, int, int)
{
    if (photo.empty() || noLaserFrame.empty() || laserFrame.empty())
        return -1;
    return -3;
}

cv::Mat inpainBorder(cv::Mat)
{
    return cv::Mat();
}

// Built at load, destroyed at unload; no export uses it.
ImagePattern gImagePattern;

cv::Mat imagePattern_BlackWhite(cv::Mat src)
{
    try {
        if (src.empty())
            return cv::Mat();
        if (src.channels() == 4)
            cv::cvtColor(src, src, cv::COLOR_BGRA2BGR); // own buffer; the caller's stays
        char name[] = "";
        SealPattern pattern;
        return pattern.detectN_WhiteBlack(src, name);
    } catch (const cv::Exception &) {
        return cv::Mat();
    } catch (...) {
        return cv::Mat();
    }
}

// The result is also written into src's pixels (the first three channels of BGRA).
cv::Mat imagePattern_Seal(cv::Mat src)
{
    try {
        if (src.empty())
            return cv::Mat();
        char name[] = "";
        SealPattern pattern;
        return pattern.detectN(src, name);
    } catch (const cv::Exception &) {
        return cv::Mat();
    } catch (...) {
        return cv::Mat();
    }
}

cv::Mat imagePattern_IDcardBG(cv::Mat src)
{
    try {
        if (src.empty())
            return cv::Mat();
        if (src.channels() == 4)
            cv::cvtColor(src, src, cv::COLOR_BGRA2BGR); // own buffer; the caller's stays
        ImageDellFun fun;
        return fun.enhanceBackGround(src);
    } catch (const cv::Exception &) {
        return cv::Mat();
    } catch (...) {
        return cv::Mat();
    }
}

int findDOCBorder(cv::Mat src, float *, float *, float *, float *, float *, float *, float *,
                  float *, float *)
{
    return src.empty() ? -1 : 0;
}

int findDOCMultiBorder(cv::Mat src, int *count, float *, float *, float *, float *, float *,
                       float *, float *, float *, float *)
{
    if (src.empty())
        return -1;
    if (count)
        *count = 0;
    return 0;
}

int tuvo_RL_blackBorderR(cv::Mat &img)
{
    return img.empty() ? -1 : 0;
}

int CorrectQuadAuto(cv::Mat src, cv::Mat &)
{
    return src.empty() ? -1 : -2;
}

int CorrectQuad(cv::Mat src, cv::Mat &, cv::Point *)
{
    return src.empty() ? -1 : -2;
}

int findQuad(cv::Mat src, cv::Point *quad)
{
    if (!quad)
        return -6;
    return src.empty() ? -2 : -3;
}
