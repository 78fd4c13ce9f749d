#pragma once

// OFD package writer: one picture per page, each page the picture's size at 96 pixels per
// inch (in millimetres with decimals). A JPEG file goes in byte for byte, other pictures as
// PNG. The package is built in a temporary folder under the data location's "ofd/", zipped
// to a hidden temporary file beside the target and renamed over it when complete.
// Pipeline thread only.

#include "pipeline/iimagetansformthread.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

class Img2ofd;
namespace cv {
class Mat;
}

class OFDOperation
{
public:
    enum class Result { Failed = 1, Ok = 2 };

    static OFDOperation *instance();
    ~OFDOperation();

    // Starts a package for path (".ofd" appended when missing), dropping one left open (and
    // its temporary folder). The hidden file beside the target that the package is zipped
    // into is made at once.
    bool create(QString path);
    // Stores the picture as a PNG page; false when no package is open or it can't be written.
    bool append(QImage image, float unused);
    enum class AppendResult { Failed = 1, Unreadable, Ok };
    // Stores the file at path as a page: a JPEG byte for byte once it is known to decode
    // completely, anything else read and stored as PNG. Unreadable: the file is skipped (no
    // page); Failed: the package can't be written.
    AppendResult appendFile(const QString &path);
    // Stores a decoded 8-bit grey or BGR page as PNG.
    AppendResult appendPicture(const cv::Mat &page);
    int pages() const { return pageCount; }
    // Writes the package over the target and closes it. True
    // only when the complete package is in place; a package without pages is refused.
    bool save();
    // Closes the open package without writing anything: the target stays as it was.
    void discard();
    // Why the last call failed.
    QString lastError() const { return error; }
    // The target of the open or last package, ".ofd" included.
    QString targetPath() const { return target; }
    // Removes the package folders an abrupt end left in the data location (not the one of an
    // open package); returns them.
    static QStringList removeLeftovers();

private:
    OFDOperation() = default;
    void removeTemporaryFolder();
    bool addEncoded(const QByteArray &bytes, const char *suffix, const QSize &size);

    QString target;
    IImageTansformThread::PendingFile zip;
    QString temporaryFolder;
    QByteArray pictureFolder;
    Img2ofd *package = nullptr;
    int pageCount = 0;
    QString error;
};
