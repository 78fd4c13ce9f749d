#pragma once

// Multi-page TIFF files made by the tests through libtiff, and their pages as tiffinfo reports
// them.

#include "exportstest.h"

#include <QRegularExpression>
#include <QSize>
#include <QVector>

#include <opencv2/imgproc.hpp>

#include <tiffio.h>

#include <vector>

namespace tiffpagestest {

// The kinds of page a TIFF may hold. Float pages are beyond what the program edits.
enum class Page { RgbLzw, GreyJpeg, Bilevel, Grey16, Palette, RgbaDeflate, Float };

template<class T> QList<T> repeated(int count, const T &value)
{
    return QVector<T>(count, value).toList();
}

// A small scene that differs from page to page: a light page, dark lines, a block in the
// middle rows whose place moves with index.
inline cv::Mat pageScene(int width, int height, int index)
{
    cv::Mat bgr(height, width, CV_8UC3, cv::Scalar(225, 230, 235));
    for (int y = height / 6; y < height; y += qMax(2, height / 6))
        cv::line(bgr, { width / 8, y }, { width * 7 / 8, y }, cv::Scalar(40, 40, 40), 1);
    const int x = (index * 13) % qMax(1, width - width / 4);
    bgr(cv::Rect(x, height * 3 / 8, width / 4, height / 4))
        .setTo(cv::Scalar(20 * (index % 10), 60, 200));
    return bgr;
}

// Writes one page of the kind from a BGR scene; false on a libtiff failure.
inline bool writeKind(TIFF *tif, const cv::Mat &bgr, Page kind, int index, int pages)
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    int spp = 3, bps = 8, photometric = PHOTOMETRIC_RGB, compression = COMPRESSION_LZW;
    cv::Mat rows;
    switch (kind) {
    case Page::RgbLzw:
        cv::cvtColor(bgr, rows, cv::COLOR_BGR2RGB);
        break;
    case Page::GreyJpeg:
        spp = 1, photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_JPEG;
        rows = grey;
        break;
    case Page::Bilevel: {
        spp = 1, bps = 1, photometric = PHOTOMETRIC_MINISWHITE, compression = COMPRESSION_CCITTFAX4;
        rows = cv::Mat::zeros(bgr.rows, (bgr.cols + 7) / 8, CV_8UC1);
        for (int y = 0; y < bgr.rows; ++y)
            for (int x = 0; x < bgr.cols; ++x)
                if (grey.at<uchar>(y, x) < 128)
                    rows.at<uchar>(y, x / 8) |= uchar(0x80 >> (x % 8));
        break;
    }
    case Page::Grey16:
        spp = 1, bps = 16, photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
        grey.convertTo(rows, CV_16U, 257);
        break;
    case Page::Palette: {
        spp = 1, photometric = PHOTOMETRIC_PALETTE, compression = COMPRESSION_PACKBITS;
        rows = grey;
        break;
    }
    case Page::RgbaDeflate:
        spp = 4, compression = COMPRESSION_ADOBE_DEFLATE;
        cv::cvtColor(bgr, rows, cv::COLOR_BGR2RGBA);
        break;
    case Page::Float:
        spp = 1, bps = 32, photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
        grey.convertTo(rows, CV_32F, 1.0 / 255);
        break;
    }
    bool ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE)
        && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(bgr.cols))
        && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(bgr.rows))
        && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps)
        && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp)
        && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric)
        && TIFFSetField(tif, TIFFTAG_COMPRESSION, compression)
        && TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(index), uint16_t(pages))
        && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    if (ok && kind == Page::Float)
        ok = TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    if (ok && kind == Page::RgbaDeflate) {
        const uint16_t extra[] = { EXTRASAMPLE_UNASSALPHA };
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (ok && kind == Page::Palette) {
        static std::vector<uint16_t> ramp;
        ramp.resize(256);
        for (int i = 0; i < 256; ++i)
            ramp[size_t(i)] = uint16_t(i * 257);
        ok = TIFFSetField(tif, TIFFTAG_COLORMAP, ramp.data(), ramp.data(), ramp.data());
    }
    for (int y = 0; ok && y < rows.rows; ++y)
        ok = TIFFWriteScanline(tif, rows.ptr(y), uint32_t(y), 0) >= 0;
    return ok && TIFFWriteDirectory(tif);
}

// A TIFF of the pages given, each width x height.
inline bool writeTiff(const QString &path, const QList<Page> &kinds, int width, int height)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    bool ok = true;
    for (int i = 0; ok && i < kinds.size(); ++i)
        ok = writeKind(tif, pageScene(width, height, i), kinds.at(i), i, kinds.size());
    TIFFClose(tif);
    return ok;
}

// Overwrites the first strip of page (from 0) of the TIFF at path, from a quarter of it on,
// with bytes that are no code an LZW table holds; false when there is no such page.
inline bool damagePage(const QString &path, int page)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return false;
    qint64 offset = -1, count = 0;
    if (TIFFSetDirectory(tif, tdir_t(page))) {
        offset = qint64(TIFFGetStrileOffset(tif, 0));
        count = qint64(TIFFGetStrileByteCount(tif, 0));
    }
    TIFFClose(tif);
    QFile file(path);
    if (offset < 0 || count < 4 || !file.open(QIODevice::ReadWrite)
        || !file.seek(offset + count / 4))
        return false;
    const QByteArray ones(int(count - count / 4), char(0xFF));
    return file.write(ones) == ones.size();
}

// The size of every page, in file order, as tiffinfo reports them.
inline QList<QSize> pageSizes(const QString &path)
{
    const QString info = exportstest::run(QStringLiteral("tiffinfo"), { path });
    static const QRegularExpression size(
        QStringLiteral("Image Width: (\\d+) Image Length: (\\d+)"));
    QList<QSize> sizes;
    auto it = size.globalMatch(info);
    while (it.hasNext()) {
        const auto match = it.next();
        sizes << QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    if (info.count(QStringLiteral("TIFF Directory")) != sizes.size())
        return {};
    return sizes;
}

} // namespace tiffpagestest
