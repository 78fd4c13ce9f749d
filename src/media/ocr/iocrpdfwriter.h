#pragma once

#include "ocr/iocrpage.h"

#include <QString>

#include <memory>

namespace cv {
class Mat;
}

// A searchable PDF: each picture as a page of its own size at the page's density, with an
// invisible text layer placed word by word over it (a glyphless font whose codes are the
// text's UTF-16 units, mapped back to Unicode), so that readers select, search and copy the
// words where they are printed. A JPEG file goes in byte for byte, read again only when the
// file is written; other pictures are stored losslessly. One thread at a time.
class IOcrPdfWriter
{
public:
    IOcrPdfWriter();
    ~IOcrPdfWriter();
    IOcrPdfWriter(const IOcrPdfWriter &) = delete;
    IOcrPdfWriter &operator=(const IOcrPdfWriter &) = delete;

    // Whether the file at path is a JPEG a PDF reader shows as it is (8-bit grey or colour,
    // baseline or progressive); its size is read from the header.
    static bool passableJpeg(const QString &path, int *width = nullptr, int *height = nullptr);

    // Adds page with its picture: the JPEG file page.source when jpeg is true (the picture is
    // not needed then), else picture (8-bit grey, BGR or BGRA). False with why set.
    bool addPage(const OcrPage &page, bool jpeg, const cv::Mat &picture, QString *why);
    int pageCount() const;
    // Writes the document to fd (its current position on); false with why set.
    bool write(int fd, QString *why);

private:
    struct Document;
    std::unique_ptr<Document> d;
};
