#pragma once

// Picture files made by their own libraries for the picture checks: JPEGs of every coding
// libjpeg-turbo writes (baseline, progressive, arithmetic, CMYK, subsamplings, restart
// intervals, a scan script of many scans), PNGs of every layout libpng writes, BMPs (RLE8 among
// them) and WebPs, and the byte edits that damage them (a cut, a flipped bit, a lying header,
// bytes after the end).

#include <QByteArray>
#include <QtEndian>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace picturemakers {

// A typeset page under uneven light: dark text lines on paper, a shadow towards one corner,
// sensor noise.
inline cv::Mat page(int width, int height, unsigned seed)
{
    cv::Mat bgr(height, width, CV_8UC3, cv::Scalar(214, 226, 232));
    cv::RNG rng(seed);
    const double scale = qMax(0.25, height / 600.0);
    for (int y = int(40 * scale), line = 0; y < height - 10; y += int(28 * scale), ++line)
        cv::putText(bgr,
                    line % 3 == 0 ? "The quick brown fox jumps over the lazy dog 0123"
                                  : "Pack my box with five dozen liquor jugs, said Jo",
                    { int(12 * scale), y }, cv::FONT_HERSHEY_SIMPLEX, 0.6 * scale,
                    cv::Scalar(40, 35, 30), qMax(1, int(scale)), cv::LINE_AA);
    cv::Mat shade(height, width, CV_32F);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            shade.at<float>(y, x) = 1.0f - 0.35f * float(x + y) / float(width + height);
    cv::Mat f;
    bgr.convertTo(f, CV_32FC3);
    std::vector<cv::Mat> planes;
    cv::split(f, planes);
    for (cv::Mat &p : planes)
        p = p.mul(shade);
    cv::merge(planes, f);
    cv::Mat noise(height, width, CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 4);
    f += noise;
    f.convertTo(bgr, CV_8UC3);
    return bgr;
}

struct JpegOptions
{
    enum Space { Colour, Grey, Cmyk } space = Colour;
    int hSample = 2, vSample = 2; // of the luma (4:2:0)
    bool progressive = false;
    bool arithmetic = false;
    int restartRows = 0; // a restart marker every so many MCU rows
    bool manyScans = false; // a scan for each coefficient's two bits and component: 379
    int quality = 90;
};

struct JpegFailure
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] inline void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure *>(info->err)->jump, 1);
}

// picture (BGR) written by libjpeg-turbo; empty on a failure.
inline QByteArray jpeg(const cv::Mat &bgr, const JpegOptions &options)
{
    cv::Mat rows;
    J_COLOR_SPACE in = JCS_EXT_BGR;
    int components = 3;
    if (options.space == JpegOptions::Grey) {
        cv::cvtColor(bgr, rows, cv::COLOR_BGR2GRAY);
        in = JCS_GRAYSCALE;
        components = 1;
    } else if (options.space == JpegOptions::Cmyk) {
        rows.create(bgr.size(), CV_8UC4); // Adobe's inverted CMYK
        for (int y = 0; y < bgr.rows; ++y)
            for (int x = 0; x < bgr.cols; ++x) {
                const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
                const uchar k = uchar(qMax(p[0], qMax(p[1], p[2])));
                rows.at<cv::Vec4b>(y, x) = { p[2], p[1], p[0], k };
            }
        in = JCS_CMYK;
        components = 4;
    } else {
        rows = bgr;
    }
    std::vector<jpeg_scan_info> script;
    jpeg_compress_struct info;
    JpegFailure failure;
    unsigned char *out = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        free(out);
        return QByteArray();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(rows.cols);
    info.image_height = JDIMENSION(rows.rows);
    info.input_components = components;
    info.in_color_space = in;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (components > 1) {
        info.comp_info[0].h_samp_factor = options.hSample;
        info.comp_info[0].v_samp_factor = options.vSample;
    }
    info.arith_code = options.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = options.restartRows;
    if (options.progressive)
        jpeg_simple_progression(&info);
    if (options.manyScans) {
        script.push_back({ components, { 0, 1, 2, 3 }, 0, 0, 0, 0 });
        for (int c = 0; c < components; ++c)
            for (int k = 1; k < 64; ++k) {
                script.push_back({ 1, { c, 0, 0, 0 }, k, k, 0, 1 });
                script.push_back({ 1, { c, 0, 0, 0 }, k, k, 1, 0 });
            }
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.ptr(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(out), int(size));
    free(out);
    return bytes;
}

// Where the first scan's entropy-coded data starts (after its SOS segment); -1 when none.
inline int scanData(const QByteArray &jpeg)
{
    const int sos = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    if (sos < 0)
        return -1;
    return sos + 2 + (uchar(jpeg[sos + 2]) << 8 | uchar(jpeg[sos + 3]));
}

// The frame header's height and width set to height x width (any SOF).
inline QByteArray withFrameSize(QByteArray jpeg, int width, int height)
{
    for (int i = 2; i + 9 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) >= 0xC0 && uchar(jpeg[i + 1]) <= 0xCF
            && uchar(jpeg[i + 1]) != 0xC4 && uchar(jpeg[i + 1]) != 0xC8
            && uchar(jpeg[i + 1]) != 0xCC) {
            qToBigEndian<quint16>(quint16(height), jpeg.data() + i + 5);
            qToBigEndian<quint16>(quint16(width), jpeg.data() + i + 7);
            return jpeg;
        }
    return QByteArray();
}

// 32 one bits (four stuffed FF bytes) in the middle of the first scan's data: a code no
// Huffman table holds.
inline QByteArray withBadHuffmanCode(QByteArray jpeg)
{
    int at = scanData(jpeg) + (jpeg.size() - scanData(jpeg)) / 2;
    while (uchar(jpeg[at - 1]) == 0xFF || uchar(jpeg[at]) == 0x00)
        ++at;
    for (int k = 0; k < 4; ++k) {
        jpeg[at + 2 * k] = char(0xFF);
        jpeg[at + 2 * k + 1] = char(0x00);
    }
    return jpeg;
}

// ---- PNG --------------------------------------------------------------------------------

struct PngWriting
{
    std::vector<uchar> *out;
};

inline void pngWrite(png_structp png, png_bytep data, size_t size)
{
    auto *writing = static_cast<PngWriting *>(png_get_io_ptr(png));
    writing->out->insert(writing->out->end(), data, data + size);
}

inline void pngFlush(png_structp) { }

// A grey, BGR or BGRA picture of 8 or 16 bits written by libpng, interlaced when asked, with
// a text chunk; empty on a failure.
inline QByteArray png(const cv::Mat &picture, bool interlaced = false)
{
    std::vector<uchar> out;
    PngWriting writing { &out };
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return QByteArray();
    }
    png_set_write_fn(png, &writing, pngWrite, pngFlush);
    const int channels = picture.channels();
    const int type = channels == 1 ? PNG_COLOR_TYPE_GRAY
        : channels == 3            ? PNG_COLOR_TYPE_RGB
                                   : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, png_uint_32(picture.cols), png_uint_32(picture.rows),
                 picture.depth() == CV_16U ? 16 : 8, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text {};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char *>("Title");
    text.text = const_cast<char *>("A page");
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    png_set_bgr(png);
    if (picture.depth() == CV_16U)
        png_set_swap(png);
    std::vector<png_bytep> rows(size_t(picture.rows));
    for (int y = 0; y < picture.rows; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(picture.ptr(y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size()));
}

// Offset of the first chunk of type in a PNG; -1 when none.
inline int pngChunk(const QByteArray &png, const char *type)
{
    int at = 8;
    while (at + 12 <= png.size()) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        if (png.mid(at + 4, 4) == type)
            return at;
        at += 12 + length;
    }
    return -1;
}

// The chunk at offset at with its CRC computed again after its data changed.
inline void fixPngCrc(QByteArray &png, int at)
{
    const int length = int(qFromBigEndian<quint32>(png.constData() + at));
    quint32 crc = 0xFFFFFFFFu;
    for (int i = at + 4; i < at + 8 + length; ++i) {
        crc ^= uchar(png[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    qToBigEndian<quint32>(~crc, png.data() + at + 8 + length);
}

// ---- BMP and WebP ------------------------------------------------------------------------

// A picture in a format OpenCV writes (".bmp", ".webp"); params as cv::imencode's.
inline QByteArray encoded(const char *extension, const cv::Mat &picture,
                          const std::vector<int> &params = {})
{
    std::vector<uchar> out;
    if (!cv::imencode(extension, picture, out, params))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size()));
}

// An 8-bit grey picture as an RLE8 BMP with a grey palette: runs of equal pixels coded as
// runs, the rest as absolute stretches, each row ended, then the end of the bitmap. Rows are
// stored from the bottom up.
inline QByteArray rleBmp(const cv::Mat &grey)
{
    QByteArray data;
    for (int y = grey.rows - 1; y >= 0; --y) {
        const uchar *row = grey.ptr(y);
        int x = 0;
        while (x < grey.cols) {
            int run = 1;
            while (x + run < grey.cols && run < 255 && row[x + run] == row[x])
                ++run;
            if (run >= 3) {
                data += char(run);
                data += char(row[x]);
                x += run;
                continue;
            }
            // An absolute stretch up to the next run of three.
            int end = x;
            while (
                end < grey.cols && end - x < 255
                && !(end + 2 < grey.cols && row[end] == row[end + 1] && row[end] == row[end + 2]))
                ++end;
            const int count = end - x;
            if (count < 3) {
                for (int i = 0; i < count; ++i) {
                    data += char(1);
                    data += char(row[x + i]);
                }
            } else {
                data += char(0);
                data += char(count);
                data += QByteArray(reinterpret_cast<const char *>(row + x), count);
                if (count & 1)
                    data += char(0);
            }
            x = end;
        }
        data += QByteArray("\0\0", 2);
    }
    data += QByteArray("\0\1", 2);
    const int offset = 14 + 40 + 256 * 4;
    QByteArray bytes(offset, '\0');
    char *h = bytes.data();
    h[0] = 'B', h[1] = 'M';
    qToLittleEndian<quint32>(quint32(offset + data.size()), h + 2);
    qToLittleEndian<quint32>(quint32(offset), h + 10);
    qToLittleEndian<quint32>(40, h + 14);
    qToLittleEndian<qint32>(grey.cols, h + 18);
    qToLittleEndian<qint32>(grey.rows, h + 22);
    qToLittleEndian<quint16>(1, h + 26);
    qToLittleEndian<quint16>(8, h + 28);
    qToLittleEndian<quint32>(1, h + 30); // RLE8
    qToLittleEndian<quint32>(quint32(data.size()), h + 34);
    qToLittleEndian<quint32>(256, h + 46);
    for (int i = 0; i < 256; ++i)
        h[54 + 4 * i] = h[55 + 4 * i] = h[56 + 4 * i] = char(i);
    return bytes + data;
}

} // namespace picturemakers
