// A rescan or scan insertion asked for on the Document page, served on the capture pages: the
// capture that served the request takes the entry's place, later captures become new entries,
// and a rescan rejected in the Scanner's auto preview leaves the original picture in place.

#include "../../testtime.h"
#include "../doccamera/doccameratest.h"
#include "../scanner/scannertest.h"

#include "app/iappstate.h"
#include "customui/components/iautopreviewframe.h"
#include "customui/components/iimglist.h"
#include "customui/components/iviewimglist.h"
#include "customui/document/idocument.h"
#include "customui/document/ijumpframe.h"
#include "customui/scanner/iscannerbars.h"
#include "service/iconfigureservice.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

using pagetest::checksum;

IImgList *documentList()
{
    return pagetest::frame()->document()->imgList();
}

bool listed(const QString &path)
{
    for (const QStringList &entry : documentList()->getAllPath(false)) {
        if (entry.contains(path))
            return true;
    }
    return false;
}

// Three single pictures in folder as the Document page's list, the middle one current.
QStringList listThree(const QString &folder)
{
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    IImgList *list = documentList();
    list->clearItem(false);
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(200 - 40 * i, 190, 180));
        const QString path = folder + QStringLiteral("/old%1.jpg").arg(i);
        picture.save(path, "JPEG", 90);
        list->insertItemx(picture.scaled(150, 150, Qt::KeepAspectRatio), path, QImage(), QString());
        paths << path;
    }
    list->setCurrentRow(1);
    return paths;
}

// The current entry's button (0 "Replacement Scan", 1 "Scan Insertion"), then the scan type
// dialog's button (0 "Camera Scanner", 1 "Book Scanner").
void request(int entryButton, int scanType)
{
    pagetest::answerModal([scanType](QWidget *modal) {
        auto *dialog = qobject_cast<IJumpFrame *>(modal);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->scanButton(scanType), Qt::LeftButton);
    });
    pagetest::frame()->document()->slItemButtonClick(false, entryButton);
}

} // namespace

class TestRescanServe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(1600, 1200));
        IConfigureService::instance()->set(&ISettings::createFolderByDate, false);
        // A first visit of the Doccamera page, so that the window's start-up work is over.
        pagetest::setCameras({ { pagetest::kDefaultGroup, doccameratest::cameraKeys() } });
        pagetest::switchPage(IBaseFrame::DOCCAMERA);
        QVERIFY(pagetest::waitForFrames(3, kHangMs));
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        QTRY_VERIFY_WITH_TIMEOUT(!pagetest::frame()->imageThread()->isRunning(), kHangMs);
    }
    void cleanup()
    {
        IConfigureService::instance()->setScannerAutoPreview(false);
        appState().takePhoto = TakePhotoData();
        IConfigureService::instance()->set(&ISettings::photoPath, pagetest::photoFolder() + '/');
        pagetest::switchPage(IBaseFrame::DOCUMENT);
    }

    // Two captures on the Doccamera page under one request: the first is the rescan or the
    // insertion, the second a new entry; no file leaves the list, none is overwritten twice.
    void twoCapturesOneRequest_data()
    {
        QTest::addColumn<int>("entryButton");
        QTest::newRow("replacement scan") << 0;
        QTest::newRow("scan insertion") << 1;
    }
    void twoCapturesOneRequest()
    {
        QFETCH(int, entryButton);
        const QString folder = pagetest::scenarioFolder("rescan", QTest::currentDataTag());
        IConfigureService::instance()->set(&ISettings::photoPath, folder + '/');
        const QStringList olds = listThree(folder);
        const QByteArray original = checksum(olds[1]);
        pagetest::setCameras({ { pagetest::kDefaultGroup, doccameratest::cameraKeys() } });
        request(entryButton, 0);
        QCOMPARE(appState().pageToken.load(), int(IBaseFrame::DOCCAMERA));
        QVERIFY(pagetest::waitForFrames(3, kHangMs));
        const QString target = appState().takePhoto.filePath;

        const doccameratest::Shot first = doccameratest::capture();
        QCOMPARE(first.path, target);
        const QByteArray rescan = checksum(target);
        QVERIFY(rescan != original);
        const doccameratest::Shot second = doccameratest::capture();
        QVERIFY(!second.path.isEmpty());
        QVERIFY(second.path != target);
        QCOMPARE(checksum(target), rescan);

        pagetest::switchPage(IBaseFrame::DOCUMENT);
        IImgList *list = documentList();
        // The second capture is listed by the pipeline, a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(listed(second.path), kHangMs);
        if (entryButton == 0) {
            QCOMPARE(list->count(), 4);
            QCOMPARE(list->currentRow(), 1);
            QCOMPARE(list->currentThumbnailPath().value(0), target);
        } else {
            QCOMPARE(list->count(), 5);
            QCOMPARE(list->currentRow(), 2);
            QCOMPARE(list->currentThumbnailPath().value(0), olds[1]);
            list->setCurrentRow(1);
            QCOMPARE(list->currentThumbnailPath().value(0), target);
            QCOMPARE(checksum(olds[1]), original);
        }
        for (const QString &path : { olds[0], olds[2] })
            QVERIFY2(listed(path) && QFile::exists(path), qPrintable(path));
        QCOMPARE(checksum(target), rescan);
        QVERIFY(QFile::exists(second.path));
        QVERIFY(!appState().takePhoto.enable);
    }

    // A replacement scan on the Scanner page in Document mode with the auto preview: Book and
    // Certificate mode cannot serve it and are off; Rescan in the preview puts the original
    // back, the next scan is the rescan again and Save keeps it, with nothing left beside it.
    void autoPreviewRescanKeepsOriginal()
    {
        const QString folder = pagetest::scenarioFolder("rescan", "auto-preview");
        IConfigureService::instance()->set(&ISettings::photoPath, folder + '/');
        const QStringList olds = listThree(folder);
        const QByteArray original = checksum(olds[1]);
        IConfigureService::instance()->setScannerAutoPreview(true);
        pagetest::setCameras(
            { { QStringLiteral("s"), scannertest::scannerRow(scannertest::documentRow()) } });
        request(0, 1);
        QCOMPARE(appState().pageToken.load(), int(IBaseFrame::SCANNER));
        QVERIFY(pagetest::waitForFrames(3, kHangMs));
        IScanner *page = scannertest::page();
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnable(1), kHangMs);
        QVERIFY(!page->leftBar->isEnable(SCANNER_MODE_BOOK));
        QVERIFY(!page->leftBar->isEnable(SCANNER_MODE_CERTIFICATE));
        QTest::mouseClick(page->leftBar->button(SCANNER_MODE_DOCUMENT), Qt::LeftButton);
        QVERIFY(pagetest::waitForFrames(10)); // the border is found on live frames
        const QStringList before = scannertest::filesIn(folder);

        auto scan = [&] {
            if (page->autoPreviewFrame)
                page->autoPreviewFrame->setAutoSaveInterval(60000);
            scannertest::ScanWatch watch;
            QTest::mouseClick(page->button(1), Qt::LeftButton);
            QVERIFY(watch.wait());
            QCOMPARE(watch.images.size(), 1);
            QCOMPARE(watch.images.first().at(1).toString(), olds[1]);
            QVERIFY(page->autoPreviewFrame && page->autoPreviewFrame->isVisible());
            QVERIFY(checksum(olds[1]) != original);
        };
        scan();
        QTest::mouseClick(page->autoPreviewFrame->rescanButton(), Qt::LeftButton);
        QVERIFY(!page->autoPreviewFrame->isVisible());
        QCOMPARE(checksum(olds[1]), original);
        QCOMPARE(scannertest::filesIn(folder), before);

        scan();
        const QByteArray rescan = checksum(olds[1]);
        QTest::mouseClick(page->autoPreviewFrame->saveButton(), Qt::LeftButton);
        QCOMPARE(checksum(olds[1]), rescan);
        QCOMPARE(scannertest::filesIn(folder), before);
        QCOMPARE(page->imgList->count(), 1);

        pagetest::switchPage(IBaseFrame::DOCUMENT);
        IImgList *list = documentList();
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentThumbnailPath().value(0), olds[1]);
        QCOMPARE(checksum(olds[1]), rescan);
        QVERIFY(page->leftBar->isEnable(SCANNER_MODE_BOOK));
        QVERIFY(page->leftBar->isEnable(SCANNER_MODE_CERTIFICATE));
        QTest::mouseClick(page->leftBar->button(SCANNER_MODE_ORIGINAL), Qt::LeftButton);
    }

    // A replacement scan borrows the Scanner page without taking the user's scan mode: the
    // mode stays checked and in the settings file throughout. One that can serve it (Document,
    // with its auto preview and Rescan) scans so; one that cannot (Book) gives its single
    // picture as Original.
    void replacementKeepsTheUsersMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("document") << int(SCANNER_MODE_DOCUMENT);
        QTest::newRow("book") << int(SCANNER_MODE_BOOK);
    }
    void replacementKeepsTheUsersMode()
    {
        QFETCH(int, mode);
        const QString folder = pagetest::scenarioFolder(
            "rescan", QStringLiteral("mode-%1").arg(QTest::currentDataTag()));
        IConfigureService::instance()->set(&ISettings::photoPath, folder + '/');
        IConfigureService *config = IConfigureService::instance();
        config->setScannerAutoPreview(true);
        pagetest::setCameras(
            { { QStringLiteral("s"), scannertest::scannerRow(scannertest::documentRow()) } });
        // The user's mode, chosen on the page before the request.
        pagetest::switchPage(IBaseFrame::SCANNER);
        QVERIFY(pagetest::waitForFrames(3, kHangMs));
        IScanner *page = scannertest::page();
        QTest::mouseClick(page->leftBar->button(mode), Qt::LeftButton);
        QCOMPARE(int(config->scannerMode()), mode);
        const QStringList olds = listThree(folder);

        request(0, 1);
        QCOMPARE(appState().pageToken.load(), int(IBaseFrame::SCANNER));
        QVERIFY(pagetest::waitForFrames(3, kHangMs));
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnable(1), kHangMs);
        QCOMPARE(int(config->scannerMode()), mode);
        QCOMPARE(config->readValue("scanner/mode").toInt(), mode);
        QVERIFY(page->leftBar->isChecked(mode));
        if (mode == SCANNER_MODE_DOCUMENT)
            QVERIFY(pagetest::waitForFrames(10)); // the border is found on live frames
        scannertest::ScanWatch watch;
        QTest::mouseClick(page->button(1), Qt::LeftButton);
        QVERIFY(watch.wait());
        QCOMPARE(watch.images.size(), 1);
        QCOMPARE(watch.images.first().at(1).toString(), olds[1]);
        QVERIFY(watch.images.first().at(3).toString().isEmpty()); // one picture, no pair
        if (mode == SCANNER_MODE_DOCUMENT) {
            QVERIFY(page->autoPreviewFrame && page->autoPreviewFrame->isVisible());
            QVERIFY(page->autoPreviewFrame->rescanButton()->isVisible());
            QTest::mouseClick(page->autoPreviewFrame->saveButton(), Qt::LeftButton);
        }
        QCOMPARE(config->readValue("scanner/mode").toInt(), mode);

        pagetest::switchPage(IBaseFrame::DOCUMENT);
        QVERIFY(!appState().takePhoto.enable);
        QCOMPARE(int(config->scannerMode()), mode);
        QCOMPARE(config->readValue("scanner/mode").toInt(), mode);
        QVERIFY(page->leftBar->isChecked(mode));
        QVERIFY(page->leftBar->isEnable(SCANNER_MODE_BOOK));
        QTest::mouseClick(page->leftBar->button(SCANNER_MODE_ORIGINAL), Qt::LeftButton);
    }
};

PAGETEST_MAIN(TestRescanServe)
#include "tst_rescanserve.moc"
