// New pictures that are about to be written in full.
#pragma once

#include <opencv2/core.hpp>

// A new rows x cols picture of type whose memory is already mapped in: the kernel is asked
// to back it with large pages where it can and to map it in one call. Writing a fresh
// camera-sized picture page by page otherwise costs one fault per 4 KiB, more than most
// image operations on it. A plain allocation; the picture is freed like any other.
cv::Mat freshPicture(int rows, int cols, int type);

// A picture kept between calls and written many times: mapped in now, whatever its size, so
// that its first use costs no faults page by page.
cv::Mat keptPicture(int rows, int cols, int type);
