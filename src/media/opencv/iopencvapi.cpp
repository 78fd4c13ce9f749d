// QImage <-> cv::Mat conversions.
#include "iopencvapi.h"

#include "framebufferpool.h"
#include "imageopslog.h"
#include "ownedbufferallocator.h"

#include <opencv2/imgproc.hpp>

#include <QVector>

#include <cstdint>

Q_LOGGING_CATEGORY(lcImageOps, "pallarix.imageops")

namespace {

// Lets a cv::Mat own a shallow copy of the QImage whose pixels it addresses: the picture's
// buffer lives as long as the last matrix header that refers to it.
class ImageHoldingAllocator final : public OwnedBufferAllocator
{
public:
    void deallocate(cv::UMatData *u) const override
    {
        // u->userdata is the heap QImage made by wrap(). Deleting it drops this matrix's hold on
        // the pixels, which are freed once no other picture shares them.
        if (!u)
            return;
        delete static_cast<QImage *>(u->userdata);
        u->userdata = nullptr;
        delete u;
    }

    // A matrix of the given type over image's pixels, holding image alive.
    cv::Mat wrap(const QImage &image, int type) const
    {
        // QImage is implicitly shared, so this heap copy uses the caller's pixels. constBits()
        // keeps it that way; bits() would detach and copy them first.
        auto *owner = new QImage(image);
        uchar *pixels = const_cast<uchar *>(owner->constBits());
        // The picture's own stride is passed on because rows can carry padding: Qt aligns rows it
        // allocates to 4 bytes, so a grey picture 5 pixels wide has a step of 8.
        const cv::Mat mat(owner->height(), owner->width(), type, pixels,
                          static_cast<size_t>(owner->bytesPerLine()));
        return adopt(mat, pixels, static_cast<size_t>(owner->sizeInBytes()), owner);
    }
};

const ImageHoldingAllocator &holdingAllocator()
{
    // Never destroyed: matrices made from pictures may outlive static destruction order.
    static const auto *allocator = new ImageHoldingAllocator;
    return *allocator;
}

const QVector<QRgb> &greyTable()
{
    // Built once, on the first call, which C++ makes thread-safe for a local static.
    static const QVector<QRgb> table = [] {
        QVector<QRgb> t(256);
        for (int i = 0; i < 256; ++i)
            t[i] = qRgb(i, i, i);
        return t;
    }();
    return table;
}

bool hasGreyOpaqueColours(const QImage &image)
{
    const QVector<QRgb> table = image.colorTable();
    // A single transparent or coloured entry rules grey out, since Grayscale8 can hold neither. An
    // empty table passes.
    for (QRgb c : table) {
        if (qAlpha(c) != 255 || qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
            return false;
    }
    return true;
}

// The format a picture outside the directly mapped ones is converted to first.
QImage::Format intermediateFormat(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale16:
        return QImage::Format_Grayscale8;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        if (hasGreyOpaqueColours(image))
            return QImage::Format_Grayscale8;
        break;
    default:
        break;
    }
    // Palette pictures that failed the grey test come through here too, so a transparent palette
    // entry ends up as real alpha.
    if (image.hasAlphaChannel()) {
        return image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied
            ? QImage::Format_ARGB32_Premultiplied
            : QImage::Format_ARGB32;
    }
    return QImage::Format_BGR888;
}

} // namespace

cv::Mat IOpencvApi::cvImage2Mat(QImage image)
{
    if (image.isNull())
        return cv::Mat();

    switch (image.format()) {
    case QImage::Format_Indexed8:
        // An identity grey table (or none): the indices are the grey values.
        if (!image.isGrayscale())
            break;
        Q_FALLTHROUGH();
    case QImage::Format_Grayscale8:
        return holdingAllocator().wrap(image, CV_8UC1);
    // On a little-endian machine a 0xAARRGGBB pixel lies in memory as B, G, R, A, which is the
    // channel order matrices use here, so no bytes have to move.
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return holdingAllocator().wrap(image, CV_8UC4);
    case QImage::Format_BGR888:
        return holdingAllocator().wrap(image, CV_8UC3);
    case QImage::Format_RGB888: {
        const cv::Mat rgb(image.height(), image.width(), CV_8UC3,
                          const_cast<uchar *>(image.constBits()),
                          static_cast<size_t>(image.bytesPerLine()));
        // cvtColor keeps a destination that already has the right size and type, so the swapped
        // pixels land in this buffer. The result does not refer to image, which may go away on
        // return.
        cv::Mat bgr = FrameBufferPool::newMat(image.height(), image.width(), CV_8UC3);
        cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
        return bgr;
    }
    default:
        break;
    }
    // Every format intermediateFormat() can return has a direct case above, so the call below
    // recurses only once. The matrix it gives holds its own copy of converted, which outlives this
    // local.
    const QImage converted = image.convertToFormat(intermediateFormat(image));
    if (converted.isNull())
        return cv::Mat();
    return cvImage2Mat(converted);
}

QImage IOpencvApi::cvMat2Image(cv::Mat mat)
{
    if (mat.empty())
        return QImage();
    if (mat.dims != 2) {
        qCCritical(lcImageOps) << "ERROR: Mat could not be converted to QImage.";
        return QImage();
    }

    switch (mat.type()) {
    case CV_8UC4: {
        const bool aligned
            = (reinterpret_cast<std::uintptr_t>(mat.data) & 3u) == 0 && mat.step[0] % 4 == 0;
        // A null mat.u means the matrix does not own its memory, so holding a header would not
        // keep the pixels alive.
        if (mat.u != nullptr && aligned) {
            // Read-only view; the picture keeps the matrix buffer alive.
            auto *keep = new cv::Mat(mat);
            const uchar *pixels = keep->data; // const: the picture copies before any write
            QImage view(
                pixels, keep->cols, keep->rows, static_cast<int>(keep->step[0]),
                QImage::Format_RGB32, [](void *m) { delete static_cast<cv::Mat *>(m); }, keep);
            // A null picture has not taken over keep, so it is deleted by hand and the copying
            // path below is tried.
            if (!view.isNull())
                return view;
            delete keep;
        }
        // The buffer isn't reference-counted (or is unaligned): copy it.
        QImage out = FrameBufferPool::newImage(mat.cols, mat.rows, QImage::Format_RGB32);
        if (out.isNull())
            return QImage();
        cv::Mat dst(mat.rows, mat.cols, CV_8UC4, out.bits(),
                    static_cast<size_t>(out.bytesPerLine()));
        mat.copyTo(dst);
        return out;
    }
    case CV_8UC3: {
        QImage out = FrameBufferPool::newImage(mat.cols, mat.rows, QImage::Format_RGB888);
        if (out.isNull())
            return QImage();
        cv::Mat dst(mat.rows, mat.cols, CV_8UC3, out.bits(),
                    static_cast<size_t>(out.bytesPerLine()));
        cv::cvtColor(mat, dst, cv::COLOR_BGR2RGB);
        return out;
    }
    case CV_8UC1: {
        QImage out = FrameBufferPool::newImage(mat.cols, mat.rows, QImage::Format_Indexed8);
        if (out.isNull())
            return QImage();
        // Indexed8 pixels are only indices; this table makes index i the grey i. It also lets
        // cvImage2Mat() map the picture straight back to CV_8UC1.
        out.setColorTable(greyTable());
        cv::Mat dst(mat.rows, mat.cols, CV_8UC1, out.bits(),
                    static_cast<size_t>(out.bytesPerLine()));
        mat.copyTo(dst);
        return out;
    }
    default:
        qCCritical(lcImageOps) << "ERROR: Mat could not be converted to QImage.";
        return QImage();
    }
}
