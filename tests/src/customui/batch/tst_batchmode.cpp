// Batch mode on the Document page: the top bar's router, the backup policy and the backup
// folders, the routing of progress, the bars' notice and the output page.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "batchtest.h"
#include "service/iconfigureservice.h"

#include "app/iapplog.h"
#include "customui/document/ibatchfileops.h"
#include "customui/document/iocrwidget.h"
#include "kit/itimemsgbox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace batchtest;

class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

class TestBatchMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { f.startSuite(m_home); }

    void init()
    {
        f.startCase();
        IDocumentTopBar::noticeMs = 5000;
        for (int i = 0; i < 3; ++i) {
            m_paths << writeScene(f.photo() + QStringLiteral("/m%1.jpg").arg(i), 160, 120, i);
            f.addEntry(m_paths.last());
        }
    }

    void cleanup()
    {
        m_paths.clear();
        f.endCase();
    }

    // Policy, answer and check box: whether a backup is made, the policy afterwards, and
    // whether the question comes again at the next entry into batch mode.
    void backupPolicy_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("answer"); // QDialog result; 2 closes the dialog
        QTest::addColumn<bool>("check");
        QTest::addColumn<int>("backups");
        QTest::addColumn<int>("policyAfter");
        QTest::addColumn<int>("questions");
        // clang-format off
        QTest::newRow("ask, backup")            << 0 << 1 << false << 2 << 0 << 2;
        QTest::newRow("ask, backup, default")   << 0 << 1 << true  << 2 << 1 << 1;
        QTest::newRow("ask, no backup")         << 0 << 0 << false << 0 << 0 << 2;
        QTest::newRow("ask, no backup, default")<< 0 << 0 << true  << 0 << 2 << 1;
        QTest::newRow("ask, closed with box")   << 0 << 2 << true  << 0 << 0 << 2;
        QTest::newRow("always")                 << 1 << 1 << false << 2 << 1 << 0;
        QTest::newRow("never")                  << 2 << 1 << false << 0 << 2 << 0;
        // clang-format on
    }

    void backupPolicy()
    {
        QFETCH(int, policy);
        QFETCH(int, answer);
        QFETCH(bool, check);
        QFETCH(int, backups);
        QFETCH(int, policyAfter);
        QFETCH(int, questions);
        IConfigureService::instance()->set(&ISettings::backupPhoto, policy);
        f.backupAnswers = { qMakePair(answer, check), qMakePair(answer, false) };
        f.select({ 0, 2 });
        // 0 -> Color Mode -> Rename -> 0 -> Rotation: batch mode entered twice.
        f.clickTop(1);
        QVERIFY(f.page->isBatchFiles());
        QVERIFY(!f.page->listPanel->isEnabled());
        f.clickTop(6);
        QCOMPARE(f.frame()->currentPageIndex(), 6);
        QCOMPARE(f.frame()->titleLabel()->text(), QStringLiteral("Rename"));
        f.clickTop(0);
        QVERIFY(!f.page->isBatchFiles());
        QVERIFY(f.page->listPanel->isEnabled());
        f.clickTop(3);
        QCOMPARE(f.frame()->currentPageIndex(), 3);
        QCOMPARE(f.backupFolders().size(), backups);
        QCOMPARE(appSettings().backupPhoto, policyAfter);
        QCOMPARE(f.questions, questions);
        if (backups > 0) {
            QVERIFY(QFileInfo(f.backupFolder(2)).isDir());
            QCOMPARE(pipelinetest::fileBytes(f.backupFolder(2) + "/m2.jpg"),
                     pipelinetest::fileBytes(m_paths.at(2)));
            QVERIFY(!QFile::exists(f.backupFolder(2) + "/m1.jpg"));
            QVERIFY(f.page->topBar()->notice()->isVisible());
        }
    }

    // Numbers go on past 99; a taken name is never reused.
    void backupFolderNumbering()
    {
        for (int n = 1; n <= 99; ++n)
            QVERIFY(QDir().mkpath(f.backupFolder(n)));
        QFile stale(f.backupFolder(99) + "/m0.jpg");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();
        IConfigureService::instance()->set(&ISettings::backupPhoto, 1);
        f.select({ 0 });
        f.clickTop(1);
        QVERIFY(f.page->isBatchFiles());
        QCOMPARE(pipelinetest::fileBytes(f.backupFolder(100) + "/m0.jpg"),
                 pipelinetest::fileBytes(m_paths.at(0)));
        QCOMPARE(pipelinetest::fileBytes(f.backupFolder(99) + "/m0.jpg"), QByteArray("stale"));
        QCOMPARE(f.page->topBar()->backupFolder(), f.backupFolder(100));
    }

    // A selected file gone before the backup: named, no folder left, batch mode not entered.
    void failedBackupKeepsBatchModeOff()
    {
        IConfigureService::instance()->set(&ISettings::backupPhoto, 1);
        f.select({ 0, 1 });
        QVERIFY(QFile::remove(m_paths.at(1)));
        f.clickTop(1);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(m_paths.at(1)), qPrintable(f.messages.first()));
        QVERIFY(f.backupFolders().isEmpty());
        QVERIFY(!f.page->isBatchFiles());
        QCOMPARE(f.frame()->currentPageIndex(), 0);
        QVERIFY(f.page->topBar()->button(0)->isChecked());
        QVERIFY(!f.page->topBar()->notice()->isVisible());
    }

    // Cancel in the backup's progress dialog after the second of three copies: the folder
    // goes, the cancellation is named, batch mode is not entered.
    void cancelledBackupKeepsBatchModeOff()
    {
        IConfigureService::instance()->set(&ISettings::backupPhoto, 1);
        f.select({ 0, 1, 2 });
        QMap<QString, QByteArray> originals;
        for (const QString &path : qAsConst(m_paths))
            originals[path] = pipelinetest::fileBytes(path);
        bool dialogShown = false;
        QSemaphore clicked;
        // The worker waits after its second copy until Cancel has been clicked.
        IBatchFileOps::afterBackupCopy = [&](int done) {
            if (done != 2)
                return;
            QMetaObject::invokeMethod(
                f.page.data(),
                [&] {
                    auto *dialog = f.page->findChild<QProgressDialog *>();
                    dialogShown = dialog && dialog->isVisible();
                    if (dialog)
                        if (auto *cancel = dialog->findChild<QPushButton *>())
                            cancel->click();
                    clicked.release();
                },
                Qt::QueuedConnection);
            clicked.acquire();
        };
        f.clickTop(1);
        IBatchFileOps::afterBackupCopy = nullptr;
        QVERIFY(dialogShown);
        QVERIFY(f.page->findChild<QProgressDialog *>() == nullptr);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains("cancelled"), qPrintable(f.messages.first()));
        QVERIFY(f.backupFolders().isEmpty());
        QVERIFY(!f.page->isBatchFiles());
        QCOMPARE(f.frame()->currentPageIndex(), 0);
        QVERIFY(f.page->topBar()->button(0)->isChecked());
        QVERIFY(!f.page->topBar()->notice()->isVisible());
        QVERIFY(temporaries(f.root->path()).isEmpty());
        for (auto it = originals.cbegin(); it != originals.cend(); ++it)
            QCOMPARE(pipelinetest::fileBytes(it.key()), it.value());
    }

    // The Chinese texts of the batch panel, its pages and the output dialogs, where one
    // English word has two meanings too.
    void chineseTexts_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        const struct
        {
            const char *context, *source, *chinese;
        } rows[] = {
            { "IBatchFrame", "Cancelling", "正在取消" },
            { "IBatchFrame", "File Processing Done", "文件处理完成" },
            { "IBatchFrame", "These pictures were left unchanged:\n%1", "以下图片未被修改：\n%1" },
            { "IDocument",
              "These pictures were left unchanged:\n%1\nThe processed pictures are "
              "kept in %2",
              "以下图片未被修改：\n%1\n处理后的图片保存在 %2" },
            { "IDocument", "The originals could not be backed up, nothing was edited.\n%1",
              "原图无法备份，未做任何编辑。\n%1" },
            { "IDocumentTopBar", "Unified Size", "统一尺寸" },
            { "IFilterWidget", "B&W Mode", "黑白模式" },
            { "ICaptureWidget", "Top", "上" },
            { "IPdfFrame", "Top", "置顶" },
            { "IRotateWidget", "90\u00BA CW Rotation", "顺时针旋转 90\u00BA" },
            { "IPdfFrame", "The file name must not contain \"/\"", "文件名不能包含“/”" },
            { "IOcrFrame", "Start OCR", "开始识别" },
        };
        for (const auto &row : rows)
            QTest::addRow("%s %s", row.context, row.source)
                << row.context << QString::fromUtf8(row.source) << QString::fromUtf8(row.chinese);
    }

    void chineseTexts()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        QTranslator translator;
        QVERIFY(translator.load(appTranslationFile(QStringLiteral("2052"))));
        QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()),
                 chinese);
    }

    // Files outside the photo folder go under "other/" with their absolute path, so two
    // pictures of one name don't meet; a pair entry with only its second file selected
    // backs up that file.
    void backupLayout()
    {
        const QString twin = writeScene(f.root->filePath("away/m0.jpg"), 160, 120, 7);
        const QString left = writeScene(f.photo() + "/sub/book-l.jpg", 160, 120, 8);
        const QString right = writeScene(f.photo() + "/sub/book-r.jpg", 160, 120, 9);
        f.addEntry(twin);
        f.addEntry(left, right);
        f.select({ 0, 3 });
        f.entry(4)->setSelectRight(true);
        IConfigureService::instance()->set(&ISettings::backupPhoto, 1);
        f.clickTop(2);
        const QString folder = f.backupFolder(1);
        QCOMPARE(pipelinetest::fileBytes(folder + "/m0.jpg"),
                 pipelinetest::fileBytes(m_paths.at(0)));
        QCOMPARE(pipelinetest::fileBytes(folder + "/other" + QFileInfo(twin).canonicalFilePath()),
                 pipelinetest::fileBytes(twin));
        QCOMPARE(pipelinetest::fileBytes(folder + "/sub/book-r.jpg"),
                 pipelinetest::fileBytes(right));
        QVERIFY(!QFile::exists(folder + "/sub/book-l.jpg"));
    }

    // The router's edge cases.
    void routerWithoutSelection()
    {
        f.clickTop(4);
        QCOMPARE(f.frame()->currentPageIndex(), 0);
        QVERIFY(f.page->topBar()->button(0)->isChecked());
        QVERIFY(!f.page->isBatchFiles());
        auto *label = ITimeMsgBox::instance()->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Please select the list file on the left first"));
        f.clickTop(7); // print: the same refusal
        QVERIFY(f.page->topBar()->button(0)->isChecked());
    }

    void routerPrintAndRepeatedClick()
    {
        f.select({ 1 });
        f.clickTop(3);
        QCOMPARE(f.frame()->currentPageIndex(), 3);
        // Print opens the print preview, modal: close it once it is up.
        bool previewShown = false;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                previewShown = true;
                dialog->close();
            }
        });
        closer.start();
        f.clickTop(7);
        closer.stop();
        QVERIFY(previewShown);
        QCOMPARE(f.frame()->currentPageIndex(), 3);
        QVERIFY(f.page->topBar()->button(3)->isChecked());
        QVERIFY(f.page->isBatchFiles());
        f.clickTop(3);
        QCOMPARE(f.frame()->currentPageIndex(), 3);
        // Nothing selected any more: going back to the output page still ends batch mode.
        f.entry(1)->setSelect(false);
        f.clickTop(0);
        QVERIFY(!f.page->isBatchFiles());
        QCOMPARE(f.frame()->currentPageIndex(), 0);
        QCOMPARE(f.frame()->titleLabel()->text(), QStringLiteral("Document Output"));
        QVERIFY(f.frame()->applyButton()->isHidden());
    }

    // Leaving the Document page on an editing page (what the main window does): batch mode
    // ends, the list panel comes back and "Document Output" is checked.
    void leavingEndsBatchMode()
    {
        f.select({ 0 });
        f.clickTop(4);
        QVERIFY(f.page->isBatchFiles());
        f.page->switchBatchFrame(0);
        f.page->topBar()->button(0)->click();
        QVERIFY(!f.page->isBatchFiles());
        QVERIFY(f.page->listPanel->isEnabled());
        QVERIFY(f.page->topBar()->button(0)->isChecked());
        QCOMPARE(f.frame()->currentPageIndex(), 0);
    }

    // Apply on the output page queues nothing; a page switch between editing pages keeps
    // the panel idle.
    void applyOnOutputPageQueuesNothing()
    {
        f.select({ 0 });
        QVERIFY(!f.frame()->startBatchFiles());
        QVERIFY(!f.frame()->isRunning());
        QVERIFY(f.frame()->cancelButton()->isHidden());
        QVERIFY(cacheFolders().isEmpty());
    }

    // Rename refuses today's capture folder by canonical path; a cancelled dialog stays idle.
    void renameRefusesTodaysFolder()
    {
        f.select({ 0 });
        f.clickTop(6);
        QDir().mkpath(f.photo());
        const QString dotted = f.photo() + "/./";
        auto saved = IBatchFrame::chooseFolder;
        IBatchFrame::chooseFolder = [dotted] { return dotted; };
        QVERIFY(!f.frame()->startBatchFiles());
        QCOMPARE(f.messages.size(), 1);
        IBatchFrame::chooseFolder = [] { return QString(); };
        QVERIFY(!f.frame()->startBatchFiles());
        IBatchFrame::chooseFolder = saved;
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(!f.frame()->isRunning());
    }

    // Progress goes to the job that runs, on any page; with no job it goes nowhere.
    void progressRouting_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<bool>("exporting");
        QTest::addColumn<int>("route");
        // clang-format off
        QTest::newRow("batch")              << true  << false << int(IDocument::ScheduleRoute::BatchPanel);
        QTest::newRow("batch, dialog open") << true  << true  << int(IDocument::ScheduleRoute::BatchPanel);
        QTest::newRow("export")             << false << true  << int(IDocument::ScheduleRoute::ExportDialog);
        QTest::newRow("no job")             << false << false << int(IDocument::ScheduleRoute::Nowhere);
        // clang-format on
    }

    void progressRouting()
    {
        QFETCH(bool, batch);
        QFETCH(bool, exporting);
        QFETCH(int, route);
        QCOMPARE(int(IDocument::scheduleRoute(batch, exporting)), route);
    }

    // The panel itself: a value with no job changes nothing, on the page or away from it.
    void progressWithoutJobGoesNowhere_data()
    {
        QTest::addColumn<int>("token");
        QTest::newRow("page shown") << int(IBaseFrame::DOCUMENT);
        QTest::newRow("page away") << int(IBaseFrame::VISUALIZER);
    }

    void progressWithoutJobGoesNowhere()
    {
        QFETCH(int, token);
        appState().pageToken = token;
        f.page->slScheduleValue(40);
        f.page->slScheduleValue(100);
        QCOMPARE(f.frame()->progressBar()->value(), 0);
        QVERIFY(f.frame()->progressBar()->isHidden());
        QVERIFY(f.messages.isEmpty());
    }

    // The notice: shown after a backup, the first timer hides it, a click opens the folder.
    void noticeOpensFolder()
    {
        IDocumentTopBar *bar = f.page->topBar();
        IDocumentTopBar::noticeMs = 50;
        bar->showBackupInfo(f.photo());
        IDocumentTopBar::noticeMs = 600000;
        bar->showBackupInfo(f.backupFolder(1));
        QVERIFY(bar->notice()->isVisible());
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        bar->notice()->click();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls, QList<QUrl> { QUrl::fromLocalFile(f.backupFolder(1)) });
        QTRY_VERIFY_WITH_TIMEOUT(!bar->notice()->isVisible(), kHangMs);
    }

    // The output page offers the four recognition outputs, PDF, TIF and OFD; it follows the
    // list's current entry.
    void outputPageOffersAllFormats()
    {
        IOcrWidget *page = f.frame()->ocrWidget();
        QVERIFY(page->isEnabled());
        QStringList shown;
        for (int id = 0; id <= 6; ++id) {
            IIToolButton *button = page->button(id);
            QVERIFY(button);
            if (button->isVisibleTo(page))
                shown << button->text().trimmed();
        }
        QCOMPARE(shown,
                 (QStringList { "Word(OCR)", "Excel(OCR)", "PDF(OCR)", "TXT(OCR)", "PDF", "TIF",
                                "OFD" }));
        QSignalSpy clicks(page, &IBaseFrame::sgButtonClick);
        page->button(5)->click();
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().at(1).toInt(), 5);
        f.page->imgList()->clearItem(false);
        f.page->imgList()->setCurrentRow(-1);
        emit f.page->imgList()->sgHasItem(false);
        QVERIFY(!page->isEnabled());
    }

private:
    QTemporaryDir m_home;
    PageFixture f;
    QStringList m_paths;
};

QTEST_MAIN(TestBatchMode)
#include "tst_batchmode.moc"
