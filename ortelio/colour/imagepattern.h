// ImagePattern: retinex-based colour modes of documents (black-and-white and seal).
//
// No state: every operation works on its arguments and locals. cv::Mat arguments share the
// caller's pixels; the modes blacken the surroundings of the document in the given picture.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

class ImagePattern
{
public:
    ImagePattern() = default;
    ~ImagePattern() = default;

    // --- Modes (8-bit BGR pictures) ---------------------------------------------------

    // Black-and-white page: CV_8UC1 of the picture's size; empty for fewer than three
    // channels. path is not read.
    cv::Mat binaryPatternN(cv::Mat picture, char *path);
    // Seal-preserving colour page, written into the picture's own pixels. path is not read.
    void sealPattern(cv::Mat picture, char *path);

    cv::Mat addOutRect_grayPattern(cv::Mat grey, cv::Mat region, CvRect *rect, cv::Mat mask);
    // Grey with the weights of red and green exchanged: red seals come out lighter.
    cv::Mat enHanceRed_Gray(cv::Mat picture);
    cv::Mat addColor_sealPattern(cv::Mat picture, cv::Mat grey, cv::Mat region, cv::Mat,
                                 CvRect *rect, cv::Mat mask);

    // --- Document region --------------------------------------------------------------

    CvBox2D counterDetect(cv::Mat foreground, CvRect *rect, bool *notRectangular);
    bool isClearOutRegion(cv::Mat colour, cv::Mat mask, CvBox2D box);
    // Box mask at full size (as SealPattern's); also blackens, in picture and grey, every
    // pixel outside the box and every dark pixel.
    cv::Mat clearRectOutPiex(cv::Mat picture, cv::Mat grey, cv::Mat, CvBox2D box, float scale,
                             cv::Mat);
    // Copy of the part of grey the retinex treats: *rect enlarged by 10 pixels (written
    // back) when at least 501 x 501, else the whole picture.
    cv::Mat effectRegionMat(cv::Mat grey, CvRect *rect);
    void getMaxThroughValue(cv::Mat colour, cv::Mat target);
    // Display aid; the library opens no windows, so this does nothing.
    void matScaleShow(cv::Mat picture, double scale, char *title);

private:
    enum class Delivery { Grey, Colour };
    cv::Mat runMode(cv::Mat picture, Delivery delivery);
};

// The library's one instance, built at load and destroyed at unload.
extern ImagePattern gImagePattern;
