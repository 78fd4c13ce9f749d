// The laser lines' own pages, before the export picks the straighter of these and the photo
// alone's: the laser path run on copies of the inputs, the frames at its working size.
#pragma once

#include "laser/redlinedell.h"

#include <opencv2/imgproc.hpp>

inline int laserLinesOnly(int type, const cv::Mat &photo, const cv::Mat &plain,
                          const cv::Mat &laser, cv::Mat &whole, cv::Mat &left, cv::Mat &right,
                          int *info, int splitPages = 1, int cutMode = 0, int blankCheck = 1)
{
    RedLineDell path;
    path.setMachineParam(type);
    const cv::Size work = path.frameWorkSize(plain.size());
    cv::Mat ownPlain, ownLaser;
    cv::resize(plain, ownPlain, work);
    cv::resize(laser, ownLaser, work);
    return path.imageDell_N(ownPlain, ownLaser, photo.clone(), whole, left, right, splitPages, info,
                            cutMode, blankCheck, false, 1);
}
