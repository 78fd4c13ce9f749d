/*
 * Drives one main window through page switches, keys, plug events, a failing export and closing,
 * and judges it largely by its log. A message handler collects the lines in g_journal; a test
 * clears the list, acts, and compares what journal() lets through. Window, line edit and fake
 * device source are made once and shared, so init() goes back to the Document page before each
 * test. Qt Test runs the slots in the order they are declared, and closeOrder() destroys the
 * window, so it has to stay the last test.
 */
#include "../testhome.h"
#include "../testtime.h"
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "app/iinifile.h"
#include "app/imachelper.h"
#include "board/iboard.h"
#include "camera/iabstractcamera.h"
#include "camera/icamera.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/components/iimglistitem.h"
#include "customui/doccamera/idoccamera.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/ipdfframe.h"
#include "customui/scanner/iscanner.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/ivisualizer.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "kit/icustomwidget.h"
#include "kit/iitoolbutton.h"
#include "platform/ideviceevents.h"
#include "service/iconfigureservice.h"
#include "shell/mainframe.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Every diagnostic of the stand-in pages, in order.
QStringList g_journal;
// Lets record() look at the tabs; reset to null before the window is deleted.
IEditTitle *g_title = nullptr;
QList<bool> g_tabsWhileClosing; // were the page tabs enabled while a page closed?

// Lines from other threads are dropped before the list is touched, so g_journal needs no lock and
// keeps the order of the GUI thread.
void record(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (QThread::currentThread() != qApp->thread())
        return; // the camera thread's log
    g_journal << message;
    // The moment a page logs its closing is the only chance to see the tabs in between, since they
    // are enabled again once the switch is done. The pattern is anchored at the end, so
    // "IScanner::closeScanner" matches and "IScanner::openCamera" does not.
    if (g_title && message.contains(QRegularExpression("::close(Scanner|Visualizer|Doccamera)$")))
        g_tabsWhileClosing << g_title->tabButton(0)->isEnabled();
}

// Makes the system language a plain field, so keys() can try German and English handling without
// touching the system's locale.
class TestFrame : public MainFrame
{
public:
    using MainFrame::MainFrame;
    QLocale::Language language = QLocale::English;
    QLocale::Language systemLanguage() const override { return language; }
};

} // namespace

class TestMainFrame : public QObject
{
    Q_OBJECT
private slots:
    // The home folder, the scale, the device source factory and the message handler are set up
    // before the window is constructed, so that its construction already runs under them and
    // m_source is filled.
    void initTestCase()
    {
        useTemporaryHome(m_home);
        qputenv("PALLARIX_SYNTHETIC_CAMERA", "1");
        IGSQUARERATE = 1.0;
        IDeviceEventSource::setFactory(
            [this](QObject *parent) { return m_source = new IFakeDeviceSource(parent); });
        qInstallMessageHandler(record);
        m_frame = new TestFrame(nullptr);
        m_frame->InitData();
        g_title = m_frame->title();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
        // A text field inside the window that takes the focus in the rows of keys() where the user
        // is typing.
        m_edit = new QLineEdit(m_frame);
        m_edit->show();
    }
    // Runs before each data row too. The journal is cleared after the switch, so the switch's own
    // lines don't count in the test.
    void init()
    {
        m_frame->switchPage(IBaseFrame::DOCUMENT, true);
        g_journal.clear();
    }

    void startsOnDocumentPage()
    {
        QCOMPARE(appState().pageToken.load(), 0);
        QCOMPARE(m_frame->windowTitle(), QString("Pallarix"));
        QCOMPARE(m_frame->objectName(), QString("mainframe"));
        QVERIFY(m_frame->document()->isVisible());
        QVERIFY(!m_frame->visualizer()->isVisible());
        QCOMPARE(m_frame->minimumSize(), QSize(1200, 750));
        QVERIFY(m_frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    // The page left closes first (tabs disabled meanwhile), then the new one opens.
    void pageSwitchOrder()
    {
        IEditTitle *title = m_frame->title();
        IDocument *document = m_frame->document();
        // An editing page of the batch panel with one selected picture, no backup.
        const QString picture = m_home.filePath("batch.png");
        // Written to disk first, because the next line loads it back and passes the page both the
        // pixels and the path.
        QImage(8, 8, QImage::Format_RGB32).save(picture);
        document->slDocumentImage(QImage(picture), picture, QImage(), QString());
        document->imgList()->entry(document->imgList()->item(0))->setSelect(true);
        IConfigureService::instance()->set(&ISettings::backupPhoto, 2);
        document->switchBatchFrame(2);
        QVERIFY(document->isBatchFiles());
        g_journal.clear();
        m_frame->switchPage(IBaseFrame::VISUALIZER, true);
        // Leaving the Document page logs no close entry and the Visualizer logs none for opening,
        // so the switch line stands alone and the camera is asked directly.
        QCOMPARE(journal(), QStringList({ "page switched to Document Camera" }));
        QVERIFY(ICamera::instance()->isRuning()); // the page opened its camera when shown
        QVERIFY(title->tabButton(2)->isChecked());
        // Leaving the Document page ends the batch editing: the panel is back at page 0 and the
        // top bar at its first button.
        QVERIFY(!document->isBatchFiles());
        QCOMPARE(document->batchPageIndex(), 0);
        QVERIFY(document->topBar()->button(0)->isChecked());
        document->imgList()->clearItem(false);

        g_journal.clear();
        // Asking for the page already shown must neither close nor reopen it, hence no entry at
        // all.
        m_frame->switchPage(IBaseFrame::VISUALIZER, true);
        QVERIFY(journal().isEmpty());

        g_journal.clear();
        QVERIFY(title->tabButton(1)->isEnabled());
        // With false the frame leaves the tab buttons as they are: button 2 stays checked although
        // the page token becomes 1.
        m_frame->switchPage(IBaseFrame::SCANNER, false);
        QCOMPARE(journal(),
                 QStringList({ "page switched to Book Scanner", "IScanner::openCamera" }));
        QVERIFY(!ICamera::instance()->isRuning()); // closed by the Visualizer page on leaving
        QVERIFY(title->tabButton(2)->isChecked()); // the tab was already chosen by the caller
        QVERIFY(title->tabButton(1)->isEnabled());
        QCOMPARE(appState().pageToken.load(), 1);
        QVERIFY(m_frame->scanner()->isVisible());

        g_journal.clear();
        g_tabsWhileClosing.clear();
        m_frame->switchPage(IBaseFrame::DOCCAMERA, true);
        m_frame->switchPage(IBaseFrame::DOCUMENT, true);
        // One sample for each page closed, the Scanner and then the Doccamera, both taken while
        // the tabs were disabled.
        QCOMPARE(g_tabsWhileClosing, QList<bool>({ false, false }));
        QVERIFY(title->tabButton(0)->isEnabled());
        // Two switches in a row: each close entry comes before the line of its switch, and an open
        // entry after it. The Document page adds no open entry.
        QCOMPARE(journal(),
                 QStringList({ "IScanner::closeScanner", "page switched to Camera Scanner",
                               "IDoccamera::openCamera", "IDoccamera::closeDoccamera",
                               "page switched to File Processing" }));
        QVERIFY(title->tabButton(0)->isChecked());
    }

    // Pages go by their ITOKEN value: 0 document, 1 scanner, 2 visualizer, 3 doccamera. The scale
    // is the ratio of the board's zoom after the key to that before it, so 0.9 is one step out,
    // 1.1 one step in and 1.0 no change, whatever zoom earlier rows left behind.
    void keys_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("german");
        QTest::addColumn<bool>("typing");
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<double>("scale"); // of the page's board afterwards
        QTest::addColumn<QString>("action"); // journal entry expected, or ""
        const int none = Qt::NoModifier, keypad = Qt::KeypadModifier;
        const int metaAlt = Qt::MetaModifier | Qt::AltModifier;
        // clang-format off
        QTest::newRow("minus visualizer")  << 2 << int(Qt::Key_Minus)  << none   << "-" << false << false << "Space" << 0.9 << "";
        QTest::newRow("keypad minus")      << 2 << int(Qt::Key_Minus)  << keypad << "-" << false << false << "Space" << 0.9 << "";
        QTest::newRow("plus scanner")      << 1 << int(Qt::Key_Plus)   << none   << "+" << false << false << "Space" << 1.1 << "";
        // Works like plus although the event carries no text, so the key code and modifiers alone
        // have to be enough.
        QTest::newRow("meta alt 6")        << 3 << int(Qt::Key_6)      << metaAlt << "" << false << false << "Space" << 1.1 << "";
        QTest::newRow("minus document")    << 0 << int(Qt::Key_Minus)  << none   << "-" << false << false << "Space" << 1.0 << "";
        QTest::newRow("minus typing")      << 2 << int(Qt::Key_Minus)  << none   << "-" << false << true  << "Space" << 1.0 << "";
        // On a German keyboard ß sits where a US one has minus, so it zooms out when the system
        // language is German and does nothing in English.
        QTest::newRow("sharp s german")    << 3 << int(Qt::Key_ssharp) << none   << "ß" << true  << false << "Space" << 0.9 << "";
        QTest::newRow("sharp s english")   << 3 << int(Qt::Key_ssharp) << none   << "ß" << false << false << "Space" << 1.0 << "";
        // Under German, Shift alone already zooms in one step, but not while a text field has the
        // focus, as the next row shows.
        QTest::newRow("shift german")      << 2 << int(Qt::Key_Shift)  << int(Qt::ShiftModifier) << "" << true << false << "Space" << 1.1 << "";
        QTest::newRow("shift german typing") << 2 << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << true << true << "Space" << 1.0 << "";
        // No journal entry is expected here; keys() sees this reset by the bars that change
        // places.
        QTest::newRow("escape visualizer") << 2 << int(Qt::Key_Escape) << none   << "" << true  << false << "Space" << 1.0 << "";
        QTest::newRow("escape doccamera")  << 3 << int(Qt::Key_Escape) << none   << "" << false << false << "Space" << 1.0 << "IDoccamera::ResetBoard";
        QTest::newRow("escape scanner")    << 1 << int(Qt::Key_Escape) << none   << "" << false << false << "Space" << 1.0 << "";
        // The configured hotkey takes the picture; the next row sends the same F5 with Space
        // configured and expects nothing.
        QTest::newRow("hotkey F5 scanner") << 1 << int(Qt::Key_F5)     << none   << "" << false << false << "F5"    << 1.0 << "IScanner::doCaptureImage false";
        QTest::newRow("F5 not the hotkey") << 1 << int(Qt::Key_F5)     << none   << "" << false << false << "Space" << 1.0 << "";
        // Takes a picture although the hotkey is Space, so this combination doesn't depend on the
        // setting.
        QTest::newRow("meta alt 5")        << 3 << int(Qt::Key_5)      << metaAlt << "" << false << false << "Space" << 1.0 << "IDoccamera::doCaptureImage false";
        QTest::newRow("hotkey F5 document") << 0 << int(Qt::Key_F5)    << none   << "" << false << false << "F5"    << 1.0 << "";
        // clang-format on
    }
    void keys()
    {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, german);
        QFETCH(bool, typing);
        QFETCH(QString, hotkey);
        QFETCH(double, scale);
        QFETCH(QString, action);
        m_frame->switchPage(IBaseFrame::ITOKEN(page), true);
        // The Document page has no board here. The ratio check is then skipped, and the loop below
        // holds all three boards to their old zoom.
        IBoard *board = page == 1 ? m_frame->scanner()->board
            : page == 2           ? m_frame->visualizer()->board
            : page == 3           ? m_frame->doccamera()->board
                                  : nullptr;
        const double before = board ? board->scaleValue() : 1.0;
        const QList<IBoard *> boards = { m_frame->scanner()->board, m_frame->visualizer()->board,
                                         m_frame->doccamera()->board };
        QList<double> scales;
        for (IBoard *b : boards)
            scales << b->scaleValue();
        m_frame->language = german ? QLocale::German : QLocale::English;
        IConfigureService::instance()->set(&ISettings::takePhotoHotkey, hotkey);
        // A widget only gets the keyboard focus in an active window, and activation may take a
        // while, so the typing rows wait for it.
        QApplication::setActiveWindow(m_frame);
        if (typing) {
            m_edit->setFocus();
            QTRY_VERIFY_WITH_TIMEOUT(m_edit->hasFocus(), kHangMs);
        } else {
            m_frame->setFocus();
        }
        // Escape on the Visualizer page resets it: the tool bar gives way to the left bar.
        QWidget *toolBar = m_frame->visualizer()->boardToolBar;
        QWidget *leftBar = m_frame->visualizer()->leftBar;
        // Puts both bars in the state opposite to a reset, so only a reset can bring the left bar
        // back.
        toolBar->show();
        leftBar->hide();
        g_journal.clear();
        // Built by hand so that key, modifiers and text are exactly those of the row. It goes to
        // the window even when the line edit has the focus, so the window itself must notice that
        // someone is typing.
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(m_frame, &event);
        const bool reset = page == 2 && key == Qt::Key_Escape;
        // isVisibleTo() ignores whether the Visualizer page is on screen; isVisible() would be
        // false on the other pages whatever the bar's own state.
        QCOMPARE(leftBar->isVisibleTo(m_frame->visualizer()), reset);
        toolBar->hide();
        leftBar->show();
        // A board going from 2.0 to 1.8 gives 0.9; the tolerance absorbs rounding in the division.
        if (board)
            QVERIFY2(qAbs(board->scaleValue() / before - scale) < 1e-9,
                     qPrintable(QString::number(board->scaleValue())));
        for (int i = 0; i < boards.size(); ++i) {
            if (boards[i] != board)
                QCOMPARE(boards[i]->scaleValue(), scales[i]); // other pages untouched
        }
        // Other lines a key may cause are ignored; an empty action means that neither a reset nor
        // a capture was logged.
        const QStringList actions
            = journal().filter(QRegularExpression("ResetBoard|doCaptureImage"));
        QCOMPARE(actions, action.isEmpty() ? QStringList() : QStringList { action });
        IConfigureService::instance()->set(&ISettings::takePhotoHotkey, "Space");
    }

    // F10 and F9 switch the open camera's A3-to-A4 conversion, in the window and in a dialog;
    // other keys don't.
    void a3a4Keys()
    {
        // The spy exists before the camera is started, so the result can't slip by. The backend is
        // fetched only after that signal.
        QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
        QVERIFY(ICamera::instance()->startVisualizer(QSize(640, 480)));
        QVERIFY(opened.wait(kHangMs));
        IAbstractCamera *camera = ICamera::instance()->currentBackend();
        QVERIFY(camera);
        // One page without a board and one with; F9 at the end of each round leaves the conversion
        // off for the next.
        for (int page : { 0, 2 }) {
            m_frame->switchPage(IBaseFrame::ITOKEN(page), true);
            QTest::keyClick(m_frame, Qt::Key_F10);
            QVERIFY(camera->a3Convert());
            QTest::keyClick(m_frame, Qt::Key_F9);
            QVERIFY(!camera->a3Convert());
        }
        // Keys sent to a dialog don't go to the main window first, so the dialog has to handle F9
        // and F10 as well.
        ICustomWidget dialog(QStringLiteral("Title"), true, m_frame);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_F10);
        QVERIFY(camera->a3Convert());
        // F11 is tried with the conversion on and F8 with it off, so a wrong reaction would flip
        // the state and show.
        QTest::keyClick(&dialog, Qt::Key_F11);
        QVERIFY(camera->a3Convert());
        QTest::keyClick(&dialog, Qt::Key_F9);
        QVERIFY(!camera->a3Convert());
        QTest::keyClick(&dialog, Qt::Key_F8);
        QVERIFY(!camera->a3Convert());
        // The test started the camera itself, so it also closes it for the tests that follow.
        ICamera::instance()->closeCamera();
    }

    // Plug events reach the current capture page only.
    void plugRouting_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("routed");
        // The inner quotes belong to the expected line; QDebug prints a QString with them.
        QTest::newRow("scanner unplug")
            << 1 << false << "IScanner::deviceDropped false \"0825:046d\"";
        QTest::newRow("visualizer plug")
            << 2 << true << "IVisualizer::deviceDropped true \"0825:046d\"";
        QTest::newRow("doccamera unplug")
            << 3 << false << "IDoccamera::deviceDropped false \"0825:046d\"";
        QTest::newRow("document") << 0 << false << "";
    }
    void plugRouting()
    {
        QFETCH(int, page);
        QFETCH(bool, connected);
        QFETCH(QString, routed);
        QVERIFY(m_source);
        m_frame->switchPage(IBaseFrame::ITOKEN(page), true);
        g_journal.clear();
        m_source->raise(connected, "046d", "0825");
        // The filter takes in the entries of all pages, so an event that also reached a second
        // page would show up as an extra line.
        QCOMPARE(journal().filter("deviceDropped"),
                 routed.isEmpty() ? QStringList() : QStringList { routed });
        // Read from the raw list because journal() filters this line out. It appears once for each
        // event, even on the Document page, which routes it nowhere.
        QCOMPARE(g_journal.filter("usb device change").size(), 1);
    }

    // An export none of whose pictures can be read: through the Document page's dialog on the
    // window's pipeline, one box says which kind of file could not be made and lists the
    // pictures skipped; no file, no success.
    void exportOfNothingReadable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("headline");
        QTest::newRow("pdf") << 0 << "The PDF could not be made.";
        QTest::newRow("tif") << 1 << "The TIFF file could not be made.";
        QTest::newRow("ofd") << 2 << "The OFD file could not be made.";
    }

    void exportOfNothingReadable()
    {
        QFETCH(int, type);
        QFETCH(QString, headline);
        const QString bad = m_home.filePath("scan-notapicture.jpg");
        const QString empty = m_home.filePath("scan-empty.png");
        // Two kinds of unreadable picture: a .jpg holding plain text and a .png of zero bytes.
        for (const QString &path : { bad, empty }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(path == bad ? "not a picture at all" : "");
        }
        // A folder for each type, so the check for emptiness at the end sees only this row's
        // export.
        const QString folder = m_home.filePath(QString("exports%1").arg(type));
        QVERIFY(QDir().mkpath(folder));
        IConfigureService::instance()->set(&ISettings::documentPath, folder + '/');
        // Without the application object the page finds the window's pipeline through this.
        m_frame->document()->setImageThread(m_frame->imageThread());
        IPdfFrame *dialog = m_frame->document()->pdfFrame();
        QStringList boxes;
        QTimer closer;
        // A modal box would block the test, so a repeating timer notes the text of its labels and
        // closes it. The export dialog may be the active modal widget itself and is passed over.
        // Each box adds one entry, which lets the test count them.
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || box == dialog)
                return;
            QStringList texts;
            for (const QLabel *label : box->findChildren<QLabel *>())
                texts << label->text();
            boxes << texts.join('\n');
            box->close();
        });
        closer.start(50);
        bool ran = false;
        // Queued because setImages() doesn't return until the dialog is closed; the steps run
        // inside its event loop.
        QTimer::singleShot(0, dialog, [&] {
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText("nothing");
            dialog->button(9)->click();
            // Waits for both the end of the export and the box, whichever comes last.
            QTRY_VERIFY2_WITH_TIMEOUT(!dialog->isExporting() && !boxes.isEmpty(),
                                      qPrintable(QString("exporting %1, %2 boxes, journal %3")
                                                     .arg(dialog->isExporting())
                                                     .arg(boxes.size())
                                                     .arg(g_journal.filter("xport").join('|'))),
                                      kHangMs);
            // A failed wait returns from this lambda only, so the flag tells the test function
            // whether the steps were completed.
            ran = true;
            dialog->close();
        });
        dialog->setImages({ bad, empty }, type);
        QVERIFY(ran);
        QCOMPARE(boxes.size(), 1);
        const QString box = boxes.first();
        // One box has to carry the headline and both paths, without the wording for a picture that
        // could not be saved.
        QVERIFY2(box.contains(headline) && box.contains(bad) && box.contains(empty)
                     && !box.contains("picture could not be saved"),
                 qPrintable(box));
        QVERIFY(QDir(folder).isEmpty());
        // Undoes the hand-over made above, so later tests find the page without a pipeline set
        // this way.
        m_frame->document()->setImageThread(nullptr);
    }

    // Close: capture page closed, settings written, recorder released, pipeline waited for,
    // plug watcher freed.
    void closeOrder()
    {
        // Removes settings left from before, so the keys counted below come from this close.
        QFile::remove(iniFilePath());
        // A capture page has to be open, or closing the window would have no page to close and
        // log.
        m_frame->switchPage(IBaseFrame::DOCCAMERA, true);
        m_frame->loadFolderList(m_home.path());
        g_journal.clear();
        QVERIFY(m_frame->close());
        QCOMPARE(journal(),
                 QStringList({ "IDoccamera::closeDoccamera", "IConfigureService::writeConfigure",
                               "IFFmpegApi::destoryRecord", "main window closing" }));
        // Counts the whole file, so a setting added to or dropped from the stored ones changes
        // this number.
        QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat).allKeys().size(), 52);
        g_title = nullptr;
        // A QPointer turns null when its object is deleted, which lets the test ask about the
        // watcher after the window is gone.
        const QPointer<IMacUsbDevice> watcher = m_frame->usbDevice();
        QVERIFY(watcher);
        delete m_frame;
        m_frame = nullptr;
        // The plug watcher goes with the window that made it.
        QVERIFY(watcher.isNull());
        // Objects handed to deleteLater() stay alive until the event loop gets to them; this
        // delivers those deletions now, so the pipeline's last line is in the journal before it is
        // looked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(g_journal.contains("image pipeline destroyed"));
        QVERIFY(g_journal.indexOf("image pipeline destroyed")
                > g_journal.indexOf("main window closing"));
    }

    // Runs after failures too. After a complete closeOrder() the pointer is null and the delete
    // does nothing; otherwise the window goes here, with the message handler already removed.
    void cleanupTestCase()
    {
        g_title = nullptr;
        qInstallMessageHandler(nullptr);
        delete m_frame;
    }

private:
    // The stand-ins' entries of the journal (the log lines of the pages and the frame).
    static QStringList journal()
    {
        // The first filter keeps lines such as "IScanner::doCaptureImage false", the page switches
        // and the closing line; "image pipeline destroyed" fails it, so closeOrder() looks for
        // that in g_journal. The second drops entries whose class name starts with one of the
        // three listed.
        return g_journal
            .filter(QRegularExpression(
                "^(I[A-Za-z]+::[A-Za-z]+(\\s.*)?|page switched to .*|main window closing)$"))
            .filter(QRegularExpression("^(?!IImgList|IDocumentBoard|IImageTansformThread)"));
    }

    // Holds the home folder, the test pictures and the exports; removed together with the test
    // object.
    QTemporaryDir m_home;
    // Null once closeOrder() has deleted the window.
    TestFrame *m_frame = nullptr;
    QLineEdit *m_edit = nullptr;
    IFakeDeviceSource *m_source = nullptr;
};

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
