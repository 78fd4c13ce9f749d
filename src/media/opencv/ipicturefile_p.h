#pragma once

// The whole-picture checks of ipicturefile.cpp, one file per library: each decodes every byte
// of the picture's data with the format's own library and takes any error or warning as a
// refusal.

#include "opencv/ipicturefile.h"
#include "opencv/ipicturefile_jpegscan.h"

#include <QtGlobal>

#include <opencv2/core.hpp>

typedef struct tiff TIFF;

namespace IPictureFile {
namespace detail {

// The bytes of a picture: a regular file's descriptor (read from its start), or memory.
struct Input
{
    int fd = -1;
    const uchar *data = nullptr;
    qint64 size = 0; // of the file or the memory
    // Up to count bytes from offset into out; the count read, 0 at the end, -1 on an error.
    qint64 read(qint64 offset, void *out, qint64 count) const;
};

// libjpeg-turbo: every block of every scan decoded (at 1/8 scale), every warning an error,
// at most kMaxScans scans, arithmetic-coded data that stops before the picture's end refused.
// headerOnly stops after the header and the size's cap. Input in memory of one sequential
// Huffman scan has its codes walked instead, libjpeg judging what the walk does not find
// whole; walk, when given, gets the walk's result (Unsure when there was none).
Problem judgeJpeg(const Input &input, qint64 maxPixels, QSize *size, bool headerOnly,
                  ScanWalk *walk = nullptr);

// libpng: every row inflated, every CRC checked, every warning an error. picture, when given,
// gets the picture as stored: grey, BGR or BGRA, 8 or 16 bits.
Problem judgePng(const Input &input, qint64 maxPixels, QSize *size, bool headerOnly,
                 cv::Mat *picture);

// libtiff: every page decoded through its RGBA interface, stopping at the first error; a
// strip or tile of no bytes, or short of its uncompressed size, refused. picture, when given, gets
// the first page in 8-bit BGR, or BGRA when it has transparency.
Problem judgeTiff(const Input &input, qint64 maxPixels, QSize *size, bool headerOnly,
                  cv::Mat *picture);

// A BMP's header within the cap and every row its header claims in the data: an RLE bitmap's
// runs walked to its end of bitmap, none past its row or its picture. OpenCV decodes it after.
Problem judgeBmp(const Input &input, qint64 maxPixels, QSize *size, bool headerOnly);

// A WebP's first chunk's size within the cap, its RIFF size the file's exactly and its chunks
// filling that. OpenCV (libwebp) decodes it after.
Problem judgeWebp(const Input &input, qint64 maxPixels, QSize *size, bool headerOnly);

// A TIFF opened by path for reading whose handlers set *failed on an error or on a warning
// that tells of damage (the TIFF above reads the same way); null when libtiff can't open it.
TIFF *openTiff(const QString &path, bool *failed);
// Every strip or tile of the current page holds some bytes, and all of its bytes when the
// page is uncompressed.
bool everyPieceHasData(TIFF *tif);

constexpr int kMaxScans = 300;

bool isPng(const uchar *head, qint64 size);
bool isTiff(const uchar *head, qint64 size);
bool isBmp(const uchar *head, qint64 size);
bool isWebp(const uchar *head, qint64 size);

} // namespace detail
} // namespace IPictureFile
