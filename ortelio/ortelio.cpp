#include "ortelio/ortelio.h"

#include "book/roughdetect.h"
#include "colour/imagepattern.h"
#include "colour/sealpattern.h"
#include "core/door.h"
#include "core/freshpicture.h"
#include "core/imagedellfun.h"
#include "document/borderdetectfun.h"
#include "document/correctfun.h"
#include "laser/redlinedell.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

// Library-wide state, kept between calls. The book workers (the no-laser worker
// gRoughDetect and the laser worker redLineDell, which loads the calibration of machine
// type 0 when built) join here with the book paths; both book exports serialise on
// laserPathMutex().
namespace {
int gMachineType = 0; // read by bookSpreadWithLaser
// The no-laser worker's own copy of the photo, reused while photos keep their size.
cv::Mat gBookPhoto;

// Result when OpenCV rejects a picture or an operation fails inside an export.
constexpr int kNoOutput = -2;
// bookSpreadWithLaser's pages made from the photo alone.
constexpr int kFromPhotoAlone = 1;
// Two book results whose pages' bends (rows, by halves) differ by no more than this are
// equally straight.
constexpr double kAlikeBend = 0.3;
// Photos of more pixels than this: the photo alone's pages are not held through the laser
// run (at 100 MP they are 220 MB), but made again when they are given.
constexpr double kHeldPhotoPixels = 24e6;
// Laser pages with less than this share of the photo alone's pixels lose a tie.
constexpr double kFewestPixels = 0.6;

// The pictures each export takes (door.h): 8-bit BGR or BGRA (the colour modes grey too),
// sides, aspect and pixel count within bounds in which every export ends in bounded time
// and memory. 30000 keeps every side within OpenCV's 16-bit remap coordinates.
constexpr std::int64_t kMaxPixels = 120LL * 1000 * 1000;
// Spreads: a book is never a strip. At most 100 MP: a book path's work on a photo takes
// about 13 bytes a pixel, which with the caller's picture stays under 2 GB there.
constexpr door::Limits kBookDoor = { 120, 30000, 5, 100LL * 1000 * 1000, false };
// The laser path's camera frames, scaled to its working height at once: at most 24 MP, so
// that they and the photo held by the caller leave the run its room under 2 GB.
constexpr door::Limits kLaserFrameDoor = { 120, 30000, 5, 24LL * 1000 * 1000, false };
// Document photos and camera frames.
constexpr door::Limits kDocumentDoor = { 16, 30000, 16, kMaxPixels, false };
// The inpainting works at 800 columns whatever the height: its time grows with the aspect.
constexpr door::Limits kInpaintDoor = { 16, 30000, 4, kMaxPixels, false };
// The colour modes work pixel by pixel and take receipts and other long strips.
constexpr door::Limits kColourDoor = { 16, 30000, 64, kMaxPixels, true };

// An export's body: its result, or fallback after onFailure when it throws (an OpenCV
// failure or any other), so that no exception leaves the library.
template<typename Result, typename Body, typename OnFailure>
Result guarded(Result fallback, Body body, OnFailure onFailure)
{
    try {
        return body();
    } catch (...) {
        onFailure();
        return fallback;
    }
}

template<typename Result, typename Body> Result guarded(Result fallback, Body body)
{
    return guarded(fallback, body, [] {});
}

// The book paths and two colour modes take BGR; alpha is dropped, the colour order kept.
// Only this header's pixels are replaced; the caller's picture is unchanged.
void dropAlpha(cv::Mat &m)
{
    if (m.channels() == 4)
        cv::cvtColor(m, m, cv::COLOR_BGRA2BGR);
}
} // namespace

// The no-laser book worker: page box and photo of the running bookSpreadNoLaser call.
RoughDetect gRoughDetect;

namespace {

// The no-laser worker on src, admitted at the door, with laserPathMutex() held: true when an
// output holds a page.
bool photoAlonePages(const cv::Mat &src, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                     int splitPages, int *pageInfo, int cutMode, int blankCheck, int isCot)
{
    // The worker repaints fingers into its photo: it gets pixels of its own, copied once
    // (the alpha drop makes that copy) into the buffer kept between calls, so that a photo of
    // the last call's size costs no fresh pages.
    cv::Mat &kept = gBookPhoto;
    if (kept.size() != src.size() || kept.type() != CV_8UC3)
        kept = keptPicture(src.rows, src.cols, CV_8UC3);
    gRoughDetect.takePhoto(src, kept);
    cv::Mat own = kept;
    // Its code is not reported: the outputs decide.
    gRoughDetect.detect(own, outWhole, outLeft, outRight, splitPages, pageInfo, cutMode, blankCheck,
                        1, isCot == 1);
    // Nothing reads the photo after the call; its buffer stays for the next one.
    gRoughDetect.sourceImage.release();
    return !outWhole.empty() || !outLeft.empty() || !outRight.empty();
}

// The laser scanner's photo alone draws its pages at the photo's pixels; the camera's
// calibration gives them another shape (fx across, fy along, by up to a fifth between the
// machine types), which the laser lines' pages keep. ratio: across over along, for a pixel of
// the photo. Each page is stretched along the shorter way, so that no detail is dropped.
void calibratedShape(double ratio, cv::Mat &whole, cv::Mat &left, cv::Mat &right)
{
    if (!(ratio > 0.0) || std::fabs(ratio - 1.0) < 0.005)
        return;
    for (cv::Mat *page : { &whole, &left, &right }) {
        if (page->empty())
            continue;
        const cv::Size size = ratio > 1.0 ? cv::Size(page->cols, cvRound(page->rows * ratio))
                                          : cv::Size(cvRound(page->cols / ratio), page->rows);
        cv::Mat shaped;
        cv::resize(*page, shaped, size, 0, 0, cv::INTER_CUBIC);
        *page = shaped;
    }
}

// A book result holds what splitPages asks for: the spread (0), both pages (1), or some
// picture (any other).
bool givesWhatIsAsked(int splitPages, const cv::Mat &whole, const cv::Mat &left,
                      const cv::Mat &right)
{
    if (splitPages == 0)
        return !whole.empty();
    if (splitPages == 1)
        return !left.empty() && !right.empty();
    return !whole.empty() || !left.empty() || !right.empty();
}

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

int bookSpreadNoLaser(cv::Mat src, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                      int splitPages, int *pageInfo, int cutMode, int blankCheck, int isCot)
{
    // Outputs never keep a previous call's pictures.
    outWhole.release();
    outLeft.release();
    outRight.release();
    if (src.empty()) {
        // The pictures kept between calls go; the next call makes them again.
        std::lock_guard<std::mutex> lock(laserPathMutex());
        gBookPhoto.release();
        gRoughDetect.releaseKept();
        return -1;
    }
    return guarded(
        kNoOutput,
        [&] {
            if (!door::admits(src, kBookDoor))
                return kNoOutput;
            // The book workers are library-wide: one book call at a time, of either path.
            std::lock_guard<std::mutex> lock(laserPathMutex());
            return photoAlonePages(src, outWhole, outLeft, outRight, splitPages, pageInfo, cutMode,
                                   blankCheck, isCot)
                ? 0
                : kNoOutput;
        },
        [&] {
            outWhole.release();
            outLeft.release();
            outRight.release();
        });
}

int bookSpreadWithLaser(cv::Mat photo, cv::Mat noLaserFrame, cv::Mat laserFrame, cv::Mat &outWhole,
                        cv::Mat &outLeft, cv::Mat &outRight, int splitPages, int *pageInfo,
                        int cutMode, int blankCheck, int isCot)
{
    outWhole.release();
    outLeft.release();
    outRight.release();
    return guarded(
        kNoOutput,
        [&] {
            // One laser run at a time: the laser path object holds the run's state.
            std::lock_guard<std::mutex> lock(laserPathMutex());
            RedLineDell &redLineDell = laserPath();
            // The calibration of gMachineType is reloaded first, whatever the inputs.
            if (gMachineType >= 0 && gMachineType <= 2)
                redLineDell.setMachineParam(gMachineType);
            if (photo.empty() || noLaserFrame.empty() || laserFrame.empty())
                return -1;
            if (!door::admits(photo, kBookDoor) || !door::admits(noLaserFrame, kLaserFrameDoor)
                || !door::admits(laserFrame, kLaserFrameDoor))
                return kNoOutput;
            // The photo alone through the path without laser lines first, judged as the laser
            // pages will be: the straighter result is given, none when neither is straight;
            // pages whose sides are clear come before pages with print or base at a side. Its
            // worker keeps nothing of this call (a laser scanner's memory between calls stays
            // the laser path's), and lets its pictures go before the laser run starts.
            int photoInfo[2] = { pageInfo ? pageInfo[0] : 0, pageInfo ? pageInfo[1] : 0 };
            cv::Mat photoWhole, photoLeft, photoRight;
            double photoBend = std::numeric_limits<double>::infinity();
            bool photoDark = false;
            // The photo's pixel as the calibration sees it, the frames scaled to the working
            // size as the run scales them.
            const cv::Size workSize = redLineDell.frameWorkSize(noLaserFrame.size());
            const double pixelRatio = redLineDell.bookDetect.fx * photo.cols * workSize.height
                / (redLineDell.bookDetect.fy * photo.rows * workSize.width);
            const auto photoPages = [&] {
                return photoAlonePages(photo, photoWhole, photoLeft, photoRight, splitPages,
                                       photoInfo, cutMode, blankCheck, isCot);
            };
            if (photoPages() && givesWhatIsAsked(splitPages, photoWhole, photoLeft, photoRight))
                photoBend = RedLineDell::pagesBend(photoWhole, photoLeft, photoRight, &photoDark);
            const auto pixels = [](const cv::Mat &w, const cv::Mat &l, const cv::Mat &r) {
                return static_cast<double>(w.total() + l.total() + r.total());
            };
            const double photoPixels = pixels(photoWhole, photoLeft, photoRight);
            // A large photo's pages are not held through the laser run: made again if given.
            const bool held = static_cast<double>(photo.total()) <= kHeldPhotoPixels;
            if (!held) {
                photoWhole.release();
                photoLeft.release();
                photoRight.release();
            }
            gBookPhoto.release();
            gRoughDetect.releaseKept();
            // The run writes into the photo and both frames (smoothing, finger fill, page
            // rotation); it gets pictures of its own so that the caller's stay unchanged: the
            // photo without alpha, the frames at the working size the run scales them to
            // first (a scaling of 8-bit pictures that comes out the same with or without
            // alpha), so that no full-size copy of them is made.
            cv::Mat ownPhoto;
            if (photo.channels() == 4)
                cv::cvtColor(photo, ownPhoto, cv::COLOR_BGRA2BGR);
            else
                ownPhoto = photo.clone();
            cv::Mat ownPlain, ownLaser;
            cv::resize(noLaserFrame, ownPlain, workSize, 0, 0, cv::INTER_LINEAR);
            cv::resize(laserFrame, ownLaser, workSize, 0, 0, cv::INTER_LINEAR);
            dropAlpha(ownPlain);
            dropAlpha(ownLaser);
            // The worker's -2 (no curves, or no flat pages) leaves no laser pages; otherwise
            // the outputs decide.
            int laserInfo[2] = { pageInfo ? pageInfo[0] : 0, pageInfo ? pageInfo[1] : 0 };
            cv::Mat whole, left, right;
            const int run = redLineDell.imageDell_N(ownPlain, ownLaser, ownPhoto, whole, left,
                                                    right, splitPages, laserInfo, cutMode,
                                                    blankCheck, isCot == 1, 1);
            // The run's photo goes with the call.
            redLineDell.photo.release();
            ownPhoto.release();
            bool laserDark = false;
            const double laserBend = run != -2 && givesWhatIsAsked(splitPages, whole, left, right)
                ? RedLineDell::pagesBend(whole, left, right, &laserDark)
                : std::numeric_limits<double>::infinity();
            // Bends this close are alike: then the laser lines' pages are given unless they
            // hold much less of the photo's detail (pixels) than the photo's own pages.
            const bool alike = std::fabs(laserBend - photoBend) <= kAlikeBend;
            const bool finer = pixels(whole, left, right) >= kFewestPixels * photoPixels;
            const bool fromLaser = std::isfinite(laserBend)
                && (!std::isfinite(photoBend) || (!laserDark && photoDark)
                    || (laserDark == photoDark && (alike ? finer : laserBend < photoBend)));
            if (!fromLaser && !std::isfinite(photoBend))
                return run == -2 || splitPages != 0 ? -2 : -3;
            if (!fromLaser && !held) {
                whole.release();
                left.release();
                right.release();
                const bool again = photoPages();
                gBookPhoto.release();
                gRoughDetect.releaseKept();
                if (!again || !givesWhatIsAsked(splitPages, photoWhole, photoLeft, photoRight))
                    return splitPages != 0 ? -2 : -3;
            }
            // Judged at the photo's pixels, as their limits were set; given in the
            // calibration's shape.
            if (!fromLaser)
                calibratedShape(pixelRatio, photoWhole, photoLeft, photoRight);
            outWhole = fromLaser ? whole : photoWhole;
            outLeft = fromLaser ? left : photoLeft;
            outRight = fromLaser ? right : photoRight;
            if (pageInfo != nullptr) {
                pageInfo[0] = fromLaser ? laserInfo[0] : photoInfo[0];
                pageInfo[1] = fromLaser ? laserInfo[1] : photoInfo[1];
            }
            return fromLaser ? 0 : kFromPhotoAlone;
        },
        [&] {
            outWhole.release();
            outLeft.release();
            outRight.release();
        });
}

cv::Mat inpainBorder(cv::Mat src)
{
    return guarded(cv::Mat(), [&] {
        if (!door::admits(src, kInpaintDoor))
            return cv::Mat();
        // The painting writes into its argument; the caller's pixels may be shared with
        // other threads (camera frames), so it works on a copy of its own (BGR).
        cv::Mat own;
        if (src.channels() == 4)
            cv::cvtColor(src, own, cv::COLOR_BGRA2BGR);
        else
            own = src.clone();
        BorderDetectFun border;
        return border.inpainDocument(own);
    });
}

// Built at load, destroyed at unload; no export uses it.
ImagePattern gImagePattern;

cv::Mat imagePattern_BlackWhite(cv::Mat src)
{
    return guarded(cv::Mat(), [&] {
        if (!door::admits(src, kColourDoor))
            return cv::Mat();
        dropAlpha(src); // own buffer; the caller's stays
        char name[] = "";
        SealPattern pattern;
        return pattern.detectN_WhiteBlack(src, name);
    });
}

cv::Mat imagePattern_Seal(cv::Mat src)
{
    return guarded(cv::Mat(), [&] {
        if (!door::admits(src, kColourDoor))
            return cv::Mat();
        char name[] = "";
        SealPattern pattern;
        return pattern.detectN(src, name);
    });
}

cv::Mat imagePattern_IDcardBG(cv::Mat src)
{
    return guarded(cv::Mat(), [&] {
        if (!door::admits(src, kColourDoor))
            return cv::Mat();
        dropAlpha(src); // own buffer; the caller's stays
        ImageDellFun fun;
        return fun.enhanceBackGround(src);
    });
}

int findDOCBorder(cv::Mat src, float *angle, float *x0, float *y0, float *x1, float *y1, float *x2,
                  float *y2, float *x3, float *y3)
{
    if (src.empty() || !angle || !x0 || !y0 || !x1 || !y1 || !x2 || !y2 || !x3 || !y3)
        return -1;
    return guarded(kNoOutput, [&] {
        if (!door::admits(src, kDocumentDoor))
            return kNoOutput;
        // Written to locals first: a failure leaves the caller's floats as they were.
        float r[9];
        BorderDetectFun border;
        if (!border.findboard(src, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]))
            return -3; // the box found is not a page's
        float *const out[9] = { angle, x0, y0, x1, y1, x2, y2, x3, y3 };
        for (int i = 0; i < 9; ++i)
            *out[i] = r[i];
        return 0;
    });
}

int findDOCMultiBorder(cv::Mat src, int *count, float *angles, float *x0s, float *y0s, float *x1s,
                       float *y1s, float *x2s, float *y2s, float *x3s, float *y3s)
{
    if (src.empty() || !count || !angles || !x0s || !y0s || !x1s || !y1s || !x2s || !y2s || !x3s
        || !y3s)
        return -1;
    return guarded(
        kNoOutput,
        [&] {
            if (!door::admits(src, kDocumentDoor)) {
                *count = 0;
                return kNoOutput;
            }
            BorderDetectFun border;
            border.findEdge_onemore(src, count, angles, x0s, y0s, x1s, y1s, x2s, y2s, x3s, y3s);
            return 0;
        },
        [&] { *count = 0; });
}

int tuvo_RL_blackBorderR(cv::Mat &img)
{
    if (img.empty())
        return -1;
    return guarded(kNoOutput, [&] {
        if (!door::admits(img, kDocumentDoor))
            return kNoOutput;
        BorderDetectFun border;
        border.blackBorderDell(img); // img is replaced only at the end
        return 0;
    });
}

int CorrectQuadAuto(cv::Mat src, cv::Mat &out)
{
    if (src.empty())
        return -1;
    return guarded(kNoOutput, [&] {
        // The two book exports serialise on one lock.
        if (!door::admits(src, kDocumentDoor))
            return kNoOutput;
        std::lock_guard<std::mutex> lock(laserPathMutex());
        cv::Point quad[4] = {};
        CorrectFun correct;
        cv::Mat corrected = correct.rectCorrect(src, quad);
        if (corrected.empty())
            return -2;
        out = corrected;
        return 0;
    });
}

int CorrectQuad(cv::Mat src, cv::Mat &out, cv::Point *quad)
{
    if (src.empty())
        return -1;
    if (!quad)
        return -3;
    if (quad[0].x <= 0 && quad[1].x <= 0 && quad[2].x <= 0 && quad[3].x <= 0)
        return -3;
    return guarded(kNoOutput, [&] {
        if (!door::admits(src, kDocumentDoor))
            return kNoOutput;
        cv::Point ordered[4];
        CorrectFun correct;
        cv::Mat corrected = correct.rectCorrectWithPs(src, quad, ordered);
        if (corrected.empty())
            return -2;
        out = corrected;
        return 0;
    });
}

int findQuad(cv::Mat src, cv::Point *quad)
{
    if (!quad)
        return -6;
    return guarded(kNoOutput, [&] {
        if (!door::admits(src, kDocumentDoor))
            return kNoOutput; // an empty src too
        CorrectFun correct;
        return correct.findQuad(src, quad);
    });
}
