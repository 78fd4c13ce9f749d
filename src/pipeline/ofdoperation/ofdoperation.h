#pragma once

// OFD package writer: one picture per page, each page the picture's size at 96 pixels per
// inch. The package is built in a temporary folder under the data location's "ofd/", zipped
// to a hidden temporary file beside the target and renamed over it when complete.
// Pipeline thread only.

#include <QImage>
#include <QString>

class Img2ofd;

class OFDOperation
{
public:
    enum class Result { Failed = 1, Ok = 2 };

    static OFDOperation *instance();
    ~OFDOperation();

    // Starts a package for path, dropping one left open (and its temporary folder).
    bool create(QString path);
    // Stores the picture as a JPEG page; false when no package is open or it can't be written.
    bool append(QImage image, float unused);
    // Writes the package over the target (".ofd" appended when missing) and closes it. True
    // only when the complete package is in place.
    bool save();
    // Closes the open package without writing anything: the target stays as it was.
    void discard();
    // Why the last call failed.
    QString lastError() const { return error; }
    // The target of the open or last package, ".ofd" included once saved.
    QString targetPath() const { return target; }

private:
    OFDOperation() = default;
    void removeTemporaryFolder();

    QString target;
    QString temporaryFolder;
    QByteArray pictureFolder;
    Img2ofd *package = nullptr;
    int pageCount = 0;
    QString error;
};
