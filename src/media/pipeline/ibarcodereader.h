#pragma once

#include <QImage>
#include <QString>

#include <memory>

class QZXing;

// Reads one barcode or QR code from a picture with QZXing: every format it knows except
// GS1 Code 128. Not thread-safe: one reader, made and used on the pipeline thread.
class IBarcodeReader
{
public:
    IBarcodeReader();
    ~IBarcodeReader();
    IBarcodeReader(const IBarcodeReader &) = delete;
    IBarcodeReader &operator=(const IBarcodeReader &) = delete;

    // The decoded text; "" when the picture holds no readable code.
    QString decode(const QImage &image);

private:
    std::unique_ptr<QZXing> reader;
};
