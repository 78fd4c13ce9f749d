/*
 * Reads barcodes from a QImage through a QZXing decoder that is created and set up once, in the
 * constructor, and reused by each decode call.
 */
#include "pipeline/ibarcodereader.h"

#include <QZXing.h>

IBarcodeReader::IBarcodeReader()
    : reader(new QZXing)
{
    // The formats are flags joined into one mask; a kind of code left out of it is not looked for.
    reader->setDecoder(QZXing::DecoderFormat_Aztec | QZXing::DecoderFormat_CODABAR
                       | QZXing::DecoderFormat_CODE_39 | QZXing::DecoderFormat_CODE_93
                       | QZXing::DecoderFormat_CODE_128 | QZXing::DecoderFormat_DATA_MATRIX
                       | QZXing::DecoderFormat_EAN_8 | QZXing::DecoderFormat_EAN_13
                       | QZXing::DecoderFormat_ITF | QZXing::DecoderFormat_MAXICODE
                       | QZXing::DecoderFormat_PDF_417 | QZXing::DecoderFormat_QR_CODE
                       | QZXing::DecoderFormat_RSS_14 | QZXing::DecoderFormat_RSS_EXPANDED
                       | QZXing::DecoderFormat_UPC_A | QZXing::DecoderFormat_UPC_E
                       | QZXing::DecoderFormat_UPC_EAN_EXTENSION);
}

IBarcodeReader::~IBarcodeReader() = default;

// A null image gives a null string without reaching the decoder.
QString IBarcodeReader::decode(const QImage &image)
{
    if (image.isNull())
        return QString();
    // Whole picture, no smooth scaling.
    return reader->decodeImage(image, -1, -1, false);
}
