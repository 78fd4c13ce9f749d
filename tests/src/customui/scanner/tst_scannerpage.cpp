// Scanner page: the resolution list, the settings dialog's keys, replacement requests.

#include "scannerpagetest.h"

using namespace scannerpagetest;

class TestScannerPage : public QObject
{
    Q_OBJECT
private slots:
    void init() { scannerpagetest::init(); }
    void cleanup() { scannerpagetest::cleanup(); }

    // 1600x1200 and 2592x1944 are listed, 1920x1080 is not; re-filling never changes the size
    // through the index slot, and an index equal to the count is refused.
    void resolutionList()
    {
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(800, 600));
        QVERIFY(openScanner());
        pagetest::answerModal([](QWidget *dialog) {
            auto *frame = qobject_cast<IScannerSettingFrame *>(dialog);
            QVERIFY(frame);
            QStringList items;
            for (int i = 0; i < frame->resolutionBox->count(); ++i)
                items << frame->resolutionBox->itemText(i);
            QCOMPARE(items, QStringList({ "1600x1200", "2592x1944" }));
            QCOMPARE(frame->resolutionBox->currentText(), QString("2592x1944"));
            frame->slCurrentIndexChanged(frame->resolutionBox->count());
            QCOMPARE(appSettings().scannerCaptureSize, QSize(2592, 1944));
            frame->resolutionBox->setCurrentIndex(0);
            QCOMPARE(appSettings().scannerCaptureSize, QSize(1600, 1200));
            emit frame->sgClose();
        });
        page()->slButtonClick(false, 0);
        QVERIFY(!pagetest::modalDialog());
        QSettings ini(iniFilePath(), QSettings::IniFormat);
        QCOMPARE(ini.value("scanner/capture_width").toInt(), 1600);
        QCOMPARE(ini.value("scanner/capture_height").toInt(), 1200);
        // The style model shows both extra options, and text direction correction works.
        QVERIFY(page()->settingFrame->button(7)->isVisibleTo(page()->settingFrame));
        QVERIFY(page()->settingFrame->button(8)->isVisibleTo(page()->settingFrame));
        QVERIFY(page()->settingFrame->button(9)->isVisibleTo(page()->settingFrame));
    }

    // Each option writes its key at once; the merge options reset the side in mode 7 only.
    void optionsWriteKeys_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("blank pages") << 0 << "scanner/remove_white_page" << QVariant(true);
        QTest::newRow("trim") << 1 << "scanner/trim" << QVariant(true);
        QTest::newRow("cots") << 11 << "scanner/iscot" << QVariant(true);
        QTest::newRow("auto preview") << 5 << "scanner/auto_preview" << QVariant(true);
        QTest::newRow("black borders") << 10 << "scanner/remove_black_border" << QVariant(true);
        QTest::newRow("merge up down") << 4 << "scanner/certificates_merge" << QVariant(1);
        QTest::newRow("merge left right") << 6 << "scanner/certificates_merge" << QVariant(2);
        QTest::newRow("split") << 3 << "scanner/certificates_merge" << QVariant(0);
    }

    void optionsWriteKeys()
    {
        QFETCH(int, id);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVERIFY(openScanner());
        page()->leftBar->button(7)->click(); // certificate mode
        page()->certificateSide = 1;
        pagetest::answerModal([id](QWidget *dialog) {
            auto *frame = qobject_cast<IScannerSettingFrame *>(dialog);
            IIToolButton *b = frame->button(id);
            if (id < 3 || id == 5 || id >= 10)
                b->setChecked(false); // a click then turns it on
            b->click();
            emit frame->sgClose();
        });
        page()->slButtonClick(false, 0);
        QSettings ini(iniFilePath(), QSettings::IniFormat);
        QCOMPARE(ini.value(key).toString(), value.toString());
        if (id == 3 || id == 4 || id == 6) {
            QCOMPARE(page()->certificateSide, id == 3 ? 2 : 0);
            QCOMPARE(ICamera::instance()->currentBackend()->autoEdgeFlags(),
                     std::make_pair(true, id == 3));
        }
        page()->leftBar->button(5)->click();
        page()->certificateSide = 1;
        if (id == 4) { // outside mode 7 only the setting changes
            pagetest::answerModal([](QWidget *dialog) {
                auto *frame = qobject_cast<IScannerSettingFrame *>(dialog);
                frame->button(3)->click();
                emit frame->sgClose();
            });
            page()->slButtonClick(false, 0);
            QCOMPARE(page()->certificateSide, 1);
        }
    }

    // A replacement request: pair -> Book checked, 4-8 and Scan Mode disabled; single -> the
    // user's Book mode kept checked and in the settings file (the scan is made as Original),
    // Book and Certificate disabled; leaving re-enables everything and ends the request.
    void replacementRequest_data()
    {
        QTest::addColumn<bool>("pair");
        QTest::newRow("pair") << true;
        QTest::newRow("single") << false;
    }

    void replacementRequest()
    {
        QFETCH(bool, pair);
        page()->leftBar->button(SCANNER_MODE_BOOK)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_AUTOMATIC);
        appState().takePhoto.enable = true;
        appState().takePhoto.mode = 1;
        appState().takePhoto.isPair = pair;
        QVERIFY(openScanner());
        QCOMPARE(appSettings().scannerType, int(SCANNER_TYPE_MANUAL));
        QVERIFY(!page()->isEnable(2));
        QCOMPARE(int(IConfigureService::instance()->scannerMode()), 5);
        QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat).value("scanner/mode").toInt(), 5);
        QVERIFY(page()->leftBar->isChecked(5));
        for (int id = 4; id <= 8; ++id)
            QCOMPARE(page()->leftBar->button(id)->isEnabled(), !pair && id != 5 && id != 7);
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        QVERIFY(!appState().takePhoto.enable);
        QVERIFY(page()->isEnable(2));
        for (int id = 4; id <= 8; ++id)
            QVERIFY(page()->leftBar->button(id)->isEnabled());
        page()->leftBar->button(5)->click();
    }
};

PAGETEST_MAIN(TestScannerPage)

#include "tst_scannerpage.moc"
