// The scan preview: automatic save after its timeout, Save, Rescan with the file counter's
// step back, and the thumbnail size.

#include "../../testtime.h"
#include "customui/components/iautopreviewframe.h"
#include "kit/iitoolbutton.h"
#include "liststest.h"
#include "service/iconfigureservice.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace liststest;

// Takes the scan preview through its three endings, the timeout, Save and Rescan, and checks what
// sgSaveImage hands on. A save sends the thumbnail and the file's path; a rescan deletes the file
// and sends a null image with an empty path. The file counter lives in the shared
// IConfigureService, so init() sets up a new photo root before each test and data row.
class TestIAutoPreviewFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startListsTests(m_home); }
    void init() { pipelinetest::newPhotoRoot(m_root); }

    void savesOnceAfterTheTimeout()
    {
        QWidget page;
        page.resize(800, 600);
        IAutoPreviewFrame preview(nullptr, QRect(0, 0, 800, 600), &page);
        // Set before the picture, because setPreviewImage() starts the count.
        preview.setAutoSaveInterval(20);
        QSignalSpy saved(&preview, &IAutoPreviewFrame::sgSaveImage);
        preview.setPreviewImage(QImage(400, 300, QImage::Format_RGB32), "/p/scan.jpg", QImage(),
                                QString());
        QVERIFY(!preview.isHidden());
        QVERIFY(saved.wait(kHangMs));
        QVERIFY(preview.isHidden());
        QVERIFY(!preview.isCounting());
        preview.slSave(); // a late timeout or click finds it hidden
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(1).toString(), QStringLiteral("/p/scan.jpg"));
        // 400x300 scaled to a width of 150 gives a height of 112.5, cut to 112.
        QCOMPARE(saved.at(0).at(0).value<QImage>().size(), QSize(150, 112));
    }

    void saveStopsTheTimer()
    {
        IAutoPreviewFrame preview(nullptr, QRect(0, 0, 800, 600));
        QSignalSpy saved(&preview, &IAutoPreviewFrame::sgSaveImage);
        preview.setPreviewImage(QImage(300, 400, QImage::Format_RGB32), "/p/scan.jpg", QImage(),
                                QString());
        // No interval is set in this test: the count must still be running under the preset one
        // when the click comes.
        QVERIFY(preview.isCounting());
        preview.saveButton()->click();
        QVERIFY(!preview.isCounting());
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).value<QImage>().size(), QSize(112, 150));
    }

    void rescanGivesTheNumberBack_data()
    {
        QTest::addColumn<bool>("otherNumberTaken");
        QTest::newRow("nothing taken since") << false;
        QTest::newRow("another number taken meanwhile") << true;
    }
    void rescanGivesTheNumberBack()
    {
        QFETCH(bool, otherNumberTaken);
        // Takes a number, which moves the counter on to 2; a rescan may give back exactly this
        // one.
        const QString scan = IImageTansformThread::savePath("jpg", QString(), false);
        writePicture(scan, Qt::white);
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), 2);
        // A second number is now out, so stepping back after the rescan would hand it out again.
        if (otherNumberTaken)
            IImageTansformThread::savePath("jpg", QString(), false);
        const int before = IConfigureService::instance()->fileCurrentNum();

        IAutoPreviewFrame preview(nullptr, QRect(0, 0, 800, 600));
        QSignalSpy saved(&preview, &IAutoPreviewFrame::sgSaveImage);
        preview.setPreviewImage(QImage(scan), scan, QImage(), QString());
        preview.rescanButton()->click();
        QVERIFY(!QFile::exists(scan));
        // With nothing taken since, the counter goes from 2 back to 1; otherwise it stays where it
        // was before the rescan.
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), otherNumberTaken ? before : 1);
        QVERIFY(!preview.isCounting());
        QCOMPARE(saved.count(), 1);
        // A null image with an empty path is how the receiver can tell a rescan from a save.
        QVERIFY(saved.at(0).at(0).value<QImage>().isNull());
        QVERIFY(saved.at(0).at(1).toString().isEmpty());

        // The file already gone: the counter stays.
        const int now = IConfigureService::instance()->fileCurrentNum();
        preview.setPreviewImage(QImage(8, 8, QImage::Format_RGB32), scan, QImage(), QString());
        preview.slRescanner();
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), now);
    }

    void thumbnailSizes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("half");
        QTest::addColumn<QSize>("thumbnail");
        QTest::newRow("landscape") << QSize(4000, 3000) << false << QSize(150, 112);
        QTest::newRow("portrait") << QSize(3000, 4000) << false << QSize(112, 150);
        // Half of a pair gets half the width: 3000x4000 scaled to 75 wide is 100 high, where a
        // single portrait would be 112x150.
        QTest::newRow("half of a pair") << QSize(3000, 4000) << true << QSize(75, 100);
    }
    void thumbnailSizes()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, half);
        QFETCH(QSize, thumbnail);
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::white);
        QCOMPARE(IAutoPreviewFrame::thumbnail(image, half).size(), thumbnail);
    }

private:
    QTemporaryDir m_home;
    // Handed to newPhotoRoot() before each test, which may put a new folder in its place.
    QScopedPointer<QTemporaryDir> m_root;
};

QTEST_MAIN(TestIAutoPreviewFrame)
#include "tst_iautopreviewframe.moc"
