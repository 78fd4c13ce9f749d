// The scan type dialog in the real window: its two buttons show the capture pages with their
// title-bar tabs, closing it keeps the Document page and disarms the request.

#include "../pagetest.h"
#include "app/iappstate.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/document/idocument.h"
#include "customui/document/ijumpframe.h"
#include "kit/iitoolbutton.h"
#include "shell/iapplication.h"
#include "shell/mainframe.h"

#include <QDir>
#include <QImage>
#include <QTest>

// Opens the scan type dialog from the Document page's entry button and takes each way out of it:
// one of its two scan buttons, or closing it. The picture saved in initTestCase is the entry the
// request is made for. Each row of waysOut_data names the way out and the page token and request
// state that must follow.
class TestJumpFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_picture = pagetest::photoFolder() + "/img0003.jpg";
        QDir().mkpath(pagetest::photoFolder());
        QImage page(320, 240, QImage::Format_RGB32);
        page.fill(QColor(235, 232, 225));
        // With a null format QImage picks JPEG from the .jpg suffix; 90 is the quality.
        QVERIFY(page.save(m_picture, nullptr, 90));
    }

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
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        IDocument *page = pagetest::app()->document();
        // The rows share one window, so an entry still current from an earlier row is kept;
        // otherwise the list is emptied and the picture becomes its entry.
        if (page->imgList()->currentThumbnailPath().value(0) != m_picture) {
            page->imgList()->clearItem(false);
            page->slDocumentImage(QImage(m_picture).scaled(40, 30), m_picture, QImage(), QString());
        }
        QCOMPARE(page->imgList()->currentThumbnailPath().value(0), m_picture);

        // A QVERIFY that fails inside the lambda only leaves the lambda, so this flag tells the
        // test whether the dialog was really reached.
        bool answered = false;
        // Set up before the click below, because the answer must be in by the time
        // slItemButtonClick returns.
        pagetest::answerModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<IJumpFrame *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog, page->jumpFrame());
            QCOMPARE(dialog->parentWidget(), page);
            answered = true;
            dialog->grab().save(pagetest::galleryFolder() + "/scan-type-dialog.png");
            if (way < 0)
                dialog->close();
            else
                dialog->scanButton(way)->click();
        });
        page->slItemButtonClick(false, 0);
        QVERIFY(answered);
        QVERIFY(!page->jumpFrame()->isVisible());
        // For "closed", way is -1 and token is DOCUMENT: the page stays visible, enable is false
        // and the path empty.
        QCOMPARE(appState().pageToken.load(), token);
        QVERIFY(pagetest::frame()->title()->tabButton(token)->isChecked());
        QCOMPARE(page->isVisible(), token == IBaseFrame::DOCUMENT);
        // Read while the capture page is shown: leaving it serves and clears the request.
        QCOMPARE(appState().takePhoto.enable, armed);
        QCOMPARE(appState().takePhoto.filePath, armed ? m_picture : QString());
    }

    void cleanupTestCase() { pagetest::switchPage(IBaseFrame::DOCUMENT); }

private:
    QString m_picture;
};

PAGETEST_MAIN(TestJumpFrame)
#include "tst_jumpframe.moc"
