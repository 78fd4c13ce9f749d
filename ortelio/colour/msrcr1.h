// Msrcr1: single-scale, multi-scale and colour-restoring retinex on 8-bit IplImage
// pictures of one or three channels, in place. Stateless; an object only groups the calls.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

class Msrcr1
{
public:
    // Normalised Gaussian weights of the blur width sigma (capped at 200); the size is the
    // odd number floor(6 sigma) or one more. The caller releases the array (delete[]).
    double *CreateKernel(double sigma);
    // The same weights times 1024, rounded; not normalised again. Caller releases.
    int *CreateFastKernel(double sigma);

    // Separable fixed-point Gaussian, edges reflected without repeating the edge pixel.
    void FilterGaussian(IplImage *picture, double sigma);
    // Gaussian of width sigma approximated on a pyramid: halve, blur, enlarge.
    void FastFilter(IplImage *picture, double sigma);

    // picture = gain x (ln picture - ln surround) + offset, rounded and saturated.
    void Retinex(IplImage *picture, double sigma, int gain, int offset);
    void MultiScaleRetinex(IplImage *picture, int scales, double *weights, double *sigmas, int gain,
                           int offset);
    void MultiScaleRetinexCR(IplImage *picture, int scales, double *weights, double *sigmas,
                             int gain, int offset, double restorationFactor, double colourGain);
};
