#pragma once

// The XML side of an OFD package: folders, the documents of the package and its ID counter.
// Used from the pipeline thread only, one package at a time.

#include <QByteArray>
#include <QList>
#include <QString>

// Makes folders.
class CCreateDir
{
public:
    virtual ~CCreateDir() = default;
    virtual bool bCreate(const char *path) = 0;
    virtual QByteArray splitPath(const char *path) = 0;
    // A new CLinuxCreator; the caller deletes it.
    static CCreateDir *Dir();
};

class CLinuxCreator : public CCreateDir
{
public:
    // False for a null path; true when the folder exists or was made with its parents.
    bool bCreate(const char *path) override;
    // The path up to and including its last "/" ("/" appended when missing); "./" without one.
    QByteArray splitPath(const char *path) override;
};

// One page: its picture (relative to "Res"), size in millimetres and resource ID.
struct OFDImageItem
{
    QByteArray fileName;
    double width = 0;
    double height = 0;
    int resourceId = 0;
};

class OFDXMLCreate
{
public:
    // Writes "OFD.xml" into root; stores root once written.
    bool bCreateOFDXML(const QByteArray &root);
    // Adds a page of width x height pixels (96 per inch) showing the picture name.
    bool addPage(const char *name, int width, int height, const QByteArray &root);
    bool bCreateContent(const QByteArray &pageFolder, OFDImageItem *item);
    bool bCreatePublicRes(const QByteArray &docFolder);
    bool bCreateDocument(const QByteArray &docFolder);

    int maxUnitId() const { return nextId - 1; }
    const QList<OFDImageItem> &pages() const { return pageList; }
    QString lastError() const { return error; }

    // 32 lower-case hexadecimal digits: a time-based identifier, unique within the process.
    static QByteArray documentId();

private:
    int takeId() { return nextId++; }
    bool saveDocument(const QByteArray &path, const QByteArray &xml);

    int nextId = 1;
    double areaWidth = 210;
    double areaHeight = 297;
    QList<OFDImageItem> pageList;
    QByteArray rootPath;
    QString error;
};

// One package under construction in its temporary folder.
class Img2ofd
{
public:
    Img2ofd();
    ~Img2ofd();
    Img2ofd(const Img2ofd &) = delete;
    Img2ofd &operator=(const Img2ofd &) = delete;

    // Makes root, "Doc_0/Res" (reported in pictureFolder) and "Doc_0/Pages", writes "OFD.xml".
    bool init(const char *root, QByteArray &pictureFolder);
    bool addPage(const char *name, int width, int height);
    // Writes "PublicRes.xml" and "Document.xml"; false when either could not be written.
    bool end();
    OFDXMLCreate *xml() const { return creator; }

private:
    OFDXMLCreate *creator;
    QByteArray root;
};
