/*
 * Wraps the Ortelio image functions so that callers get result codes or empty pictures instead of
 * exceptions. Calls into the library go through checked, which logs an exception and returns the
 * failure value chosen by the wrapper. The book functions and setDeviceType also hold one shared
 * mutex for the length of the call. Wrappers that fill output pictures release them on entry and
 * again on failure, and turn a success code without a picture into an error.
 */
#include "ialgorithmapi.h"

#include "app/ilogcategories.h"

#include "ortelio/ortelio.h"

#include <exception>
#include <mutex>

namespace {

// Ortelio's book workers and machine type live between calls: one call at a time.
std::mutex &bookMutex()
{
    // Created on first use, and C++ makes that initialisation thread-safe.
    static std::mutex mutex;
    return mutex;
}

// e is null when the thrown object wasn't a std::exception. simplified() folds line breaks, so a
// message stays on one log line.
void logFailure(const char *call, const std::exception *e)
{
    qCCritical(lcBridge).nospace().noquote()
        << call << " failed: "
        << (e ? QString::fromUtf8(e->what()).simplified() : QStringLiteral("unknown exception"));
}

// Runs a library call; an exception is logged and becomes failure.
template<typename R, typename F> R checked(const char *call, R failure, F &&f)
{
    try {
        return f();
    } catch (const std::exception &e) {
        logFailure(call, &e);
    } catch (...) {
        logFailure(call, nullptr);
    }
    // Reached only after one of the handlers above.
    return failure;
}

void releaseAll(cv::Mat &a, cv::Mat &b, cv::Mat &c)
{
    a.release();
    b.release();
    c.release();
}

} // namespace

const char *IAlgorithmApi::getVersion()
{
    // The cast makes the result type const char *; a bare nullptr would deduce a type that can't
    // hold the text. A null result becomes the empty string.
    const char *version
        = checked("getVesion", static_cast<const char *>(nullptr), [] { return getVesion(); });
    return version ? version : "";
}

void IAlgorithmApi::setDeviceType(int deviceType)
{
    // Taken so that the machine type can't change in the middle of a book call.
    std::lock_guard<std::mutex> lock(bookMutex());
    checked("setMachineType", 0, [&] { return setMachineType(deviceType); });
}

int IAlgorithmApi::cvBookSpreadNoLaser(cv::Mat src, cv::Mat &outWhole, cv::Mat &outLeft,
                                       cv::Mat &outRight, int splitPages, int *pageInfo,
                                       int cutMode, int blankCheck, int isCot)
{
    // The inputs are passed by value and hold their own references, so this can't empty src even
    // if the caller used the same Mat for an output.
    releaseAll(outWhole, outLeft, outRight);
    int localInfo[2] = { 0, 0 };
    // The library gets a valid array of two ints even when the caller doesn't want the page info.
    int *info = pageInfo ? pageInfo : localInfo;
    std::lock_guard<std::mutex> lock(bookMutex());
    int rc = checked("bookSpreadNoLaser", -2, [&] {
        return bookSpreadNoLaser(src, outWhole, outLeft, outRight, splitPages, info, cutMode,
                                 blankCheck, isCot);
    });
    // One filled output is enough to keep 0; only when all three are empty does success become -2.
    if (rc == 0 && outWhole.empty() && outLeft.empty() && outRight.empty())
        rc = -2;
    // Drops partly filled outputs, so a caller never finds pictures beside an error code.
    if (rc != 0)
        releaseAll(outWhole, outLeft, outRight);
    return rc;
}

int IAlgorithmApi::cvBookSpreadWithLaser(cv::Mat photo, cv::Mat noLaserFrame, cv::Mat laserFrame,
                                         cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                                         int splitPages, int *pageInfo, int cutMode, int blankCheck,
                                         int isCot)
{
    releaseAll(outWhole, outLeft, outRight);
    int localInfo[2] = { 0, 0 };
    int *info = pageInfo ? pageInfo : localInfo;
    // Also used when the library throws: -2 if separate pages were asked for, -3 if one whole
    // picture was.
    const int noOutput = splitPages ? -2 : -3;
    std::lock_guard<std::mutex> lock(bookMutex());
    int rc = checked("bookSpreadWithLaser", noOutput, [&] {
        return bookSpreadWithLaser(photo, noLaserFrame, laserFrame, outWhole, outLeft, outRight,
                                   splitPages, info, cutMode, blankCheck, isCot);
    });
    // 0: pages through the laser lines, 1: from the photo alone.
    if (rc == 0 || rc == 1) {
        // Split mode needs both pages. If the library returns 1 with only the left page filled,
        // the result is -2 and all three outputs are released.
        const bool missing = splitPages ? (outLeft.empty() || outRight.empty()) : outWhole.empty();
        if (missing)
            rc = noOutput;
    } else if (rc > 1) {
        // Codes above 1 have no meaning for callers and count as no output; negative codes pass
        // through unchanged.
        rc = noOutput;
    }
    if (rc < 0)
        releaseAll(outWhole, outLeft, outRight);
    return rc;
}

cv::Mat IAlgorithmApi::cvImagePattern_BlackWhite(cv::Mat src)
{
    // An exception gives an empty Mat, so callers test the result with empty(). The next three
    // wrappers do the same.
    return checked("imagePattern_BlackWhite", cv::Mat(),
                   [&] { return imagePattern_BlackWhite(src); });
}

cv::Mat IAlgorithmApi::cvImagePattern_Seal(cv::Mat src)
{
    return checked("imagePattern_Seal", cv::Mat(), [&] { return imagePattern_Seal(src); });
}

cv::Mat IAlgorithmApi::cvImagePattern_IDcardBG(cv::Mat src)
{
    return checked("imagePattern_IDcardBG", cv::Mat(), [&] { return imagePattern_IDcardBG(src); });
}

cv::Mat IAlgorithmApi::cvInpainBorder(cv::Mat src)
{
    return checked("inpainBorder", cv::Mat(), [&] { return inpainBorder(src); });
}

int IAlgorithmApi::cvFindDOCBorder(cv::Mat src, float *angle, float *x1, float *y1, float *x2,
                                   float *y2, float *x3, float *y3, float *x4, float *y4)
{
    // The corner and angle pointers are all required; the library isn't called if one is null.
    if (!angle || !x1 || !y1 || !x2 || !y2 || !x3 || !y3 || !x4 || !y4)
        return -1;
    if (src.empty())
        return -1;
    return checked("findDOCBorder", -1,
                   [&] { return findDOCBorder(src, angle, x1, y1, x2, y2, x3, y3, x4, y4); });
}

int IAlgorithmApi::cvFindDOCMultiBorder(cv::Mat src, int *count, float *angles, float *x1s,
                                        float *y1s, float *x2s, float *y2s, float *x3s, float *y3s,
                                        float *x4s, float *y4s)
{
    if (!count)
        return -1;
    *count = 0;
    // Checked after count is cleared, so a caller that loops up to count does nothing after these
    // early errors.
    if (!angles || !x1s || !y1s || !x2s || !y2s || !x3s || !y3s || !x4s || !y4s || src.empty())
        return -1;
    const int rc = checked("findDOCMultiBorder", -1, [&] {
        return findDOCMultiBorder(src, count, angles, x1s, y1s, x2s, y2s, x3s, y3s, x4s, y4s);
    });
    // A code of 0 with 12 documents is cut to 10, while a negative code with 3 gives a count of 0.
    // The code itself is returned unchanged.
    if (rc != 0 || *count < 0)
        *count = 0;
    else if (*count > 10) // the arrays hold ten entries
        *count = 10;
    return rc;
}

int IAlgorithmApi::cvFindQuad(cv::Mat src, cv::Point *quad)
{
    // Passes the library's own code through; -3 also stands for an exception.
    return checked("findQuad", -3, [&] { return findQuad(src, quad); });
}

int IAlgorithmApi::cvCorrectQuad(cv::Mat src, cv::Mat &dst, cv::Point *quad)
{
    qCDebug(lcBridge) << "cvCorrectQuad--1";
    dst.release();
    // Stays -3 when quad is null, as the library isn't called then.
    int rc = -3;
    if (quad) {
        rc = checked("CorrectQuad", -2, [&] { return CorrectQuad(src, dst, quad); });
        // Success without a picture is reported as -2, the same code as an exception.
        if (rc == 0 && dst.empty())
            rc = -2;
    }
    if (rc != 0)
        dst.release();
    qCDebug(lcBridge) << "cvCorrectQuad--2" << rc;
    return rc;
}

int IAlgorithmApi::cvCorrectQuadAuto(cv::Mat src, cv::Mat &dst)
{
    qCDebug(lcBridge) << "cvCorrectQuadAuto--1";
    dst.release();
    int rc = checked("CorrectQuadAuto", -2, [&] { return CorrectQuadAuto(src, dst); });
    // Callers can rely on 0 meaning that dst holds a picture.
    if (rc == 0 && dst.empty())
        rc = -2;
    if (rc != 0)
        dst.release();
    qCDebug(lcBridge) << "cvCorrectQuadAuto--2" << rc;
    return rc;
}

cv::Mat IAlgorithmApi::cvAncientBookinpain(cv::Mat src)
{
    // The returned Mat shares its pixels with the argument, so drawing into one changes the other;
    // clone it first if both are needed.
    return src;
}

cv::Mat IAlgorithmApi::cvBillHoleFill(cv::Mat src)
{
    return src;
}

void IAlgorithmApi::cvTakephotoFinish(int) { }

void IAlgorithmApi::usbInit() { }

// Returns a constant and ignores its argument, like the two control functions below.
int IAlgorithmApi::usbLineControl(int)
{
    return 0;
}

int IAlgorithmApi::usbBridgeControl(int)
{
    return 0;
}

int IAlgorithmApi::usbCrosslineControl(int)
{
    return 0;
}

int IAlgorithmApi::usbGetPagesizeStatus()
{
    return -1;
}
