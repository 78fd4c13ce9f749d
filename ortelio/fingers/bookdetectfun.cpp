/*
 * Loads the calibration of a scanner model, clears finger pixels from the caller's masks and runs
 * the closing stage of finger detection. The constructor fills the tangent table but no
 * calibration, so setMachineParam has to run with type 0, 1 or 2 before code reads non-zero laser
 * planes. finishDetection takes masks in working coordinates, finds the finger regions, brings
 * mask, record and box to the size of fingerMask and then paints if asked. Pictures arrive as
 * cv::Mat headers, so pixel writes reach the caller's buffers.
 */
#include "fingers/bookdetectfun.h"

#include "core/rotatedbox.h"
#include "fingers/fingerwork.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

struct Calibration
{
    // Fractions of workHeight: in the second entry 468 / 1536 with a workHeight of 1536 stands for
    // row 468.
    double lineRatios[4];
    double refDepth;
    double fx, fy, cx, cy;
    double workHeight;
    double laserPlanes[4][4];
};

// clang-format off
const Calibration kCalibration[3] = {
    {{0.212156295, 0.343849493, 0.47091172214, 0.619681621},
     344.0, 1802.08, 1850.907425, 1222.24, 682.6, 1728.0,
     {{0.0, 681.33905, -272.095612, 139629.5},
      {0.0, 725.742859, -372.593597, 142547.203125},
      {0.0, 895.030273, -560.072571, 165937.75},
      {0.0, 648.703308, -469.128265, 109149.960938}}},
    {{468.0 / 1536.0, 708.0 / 1536.0, 921.0 / 1536.0, 1152.0 / 1536.0},
     340.0, 1456.018, 1458.226, 1010.482, 836.32, 1536.0,
     {{0.0, 147.881302, -52.497375, 29150.896484},
      {0.0, -295.052826, 148.025635, -56338.082031},
      {0.0, 1365.201538, -805.179688, 234365.640625},
      {-2.953384, 1060.681763, -728.767273, 160808.171875}}},
    {{568.0 / 1944.0, 845.0 / 1944.0, 1165.0 / 1944.0, 1498.0 / 1944.0},
     353.0, 1192.9468, 1000.327, 1229.211, 905.034, 1944.0,
     {{0.0, 167.316162, -120.095726, 62294.582031},
      {0.0, -377.230957, 352.77063, -132517.0625},
      {0.0, 1626.889038, -1938.119507, 535030.4375},
      {0.0, 1234.372681, -1806.824219, 379260.25}}},
};
// clang-format on

} // namespace

BookDetectFun::BookDetectFun()
{
    // 0.1 degree steps with pi taken as 3.14159265.
    for (int i = 0; i < 20; ++i) {
        // The largest entry, i = 19 and j = 1999, is 1999 * tan(1.9 degrees) = 66.3, stored as 66.
        const double t = std::tan(static_cast<double>(i) * 0.00174532925);
        for (int j = 0; j < 2000; ++j)
            tanTable[i][j] = static_cast<int>(j * t);
    }
    // laserPlanesF has no initialiser; this call gives it the zeros of laserPlanes until a model
    // is loaded.
    calScreenToSpaceParam();
}

BookDetectFun::~BookDetectFun() = default;

void BookDetectFun::setMachineParam(int type)
{
    machineType = type;
    if (type >= 0 && type <= 2) {
        const Calibration &c = kCalibration[type];
        std::copy(c.lineRatios, c.lineRatios + 4, lineRatios);
        refDepth = c.refDepth;
        fx = c.fx;
        fy = c.fy;
        cx = c.cx;
        cy = c.cy;
        workHeight = c.workHeight;
        workHeight2 = c.workHeight;
        coordScale = 1.0;
        distanceScale = 2.0;
        for (int k = 0; k < 4; ++k)
            std::copy(c.laserPlanes[k], c.laserPlanes[k] + 4, laserPlanes[k]);
    }
    calScreenToSpaceParam();
}

void BookDetectFun::calScreenToSpaceParam()
{
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
            laserPlanesF[k][c] = static_cast<float>(laserPlanes[k][c]);
}

void BookDetectFun::eraseBookFingerRegion(cv::Mat fingerMask, cv::Mat clearMaskA,
                                          cv::Mat clearMaskB)
{
    // The masks are the caller's; pixels outside a smaller mask are skipped.
    for (int y = 0; y < fingerMask.rows; ++y) {
        const uchar *f = fingerMask.ptr<uchar>(y);
        // A mask with too few rows, or an empty one, gives a null row here and is left out while
        // the other is still cleared.
        uchar *a = y < clearMaskA.rows ? clearMaskA.ptr<uchar>(y) : nullptr;
        uchar *b = y < clearMaskB.rows ? clearMaskB.ptr<uchar>(y) : nullptr;
        for (int x = 0; x < fingerMask.cols; ++x) {
            // 100 is kept and 101 clears; a mask resized linearly has such in-between values along
            // its borders.
            if (f[x] <= 100)
                continue;
            if (a != nullptr && x < clearMaskA.cols)
                a[x] = 0;
            if (b != nullptr && x < clearMaskB.cols)
                b[x] = 0;
        }
    }
}

cv::RotatedRect BookDetectFun::counterDetect(cv::Mat mask)
{
    return RotatedBox::mainContourBox(mask);
}

cv::RotatedRect BookDetectFun::finishDetection(cv::Mat candidateMask, cv::RotatedRect bookBox,
                                               float maskFactor, cv::Mat srcImage,
                                               cv::Mat smallImage, cv::Mat fingerMask,
                                               float maskScale, int fillMode)
{
    BookRectInfo record {};
    bool fingerSides[2] = { false, false };
    // Runs before any scaling: candidateMask and bookBox must still share the working frame, and
    // record comes back in that frame.
    cv::Mat regionMask = fingerErase_RigionDetect(candidateMask, bookBox, &record, fingerSides);
    cv::resize(regionMask, regionMask, fingerMask.size(), 0, 0, cv::INTER_LINEAR);
    // Size must already match, hence the resize above: copyTo would otherwise allocate a new
    // buffer and the caller's mask would stay unchanged.
    regionMask.copyTo(fingerMask);

    // Edges are truncated to whole pixels: with a factor of 1.5, column 101 becomes 151. Painting
    // below relies on record being in the coordinates of regionMask.
    fingerwork::scaleEdges(record, [maskFactor](int v) {
        return static_cast<int>(static_cast<float>(v) * maskFactor);
    });
    record.centerX *= maskFactor;
    record.centerY *= maskFactor;

    if (fillMode == 1) {
        // smallImage has the size of fingerMask, so its scale is 1; the photo needs maskScale to
        // relate the same record to its larger frame.
        fingerErase_RigionFill(smallImage, regionMask, record, 1.0f, fingerSides);
        fingerErase_RigionFill(srcImage, regionMask, record, maskScale, fingerSides);
    }
    return fingerwork::scaleBox(bookBox, maskFactor);
}
