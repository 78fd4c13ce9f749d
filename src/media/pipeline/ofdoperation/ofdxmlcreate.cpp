// OFD package documents. Every document is written through QSaveFile (complete or absent).

#include "ofdxmlcreate.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>

#include <tinyxml2.h>

#include <unistd.h>

namespace {

// Every root element binds the "ofd" prefix to this address. Element names carry the prefix as
// literal text, so the attribute name and all the "ofd:" names have to change together.
const char *const ofdNamespace = "http://www.ofdspec.org/2016";

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// Appends at the end of parent, so the order of calls is the order of elements in the file. The
// document owns the element. A null text leaves it empty, ready for children or attributes.
XMLElement *child(XMLDocument &doc, XMLElement *parent, const char *name,
                  const char *text = nullptr)
{
    XMLElement *element = doc.NewElement(name);
    if (text)
        element->SetText(text);
    parent->InsertEndChild(element);
    return element;
}

// Expects a fresh document: the declaration has to come before the root element.
XMLElement *rootElement(XMLDocument &doc, const char *name)
{
    doc.InsertFirstChild(doc.NewDeclaration());
    XMLElement *root = doc.NewElement(name);
    root->SetAttribute("xmlns:ofd", ofdNamespace);
    doc.InsertEndChild(root);
    return root;
}

QByteArray printed(const XMLDocument &doc)
{
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    // The printer owns the text behind CStr(), so it is copied into the byte array before the
    // printer goes.
    return QByteArray(printer.CStr());
}

// Millimetres with up to three decimals ("656.167", "26.458", "210").
QByteArray millimetres(double mm)
{
    // Three decimals are always written first, so trimming zeros stops at the point at the latest:
    // 210 becomes "210.000", "210." and then "210". Trimming a plain "210" would give "21".
    QByteArray text = QByteArray::number(mm, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

QByteArray box(double width, double height)
{
    return QByteArray("0 0 ") + millimetres(width) + ' ' + millimetres(height);
}

// The smallest page side written; a picture one pixel wide is about 0.265 mm.
constexpr double kMinPageMillimetres = 0.1;

// 96 pixels are 25.4 mm, so 800 pixels give about 211.667. The lower limit takes effect for zero
// or negative sizes, since one pixel is already above it.
double pageMillimetres(int pixels)
{
    return qMax(kMinPageMillimetres, pixels / 96.0 * 25.4);
}

} // namespace

// ---- folders --------------------------------------------------------------------------------

CCreateDir *CCreateDir::Dir()
{
    return new CLinuxCreator;
}

bool CLinuxCreator::bCreate(const char *path)
{
    if (!path)
        return false;
    const QString folder = QString::fromUtf8(path);
    return QDir(folder).exists() || QDir().mkpath(folder);
}

QByteArray CLinuxCreator::splitPath(const char *path)
{
    const QByteArray text(path ? path : "");
    // A null path counts as empty. "a/b.xml" gives "a/", and "b.xml" has no slash and gives "./".
    const int slash = text.lastIndexOf('/');
    return slash < 0 ? QByteArray("./") : text.left(slash + 1);
}

// ---- documents ------------------------------------------------------------------------------

QByteArray OFDXMLCreate::documentId()
{
    // The network address of the time-based layout is replaced by a random value drawn once
    // per process, so no hardware id goes into shared documents.
    static const quint64 node = QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFULL;
    static QMutex lock;
    static quint64 last = 0;
    // Milliseconds since 1970, scaled to steps of 100 nanoseconds.
    quint64 t = quint64(QDateTime::currentMSecsSinceEpoch()) * 10000ULL;
    {
        QMutexLocker locker(&lock);
        // Two calls in the same millisecond, or a clock set back, would repeat a value; counting
        // on from the last one keeps the values strictly rising within the process.
        if (t <= last)
            t = last + 1;
        last = t;
    }
    // The low 32 bits of the time go first, then the next 16, then 12 of the top ones:
    // 0x0123456789ABCDEF becomes 0x89ABCDEF45670123.
    const quint64 first
        = ((t & 0xFFFFFFFFULL) << 32) | (((t >> 32) & 0xFFFFULL) << 16) | ((t >> 48) & 0xFFFULL);
    const quint64 second = (quint64(::getpid() & 0xFFFF) << 48) | node;
    // number() drops leading zeros, so each half is padded to 16 digits; otherwise the identifier
    // could be shorter than 32.
    return QByteArray::number(first, 16).rightJustified(16, '0')
        + QByteArray::number(second, 16).rightJustified(16, '0');
}

bool OFDXMLCreate::saveDocument(const QByteArray &path, const QByteArray &xml)
{
    QSaveFile file(QString::fromUtf8(path));
    // Nothing appears under the final name until commit() succeeds. After a failed open or a short
    // write commit() is not reached, and the file object drops its temporary file when destroyed.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2")
                    .arg(QString::fromUtf8(path), file.errorString());
        return false;
    }
    return true;
}

bool OFDXMLCreate::bCreateOFDXML(const QByteArray &root)
{
    XMLDocument doc;
    XMLElement *ofd = rootElement(doc, "ofd:OFD");
    ofd->SetAttribute("DocType", "OFD");
    ofd->SetAttribute("Version", "1.0");
    XMLElement *body = child(doc, ofd, "ofd:DocBody");
    XMLElement *info = child(doc, body, "ofd:DocInfo");
    child(doc, info, "ofd:DocID", documentId().constData());
    child(doc, info, "ofd:Title", "New OFD Page");
    const QDate today = QDate::currentDate();
    const QByteArray date
        = QString::asprintf("%04d-%02d-%02d", today.year(), today.month(), today.day()).toLatin1();
    child(doc, info, "ofd:Author", "Pallarix");
    child(doc, info, "ofd:CreationDate", date.constData());
    child(doc, info, "ofd:ModDate", date.constData());
    child(doc, info, "ofd:Creator", "Pallarix");
    // Has to match the folder made by Img2ofd::init and the file name written by bCreateDocument.
    child(doc, body, "ofd:DocRoot", "Doc_0/Document.xml");
    if (!saveDocument(root + "/OFD.xml", printed(doc)))
        return false;
    rootPath = root;
    return true;
}

bool OFDXMLCreate::addPage(const char *name, int width, int height, const QByteArray &root)
{
    if (!name)
        return false;
    OFDImageItem item;
    item.fileName = name;
    item.width = pageMillimetres(width);
    item.height = pageMillimetres(height);
    // The folder number is the count of pages stored so far, and the list grows only after
    // success. A failed page therefore leaves its number to the next one, and bCreateDocument can
    // rebuild the same paths from the list index.
    const QByteArray folder = root + "/Doc_0/Pages/Page_" + QByteArray::number(pageList.size());
    if (!QDir().mkpath(QString::fromUtf8(folder))) {
        error = QStringLiteral("cannot make %1").arg(QString::fromUtf8(folder));
        return false;
    }
    if (!bCreateContent(folder, &item))
        return false;
    // Width and height grow separately from 210 x 297: pages of 300 x 100 and 100 x 400 give an
    // area of 300 x 400.
    areaWidth = qMax(areaWidth, item.width);
    areaHeight = qMax(areaHeight, item.height);
    pageList << item;
    return true;
}

bool OFDXMLCreate::bCreateContent(const QByteArray &pageFolder, OFDImageItem *item)
{
    // IDs are taken only for a page that is written, so the counter matches the pages.
    const int saved = nextId;
    XMLDocument doc;
    XMLElement *page = rootElement(doc, "ofd:Page");
    XMLElement *area = child(doc, page, "ofd:Area");
    child(doc, area, "ofd:PhysicalBox", box(item->width, item->height).constData());
    XMLElement *content = child(doc, page, "ofd:Content");
    XMLElement *layer = child(doc, content, "ofd:Layer");
    layer->SetAttribute("ID", takeId());
    XMLElement *object = child(doc, layer, "ofd:ImageObject");
    object->SetAttribute("ID", takeId());
    // Kept in the item because bCreatePublicRes has to declare the picture under this same ID. The
    // first page takes 1 for its layer, 2 for its object and 3 for its picture.
    item->resourceId = takeId();
    object->SetAttribute("ResourceID", item->resourceId);
    object->SetAttribute("Boundary", box(item->width, item->height).constData());
    // The matrix scales the picture's unit square to the full page, without rotation or shift.
    const QByteArray ctm = millimetres(item->width) + " 0 0 " + millimetres(item->height) + " 0 0";
    object->SetAttribute("CTM", ctm.constData());
    if (!saveDocument(pageFolder + "/Content.xml", printed(doc))) {
        nextId = saved;
        return false;
    }
    return true;
}

bool OFDXMLCreate::bCreatePublicRes(const QByteArray &docFolder)
{
    XMLDocument doc;
    XMLElement *res = rootElement(doc, "ofd:Res");
    res->SetAttribute("BaseLoc", "Res");
    XMLElement *fonts = child(doc, res, "ofd:Fonts");
    for (const char *font : { "宋体", "黑体" }) {
        XMLElement *element = child(doc, fonts, "ofd:Font");
        element->SetAttribute("ID", takeId());
        element->SetAttribute("FontName", font);
        element->SetAttribute("FamilyName", font);
    }
    XMLElement *spaces = child(doc, res, "ofd:ColorSpaces");
    XMLElement *space = child(doc, spaces, "ofd:ColorSpace");
    space->SetAttribute("ID", takeId());
    space->SetAttribute("Type", "RGB");
    XMLElement *medias = child(doc, res, "ofd:MultiMedias");
    for (const OFDImageItem &item : qAsConst(pageList)) {
        XMLElement *media = child(doc, medias, "ofd:MultiMedia");
        // Reuses the ID the page content already refers to; a new one would break that link.
        media->SetAttribute("ID", item.resourceId);
        media->SetAttribute("Type", "Image");
        // The format is told from the name alone, and only a lower-case ".jpg" counts as JPEG.
        media->SetAttribute("Format", item.fileName.endsWith(".jpg") ? "JPEG" : "PNG");
        child(doc, media, "ofd:MediaFile", item.fileName.constData());
    }
    return saveDocument(docFolder + "/PublicRes.xml", printed(doc));
}

bool OFDXMLCreate::bCreateDocument(const QByteArray &docFolder)
{
    XMLDocument doc;
    XMLElement *document = rootElement(doc, "ofd:Document");
    XMLElement *common = child(doc, document, "ofd:CommonData");
    // Created now to stand first in its parent but filled last, because the page entries below
    // still take IDs. With two pages, the contents use 1 to 6, the resources 7 to 9 and the page
    // entries 10 and 11, so the maximum is 11.
    XMLElement *maxId = child(doc, common, "ofd:MaxUnitID");
    XMLElement *area = child(doc, common, "ofd:PageArea");
    child(doc, area, "ofd:PhysicalBox", box(areaWidth, areaHeight).constData());
    child(doc, common, "ofd:PublicRes", "PublicRes.xml");
    XMLElement *pages = child(doc, document, "ofd:Pages");
    for (int i = 0; i < pageList.size(); ++i) {
        XMLElement *page = child(doc, pages, "ofd:Page");
        page->SetAttribute("ID", takeId());
        page->SetAttribute("BaseLoc",
                           QStringLiteral("Pages/Page_%1/Content.xml").arg(i).toUtf8().constData());
    }
    maxId->SetText(maxUnitId());
    return saveDocument(docFolder + "/Document.xml", printed(doc));
}

// ---- one package ----------------------------------------------------------------------------

Img2ofd::Img2ofd()
    : creator(new OFDXMLCreate)
{
}

Img2ofd::~Img2ofd()
{
    delete creator;
}

bool Img2ofd::init(const char *rootPath, QByteArray &pictureFolder)
{
    if (!rootPath)
        return false;
    CCreateDir *dirs = CCreateDir::Dir();
    const QByteArray base(rootPath);
    // The root folder has to exist before "OFD.xml" is written into it, and each step runs only if
    // the ones before succeeded. There is no early return, so dirs is always deleted.
    bool ok = dirs->bCreate(base.constData());
    if (ok && (ok = dirs->bCreate((base + "/Doc_0/Res").constData())))
        pictureFolder = base + "/Doc_0/Res";
    ok = ok && dirs->bCreate((base + "/Doc_0/Pages").constData());
    ok = ok && creator->bCreateOFDXML(base);
    // addPage and end build their paths on root, so they need an init that returned true.
    if (ok)
        root = base;
    delete dirs;
    return ok;
}

bool Img2ofd::addPage(const char *name, int width, int height)
{
    return creator->addPage(name, width, height, root);
}

bool Img2ofd::end()
{
    const QByteArray doc = root + "/Doc_0";
    // The resources come first because they take IDs that the maximum in "Document.xml" must
    // cover. The document is still written when they fail, but the result is then false.
    const bool resources = creator->bCreatePublicRes(doc);
    return creator->bCreateDocument(doc) && resources;
}
