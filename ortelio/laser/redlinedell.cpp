/*
 * Turns a photo of an open book, with one camera frame taken with the lasers off and one with them
 * lit, into a whole picture and two pages. imageDell_N picks the route: longPath builds a red-line
 * mask, finds four curves in it and hands them to curveMapped, while shortPath merely turns and
 * crops. Narrow photos may fall back on the crop. Both routes use the calibration and machine type
 * held in bookDetect, and laserLineMask leaves the run's photo and scale in the object, so two
 * runs must not overlap.
 */
#include "laser/redlinedell.h"

#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

RedLineDell::RedLineDell()
{
    bookDetect.setMachineParam(0);
}

// The setting stays for later runs on the same object, so with the shared one it belongs under
// laserPathMutex(). Type 2 takes its own finger detectors and a red gain of 1.2, and skips the
// line enhancement.
void RedLineDell::setMachineParam(int type)
{
    bookDetect.setMachineParam(type);
}

// Deskews and crops the photo around its largest bright region. *noContour is set when the
// binarised photo holds nothing. -2 when the crop is not the book the finger detector traces
// (one page of it, a paragraph), its middle, where the halves part, runs through text, or a
// half's print is not straight.
int RedLineDell::shortPath(cv::Mat src, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                           bool useCot, bool *noContour)
{
    cv::Mat grey;
    cv::cvtColor(src, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(3, 3), 3.0, 3.0);
    // With THRESH_OTSU the level is worked out from the picture's histogram, and the 0 passed here
    // is ignored.
    cv::threshold(grey, grey, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    std::vector<std::vector<cv::Point>> contours;
    // RETR_EXTERNAL returns outer outlines alone, so dark print enclosed by a bright page adds no
    // candidates.
    cv::findContours(grey, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.empty()) {
        *noContour = true;
        return -2;
    }
    *noContour = false;
    size_t chosen = 0;
    int best = 0;
    // Regions compete by the area of their enclosing rectangle, not by their own pixels. On a tie
    // the earlier one stays, and if every area truncates to 0 the first contour is used.
    for (size_t i = 0; i < contours.size(); ++i) {
        const cv::RotatedRect r = RotatedBox::minAreaRect(contours[i]);
        const int area = static_cast<int>(r.size.width * r.size.height);
        if (area > best) {
            best = area;
            chosen = i;
        }
    }
    const cv::RotatedRect box = RotatedBox::minAreaRect(contours[chosen]);
    float turn = box.angle;
    float halfW = box.size.width / 2.0f;
    float halfH = box.size.height / 2.0f;
    // Past -45 degrees the rectangle's width runs along the picture's height, so the sides swap
    // and the turn stays small: 600 x 400 at -80 degrees becomes a turn of 10 with halfW 200 and
    // halfH 300.
    if (box.angle < -45.0f) {
        turn = box.angle + 90.0f;
        halfW = box.size.height / 2.0f;
        halfH = static_cast<float>(static_cast<int>(box.size.width) / 2);
    }
    // The crop below reads box.center in the turned picture, so the turn has to leave that point
    // where it was.
    cv::Mat rotated = imageFun.imageRotate(src, turn, box.center);
    const int cols = rotated.cols;
    const int rows = rotated.rows;
    const int x0 = mathFun.dataRangeDetect(static_cast<int>(box.center.x - halfW), 0, cols - 1);
    const int x1 = mathFun.dataRangeDetect(static_cast<int>(box.center.x + halfW), 0, cols - 1);
    const int y0 = mathFun.dataRangeDetect(static_cast<int>(box.center.y - halfH), 0, rows - 1);
    const int y1 = mathFun.dataRangeDetect(static_cast<int>(box.center.y + halfH), 0, rows - 1);
    const cv::Mat whole = rotated(cv::Range(y0, y1), cv::Range(x0, x1));
    const int w = whole.cols;
    // An odd width gives its spare column to the right half: 1001 columns split into 500 and 501.
    // The halves are views into whole, so drawing on a page later also changes the whole picture.
    const cv::Mat left = whole(cv::Range::all(), cv::Range(0, w / 2));
    const cv::Mat right = whole(cv::Range::all(), cv::Range(w / 2, w));

    // The book as the detector traces it, at the working height with the photo's aspect.
    const double scale = bookDetect.workHeight / src.rows;
    const cv::Size workSize(std::max(1, static_cast<int>(src.cols * scale)),
                            static_cast<int>(bookDetect.workHeight));
    const cv::RotatedRect traced = traceBookBox(src, workSize, useCot);
    // The working width is truncated, so each axis needs its own factor: 2000 x 3000 at a working
    // height of 1000 gives 666 columns, hence sx of about 3.003 but sy of 3.
    const double sx = static_cast<double>(src.cols) / workSize.width;
    const double sy = static_cast<double>(src.rows) / workSize.height;
    cv::RotatedRect book(cv::Point2f(static_cast<float>(traced.center.x * sx),
                                     static_cast<float>(traced.center.y * sy)),
                         bookSize(traced, sx, sy), 0.0f);
    // The split may be off by a sixtieth of the width, at least 10 columns: 20 for a 1200-column
    // crop, 10 for a 600-column one. The outputs are assigned after every test has passed, so a
    // refusal leaves them untouched.
    if (!inSpineBand(box.center.x, book) || !pagesFitBook(whole, left, right, 1, book.size)
        || textCrossesSplit(whole, w / 2, std::max(10, w / 60)) || !laserPageStraight(left, true)
        || !laserPageStraight(right, true) || darkAtSides(left) || darkAtSides(right))
        return -2;
    outWhole = whole;
    outLeft = left;
    outRight = right;
    return 0;
}

int RedLineDell::imageDell_N(cv::Mat noLaserFrame, cv::Mat laserFrame, cv::Mat src,
                             cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight, int splitPages,
                             int *pageInfo, int cutMode, int blankCheck, bool useCot, int fillMode)
{
    // A photo of at most 2499 columns may be cropped without flattening; the laser lines are
    // tried first (a crop is a page only of a book that lies flat), on the photo as it came.
    const bool mayCrop = src.cols <= 2499;
    // Without frames the crop is the one possible result. If the photo has no contour, control
    // falls through and still ends in -2, since longPath refuses empty frames.
    if (mayCrop && (noLaserFrame.empty() || laserFrame.empty())) {
        bool noContour = false;
        const int result = shortPath(src, outWhole, outLeft, outRight, useCot, &noContour);
        if (!noContour)
            return result;
    }
    // The finger fill on the long path paints into src, so the fallback crop needs a deep copy
    // taken beforehand. Photos of 2500 columns or more have no fallback and are spared the copy.
    const cv::Mat photoAsItCame = mayCrop ? src.clone() : cv::Mat();
    const int flattened = longPath(noLaserFrame, laserFrame, src, outWhole, outLeft, outRight,
                                   splitPages, pageInfo, cutMode, blankCheck, useCot, fillMode);
    if (flattened == 0 || !mayCrop)
        return flattened;
    bool noContour = false;
    const int result = shortPath(photoAsItCame, outWhole, outLeft, outRight, useCot, &noContour);
    return noContour ? flattened : result;
}

int RedLineDell::longPath(cv::Mat noLaserFrame, cv::Mat laserFrame, cv::Mat src, cv::Mat &outWhole,
                          cv::Mat &outLeft, cv::Mat &outRight, int splitPages, int *pageInfo,
                          int cutMode, int blankCheck, bool useCot, int fillMode)
{
    if (noLaserFrame.empty() || laserFrame.empty())
        return -2;
    cv::Mat work;
    cv::Mat mask2;
    cv::RotatedRect box;
    int edgeCutFlags[2] = { -1, -1 };
    BookHorizionLineInfo borders[4];
    const std::vector<std::vector<cv::Point>> curves
        = detectLaserCurves(noLaserFrame, laserFrame, src, cutMode, useCot, fillMode, &work, &mask2,
                            &box, edgeCutFlags, borders);
    if (curves.size() != 4)
        return -2;
    return curveMapped(work, mask2, curves, box, borders, outWhole, outLeft, outRight, cutMode,
                       blankCheck, pageInfo, splitPages, edgeCutFlags);
}

std::vector<std::vector<cv::Point>>
RedLineDell::detectLaserCurves(cv::Mat noLaserFrame, cv::Mat laserFrame, cv::Mat src, int cutMode,
                               bool useCot, int fillMode, cv::Mat *workOut, cv::Mat *mask2Out,
                               cv::RotatedRect *boxOut, int *edgeCutFlags,
                               BookHorizionLineInfo *borders)
{
    cv::Mat diff;
    cv::Mat redMask = laserLineMask(noLaserFrame, laserFrame, src, useCot, fillMode, workOut,
                                    mask2Out, &diff, boxOut);
    // Cleared on each run because leftEdgeCut and rightEdgeCut outlive it in the object; a cut
    // mode other than 2 thus leaves no old cut looking valid.
    edgeCutFlags[0] = -1;
    edgeCutFlags[1] = -1;
    // The box goes in by reference, so this has to precede curveDetect, which works with the box
    // as the edge cut leaves it.
    if (cutMode == 2)
        useBookBoderCutEdge(*workOut, *boxOut, edgeCutFlags);

    return curveDetect(*mask2Out, redMask, *boxOut, borders, diff);
}

cv::Size RedLineDell::frameWorkSize(cv::Size frame) const
{
    // The width is truncated after scaling: a 1280 x 720 frame at a working height of 900 becomes
    // 1600 x 900. The height is a divisor, so an empty frame must be turned away before this, as
    // longPath does.
    const int H = static_cast<int>(bookDetect.workHeight);
    const int W = static_cast<int>(frame.width * (bookDetect.workHeight / frame.height));
    return cv::Size(W, H);
}

cv::Mat RedLineDell::laserLineMask(cv::Mat noLaserFrame, cv::Mat laserFrame, cv::Mat src,
                                   bool useCot, int fillMode, cv::Mat *workOut, cv::Mat *mask2Out,
                                   cv::Mat *diffOut, cv::RotatedRect *boxOut)
{
    const int type = bookDetect.machineType;
    photo = src;
    workScale = static_cast<float>(bookDetect.workHeight / src.rows);
    // The plain frame sets the size for the lit frame and the photo too, because the difference,
    // the masks and the working picture are matched pixel by pixel. A frame already of this size
    // keeps the caller's buffer, and the steps below then write into it.
    const cv::Size workSize = frameWorkSize(noLaserFrame.size());
    cv::resize(noLaserFrame, noLaserFrame, workSize, 0, 0, cv::INTER_LINEAR);
    cv::resize(laserFrame, laserFrame, workSize, 0, 0, cv::INTER_LINEAR);

    // Every machine type's frames are brought to one brightness: a laser stripe on white paper
    // rises only by the paper's headroom, and a lit frame a few per cent darker than the plain
    // one (the camera's exposure) hides that rise, and so the stripe, from the difference.
    equaliseBrightness(noLaserFrame, laserFrame);
    cv::Mat laserCopy;
    // framesDifference smooths both frames in place, so the enhancement gets a copy taken after
    // the brightness match but before the smoothing.
    if (type != 2)
        laserCopy = laserFrame.clone();
    cv::Mat &work = *workOut;
    cv::resize(src, work, workSize, 0, 0, cv::INTER_LINEAR);

    cv::Mat &diff = *diffOut;
    diff = framesDifference(noLaserFrame, laserFrame, type == 2 ? 1.2 : 1.0);
    cv::Mat redMask = cv::Mat::zeros(workSize, CV_8UC1);
    framsDiffDell(diff, redMask);
    // Has to follow framsDiffDell, as it adds to the rows marked there, and framesDifference, as
    // it expects the smoothed lit frame.
    markClippedRed(laserFrame, diff, redMask);

    // The red channel of the difference: the laser's strength, which the centring weighs.
    cv::Mat &mask2 = *mask2Out;
    // This is a copy, so erasing the fingers from mask2 leaves them in diff; redLineDetectEnhance
    // therefore receives fingerMask as well.
    cv::extractChannel(diff, mask2, 2);
    cv::Mat fingerMask = cv::Mat::zeros(workSize, CV_8UC1);

    cv::RotatedRect &box = *boxOut;
    if (type == 2)
        box = useCot ? bookDetect.detectFingerCot_K9Z(photo, work, fingerMask, workScale, fillMode)
                     : bookDetect.detectFinger_K9Z(photo, work, fingerMask, workScale, fillMode);
    else
        box = useCot ? bookDetect.detectFingerCot(photo, work, fingerMask, workScale, fillMode)
                     : bookDetect.detectFinger(photo, work, fingerMask, workScale, fillMode);
    bookDetect.eraseBookFingerRegion(fingerMask, mask2, redMask);

    // Runs after the erasure so that lines are traced on from a mask already free of fingers.
    if (type != 2)
        redLineDetectEnhance(diff, redMask, laserCopy, fingerMask, work, box);
    return redMask;
}

RedLineDell &laserPath()
{
    // Built on the first call, which C++ makes thread-safe; that covers the construction alone,
    // and the caller still has to hold laserPathMutex() while using the object.
    static RedLineDell redLineDell;
    return redLineDell;
}

std::mutex &laserPathMutex()
{
    static std::mutex mutex;
    return mutex;
}
