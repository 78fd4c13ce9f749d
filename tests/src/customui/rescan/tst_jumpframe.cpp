// The scan type dialog in the real main window: its two buttons show the capture pages with
// their title-bar tabs, closing it keeps the Document page and disarms the request.

#include "../../testhome.h"
#include "customui/document/idocument.h"
#include "customui/document/ijumpframe.h"
#include "customui/kit/iitoolbutton.h"
#include "customui/utils/iedittitle.h"
#include "customui/utils/iimglist.h"
#include "iglobals.h"
#include "mainframe.h"
#include "platform/ideviceevents.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QtTest>

class TestJumpFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useTemporaryHome(m_home);
        qputenv("PALLARIX_SYNTHETIC_CAMERA", "1");
        IGSQUARERATE = 1.0;
        IDeviceEventSource::setFactory([](QObject *parent) { return new IFakeDeviceSource(parent); });
        m_frame = new MainFrame(nullptr);
        m_frame->InitData();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
        m_picture = m_home.filePath("img0003.jpg");
        QImage page(320, 240, QImage::Format_RGB32);
        page.fill(QColor(235, 232, 225));
        QVERIFY(page.save(m_picture, nullptr, 90));
    }

    void cleanupTestCase() { delete m_frame; }

    void waysOut_data()
    {
        QTest::addColumn<int>("way"); // -1 close, else the button id
        QTest::addColumn<int>("token");
        QTest::addColumn<bool>("armed");
        QTest::newRow("Camera Scanner") << 0 << int(IBaseFrame::DOCCAMERA) << true;
        QTest::newRow("Book Scanner") << 1 << int(IBaseFrame::SCANNER) << true;
        QTest::newRow("closed") << -1 << int(IBaseFrame::DOCUMENT) << false;
    }

    void waysOut()
    {
        QFETCH(int, way);
        QFETCH(int, token);
        QFETCH(bool, armed);
        m_frame->switchPage(IBaseFrame::DOCUMENT, true);
        IDocument *page = m_frame->document();
        if (page->imgList()->currentThumbnailPath().value(0) != m_picture) {
            page->imgList()->clearItem(false);
            page->slDocumentImage(QImage(m_picture).scaled(40, 30), m_picture, QImage(), QString());
        }
        QCOMPARE(page->imgList()->currentThumbnailPath().value(0), m_picture);

        bool answered = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<IJumpFrame *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog, page->jumpFrame());
            QCOMPARE(dialog->parentWidget(), page);
            answered = true;
            QDir().mkpath(GALLERY_DIR);
            dialog->grab().save(GALLERY_DIR "/scan-type-dialog.png");
            if (way < 0)
                dialog->close();
            else
                dialog->scanButton(way)->click();
        });
        page->slItemButtonClick(false, 0);
        QVERIFY(answered);
        QVERIFY(!page->jumpFrame()->isVisible());
        QCOMPARE(g_page_token.load(), token);
        QVERIFY(m_frame->title()->tabButton(token)->isChecked());
        QCOMPARE(g_take_photo.enable, armed);
        QCOMPARE(g_take_photo.filePath, armed ? m_picture : QString());
        QCOMPARE(page->isVisible(), token == IBaseFrame::DOCUMENT);
    }

private:
    QTemporaryDir m_home;
    MainFrame *m_frame = nullptr;
    QString m_picture;
};

QTEST_MAIN(TestJumpFrame)
#include "tst_jumpframe.moc"
