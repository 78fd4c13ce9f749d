// The export dialog on the real pipeline: its list editing and button states, the options
// reset at each opening, Start's target path and refusals, real PDF, TIFF and OFD files checked
// by qpdf, tiffinfo and unzip, a full disk and a close during an export.

#include "../../pipeline/hostilepictures.h"
#include "../../testtime.h"
#include "app/iglobals.h"
#include "app/iinifile.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentoutput.h"
#include "customui/document/ipdfframe.h"
#include "kit/iitoolbutton.h"
#include "outputtest.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

using namespace outputtest;

// Tests press the dialog's buttons by id and find its fields by object name. Nearly all of it
// happens inside whileOpen: its first callback loads the list with setImages(paths, type), its
// second acts and checks while the dialog is open. Type is 0 for PDF, 1 for TIFF and 2 for OFD.
// Questions and notices go through static hooks that the tests fill with lambdas, so nobody has to
// answer them.
class TestPdfFrame : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test. The pictures written here are shared by all
    // tests, so a test must not change or remove them.
    void initTestCase()
    {
        pipelinetest::startPipelineTests(m_home);
        IGSQUARERATE = 1.0;
        // Five separate paths, p0.jpg to p4.jpg, let the list tests tell every order apart by
        // path.
        for (int i = 0; i < 5; ++i)
            m_pictures << writeScene(m_home.filePath(QString("p%1.jpg").arg(i)), 300, 400,
                                     unsigned(11 + i), 2);
        // The last argument scales the size: 300 x 400 times 7 gives 2100 x 2800, against 600 x
        // 800 for the small pictures scaled by 2.
        m_large = writeScene(m_home.filePath("large.jpg"), 300, 400, 21, 7);
        // The hook reads m_chosen only when it is called, so a test sets m_chosen first and then
        // clicks Add (button 0). An empty list plays a cancelled chooser.
        IDocument::chooseFiles = [this](QWidget *) { return m_chosen; };
    }

    // Runs before each test and again before each data row, so every row starts with an empty
    // output folder, a new pipeline and a new dialog.
    void init()
    {
        m_out.reset(new QTemporaryDir);
        // The path gets its final "/" here; storageFolderWithoutSlash sets it again without one.
        IConfigureService::instance()->set(&ISettings::documentPath, m_out->path() + '/');
        m_pipeline.reset(new IImageTansformThread(nullptr));
        m_page.reset(new IDocument(IBaseFrame::DOCUMENT, nullptr));
        m_page->setImageThread(m_pipeline.data());
        // Qt drops a connection when either end is destroyed, so each new pair of pipeline and
        // page has to be connected again.
        connect(m_pipeline.data(), &IImageTansformThread::sgScheduleValue, m_page.data(),
                &IDocument::slScheduleValue);
        // Fetched anew because it belongs with the page just built; a pointer from the previous
        // test must not be used after cleanup.
        m_frame = m_page->pdfFrame();
        m_chosen.clear();
        m_replaceQuestions.clear();
        // The default answer is Yes, with the question recorded. The hook is static and outlives a
        // test, so setting it here also replaces one that captured another test's local variables.
        IPdfFrame::confirmReplace = [this](QWidget *, const QString &question) {
            m_replaceQuestions << question;
            return true;
        };
        m_cancelTexts.clear();
        // Collecting the texts lets a test check the wording as well as that the notice came
        // exactly once.
        IPdfFrame::tellCancelled
            = [this](QWidget *, const QString &text) { m_cancelTexts << text; };
        // Some rows expect an empty toast, which only means something if no text from an earlier
        // test is left.
        clearToast();
    }

    // The page goes first because it was handed a plain pointer to the pipeline. The output folder
    // stays until the next init replaces it.
    void cleanup()
    {
        m_page.reset();
        m_pipeline.reset();
    }

    // Qt Test calls the function with the _data ending first, then runs the test of the same name
    // once for each row.
    void buttonStates_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("row"); // -1: none after Clear and Add
        QTest::addColumn<QString>(
            "enabled"); // buttons 1..7: up, down, top, bottom, delete, clear, reverse
        // clang-format off
        QTest::newRow("empty")        << 0 << -1 << "0000000";
        // The only picture is both first and last, so no move is possible and there is nothing to
        // reverse; only Delete and Clear are on.
        QTest::newRow("one")          << 1 << 0  << "0000110";
        // Read from the left: up off, down on, top off, bottom on, then delete, clear and reverse
        // on.
        QTest::newRow("first of 3")   << 3 << 0  << "0101111";
        QTest::newRow("last of 3")    << 3 << 2  << "1010111";
        QTest::newRow("middle of 3")  << 3 << 1  << "1111111";
        // Without a current row the move buttons stay enabled; listEditing shows that clicking
        // them then moves nothing.
        QTest::newRow("none of 3")    << 3 << -1 << "1111111";
        // clang-format on
    }

    void buttonStates()
    {
        QFETCH(int, pictures);
        QFETCH(int, row);
        QFETCH(QString, enabled);
        const QStringList paths = m_pictures.mid(0, pictures);
        // Rows with -1 open the dialog with an empty list; the others load their pictures at once.
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(row < 0 ? QStringList() : paths, 0); },
            [&] {
                // Clear followed by Add is the way to pictures without a current row. m_chosen
                // must be set before button 0 is clicked, since the chooser hook returns it.
                if (row < 0 && pictures > 0) {
                    m_chosen = paths;
                    m_frame->button(6)->click();
                    m_frame->button(0)->click();
                } else if (pictures > 0) {
                    m_frame->findChild<QTableWidget *>("imageTable")->selectRow(row);
                }
                QCOMPARE(m_frame->currentIndex(), row);
                QString states;
                // Joining the seven states into one string makes a failed comparison show them all
                // at once instead of stopping at the first wrong button.
                for (int id = 1; id <= 7; ++id)
                    states += m_frame->isEnable(id) ? '1' : '0';
                QCOMPARE(states, enabled);
                // Start and Add stay enabled even with an empty list; Start then answers with a
                // toast, as the "no picture" row of startRefusals checks.
                QVERIFY(m_frame->isEnable(9));
                QVERIFY(m_frame->isEnable(0));
                auto *preview = m_frame->findChild<QLabel *>("previewLabel");
                // The preview must hold a pixmap exactly when there is a current row, so pictures
                // that were added but not selected show none.
                QCOMPARE(!preview->pixmap(Qt::ReturnByValue).isNull(), row >= 0 && pictures > 0);
            }));
    }

    // One long chain: each step starts from the order and the current row the step before left, so
    // inserting or removing a click changes what all later lines expect.
    void listEditing()
    {
        const QStringList p = m_pictures;
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(p, 0); },
            [&] {
                auto *table = m_frame->findChild<QTableWidget *>("imageTable");
                auto click = [&](int id) { m_frame->button(id)->click(); };
                click(7); // Reverse at row 0: the same picture, now last
                QCOMPARE(m_frame->currentIndex(), 4);
                QCOMPARE(m_frame->images(), QStringList({ p[4], p[3], p[2], p[1], p[0] }));
                QCOMPARE(table->item(4, 1)->text(), p[0]);
                // Column 0 holds the number counted from 1 and column 1 the path, so row 4 shows
                // "5".
                QCOMPARE(table->item(4, 0)->text(), QStringLiteral("5"));
                click(1); // Move up
                // p[0] trades places with p[1] above it and stays the current picture, now at row
                // 3.
                QCOMPARE(m_frame->images(), QStringList({ p[4], p[3], p[2], p[0], p[1] }));
                QCOMPARE(m_frame->currentIndex(), 3);
                click(3); // Top
                // Top takes the picture out and puts it in front, so the others keep their order.
                // A plain swap with row 0 would give p0, p3, p2, p4, p1 instead.
                QCOMPARE(m_frame->images(), QStringList({ p[0], p[4], p[3], p[2], p[1] }));
                QCOMPARE(m_frame->currentIndex(), 0);
                // Moving down gives p4, p0, p3, p2, p1; Bottom then carries p0 from row 1 past the
                // other three.
                click(2); // Move down
                click(4); // Bottom
                QCOMPARE(m_frame->images(), QStringList({ p[4], p[3], p[2], p[1], p[0] }));
                QCOMPARE(m_frame->currentIndex(), 4);
                // Row 2 holds p[2], the picture missing from the next expected list.
                table->selectRow(2);
                click(5); // Delete a middle row: row 0 current, renumbered
                QCOMPARE(m_frame->images(), QStringList({ p[4], p[3], p[1], p[0] }));
                QCOMPARE(m_frame->currentIndex(), 0);
                QCOMPARE(table->item(3, 0)->text(), QStringLiteral("4"));
                QCOMPARE(table->rowCount(), 4);

                click(6); // Clear, then Add: rows from 1, no current row
                QCOMPARE(table->rowCount(), 0);
                // p[0] appears twice on purpose: Add keeps duplicates and numbers each as a row of
                // its own.
                m_chosen = QStringList { p[0], p[1], p[0] };
                click(0);
                QCOMPARE(m_frame->images(), m_chosen);
                QCOMPARE(table->item(2, 0)->text(), QStringLiteral("3"));
                QCOMPARE(m_frame->currentIndex(), -1);
                for (int id : { 1, 2, 3, 4 })
                    click(id); // no current row: nothing moves
                QCOMPARE(m_frame->images(), m_chosen);
                click(7); // reversed, still no current row
                QCOMPARE(m_frame->images(), QStringList({ p[0], p[1], p[0] }));
                QCOMPARE(m_frame->currentIndex(), -1);
                click(5); // Delete without a current row only makes row 0 current
                QCOMPARE(m_frame->images().size(), 3);
                QCOMPARE(m_frame->currentIndex(), 0);

                m_chosen.clear();
                click(0); // the chooser cancelled: the list stays
                QCOMPARE(m_frame->images().size(), 3);
                click(6);
                m_chosen = QStringList { p[2] };
                click(0);
                // Add leaves no current row, and Delete would then only make row 0 current, so the
                // row has to be selected before the click.
                m_frame->findChild<QTableWidget *>("imageTable")->selectRow(0);
                click(5); // deleting the only picture empties the dialog
                QCOMPARE(table->rowCount(), 0);
                QCOMPARE(m_frame->currentIndex(), -1);
                // A QLabel shows either a pixmap or a text, so finding the placeholder text also
                // means the deleted picture's preview is gone.
                QCOMPARE(m_frame->findChild<QLabel *>("previewLabel")->text(),
                         QStringLiteral("Picture Preview"));
            }));
    }

    // The dialog is one object opened five times, with types 0, 2, 1, 1 and 0. Each opening leaves
    // something changed or checks that an earlier change is gone.
    void optionsResetAtEachOpening()
    {
        // isVisibleTo asks whether the button would show if the dialog did, so the answer does not
        // depend on the window really being on screen.
        auto visible = [&](int id) { return m_frame->button(id)->isVisibleTo(m_frame); };
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 1), 0); },
            [&] {
                QVERIFY(m_frame->isChecked(10));
                m_frame->button(12)->click();
                QVERIFY(m_frame->isChecked(12) && !m_frame->isChecked(10));
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText("kept?");
            }));
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 1), 2); },
            [&] {
                // Button 10 belongs to the PDF options and 14 to the TIFF ones; OFD shows neither.
                QVERIFY(!visible(10) && !visible(14));
                QVERIFY(m_frame->findChild<QLineEdit *>("fileNameEdit")->text() != "kept?");
            }));
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 1), 1); },
            [&] {
                QVERIFY(visible(13) && visible(14) && !visible(15) && !visible(10));
                QVERIFY(m_frame->isChecked(14));
                // Leaves the choice that is not the default, so the next opening with the same
                // type has something to reset.
                m_frame->button(13)->click();
            }));
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 1), 1); },
            [&] { QVERIFY(m_frame->isChecked(14) && !m_frame->isChecked(13)); }));
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 1), 0); },
            [&] {
                // Button 12 was left checked at the first opening. Being back at 10 shows the PDF
                // choice is reset even after other types were opened in between.
                QVERIFY(visible(10) && m_frame->isChecked(10) && !m_frame->isChecked(12));
                QCOMPARE(m_frame->findChild<QLineEdit *>("storagePathEdit")->text(),
                         appSettings().documentPath);
            }));
    }

    // Start refuses what it can't export; a refusal queues nothing.
    void startRefusals_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("batchRunning");
        QTest::addColumn<QString>("toast");
        // clang-format off
        QTest::newRow("no picture")     << 0 << "a"    << false << "Please add a picture first";
        QTest::newRow("slash in name")  << 2 << "a/b"  << false << "The file name must not contain \"/\"";
        // The string is put together from pieces because a plain literal would be cut at the NUL,
        // leaving the allowed name "a".
        QTest::newRow("NUL in name")    << 2 << QString("a") + QChar(0) + "b" << false
                                        << "The file name must not contain \"/\"";
        QTest::newRow("batch job runs") << 2 << "a"    << true
                                        << "Another job is still running, please wait until it has ended";
        // clang-format on
    }

    void startRefusals()
    {
        QFETCH(int, pictures);
        QFETCH(QString, name);
        QFETCH(bool, batchRunning);
        QFETCH(QString, toast);
        // The dialog asks this callback whether a job runs elsewhere. The flag is captured by
        // value, so the callback does not depend on this function's variables.
        m_frame->otherJobRunning = [batchRunning] { return batchRunning; };
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, pictures), 0); },
            [&] {
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText(name);
                m_frame->button(9)->click();
                // Compared straight after the click with no waiting: a refusal is given within the
                // click itself.
                QCOMPARE(toastText(), toast);
                QVERIFY(!m_frame->isExporting());
                QVERIFY(m_frame->isEnable(9));
            }));
        // Looked at once the dialog has closed, so a file started in spite of the toast would show
        // up here.
        QVERIFY(pipelinetest::folderEntries(m_out->path()).isEmpty());
        m_frame->otherJobRunning = [] { return false; };
    }

    // Real files of three generated JPEGs, checked by independent tools; the same list goes
    // out again without reopening, and a file of the name is replaced.
    void realExports_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        // The suffix is added even if the typed name already ends with it: "three.pdf" becomes
        // "three.pdf.pdf".
        QTest::newRow("pdf") << 0 << "three.pdf"
                             << "three.pdf.pdf";
        QTest::newRow("tif") << 1 << "three"
                             << "three.tif";
        // Nothing is typed, and the empty expected name sends the test to the time stamp pattern
        // instead of an exact comparison.
        QTest::newRow("ofd") << 2 << ""
                             << "";
    }

    void realExports()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, file);
        const QStringList three = m_pictures.mid(0, 3);
        // Filled in round 0 and needed in round 1, where the same file is emptied and exported
        // again.
        QString written;
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(three, type); },
            [&] {
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText(name);
                for (int round = 0; round < 2; ++round) {
                    if (round == 1) { // an existing file of the name is replaced
                        // Truncating leaves an empty file, so the tool checks at the end can only
                        // pass if round 1 really wrote it anew.
                        QVERIFY(QFile(written).open(QIODevice::WriteOnly | QIODevice::Truncate));
                        // completeBaseName drops only the last suffix, so "three.pdf.pdf" gives
                        // "three.pdf" and the dialog makes the same file name again. For OFD it
                        // types the time stamp of round 0, which a new empty name would not
                        // repeat.
                        m_frame->findChild<QLineEdit *>("fileNameEdit")
                            ->setText(QFileInfo(written).completeBaseName());
                    }
                    clearToast();
                    m_frame->button(9)->click();
                    // The round number is also the expected count: no question for a new file, one
                    // after the second round.
                    QCOMPARE(m_replaceQuestions.size(), round);
                    QVERIFY(m_frame->isExporting());
                    QVERIFY(!m_frame->isEnable(9) && !m_frame->isEnable(0)
                            && !m_frame->isEnable(5));
                    // Button 80, the folder choice used in modifyDirectory, stays usable while
                    // Start, Add and Delete are locked.
                    QVERIFY(m_frame->isEnable(8) && m_frame->isEnable(80));
                    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isExporting(), kHangMs);
                    QVERIFY(m_frame->isEnable(9) && m_frame->isEnable(0));
                    const char *kinds[] = { "PDF", "TIF", "OFD" };
                    QCOMPARE(toastText(), QString("%1 file saved successfully!").arg(kinds[type]));
                    QCOMPARE(m_frame->findChild<QProgressBar *>("progressBar")->value(), 0);
                    const QStringList entries = pipelinetest::folderEntries(m_out->path());
                    // A single entry after both rounds means the file was replaced under its own
                    // name and nothing was left beside it.
                    QCOMPARE(entries.size(), 1);
                    written = m_out->filePath(entries.first());
                }
            }));
        if (!file.isEmpty())
            QCOMPARE(QFileInfo(written).fileName(), file);
        else // an empty name: the time stamp
            QVERIFY(QRegularExpression("^\\d{14}\\.ofd$")
                        .match(QFileInfo(written).fileName())
                        .hasMatch());
        // suffix() takes the last part only, so "three.pdf.pdf" is kept as "export-three.pdf".
        const QString kept
            = outputPath(QString("export-three") + QFileInfo(written).suffix().prepend('.'));
        // QFile::copy refuses to overwrite, so a copy from an earlier run has to go first.
        QFile::remove(kept);
        QVERIFY(QFile::copy(written, kept));
        int code = 0;
        if (type == 0) {
            const QString check = run("qpdf", { "--check", written }, &code);
            QVERIFY2(code == 0, qPrintable(check));
            QCOMPARE(run("qpdf", { "--show-npages", written }).trimmed(), QStringLiteral("3"));
        } else if (type == 1) {
            const QString info = run("tiffinfo", { written }, &code);
            QVERIFY2(code == 0, qPrintable(info));
            // A TIFF file has one directory for each page, so three pictures must give three, each
            // with LZW compression.
            QCOMPARE(info.count("TIFF Directory at offset"), 3);
            QCOMPARE(info.count("Compression Scheme: LZW"), 3);
        } else {
            // An OFD file is a ZIP container, so unzip can test the stored checksum of every
            // entry.
            const QString test = run("unzip", { "-t", written }, &code);
            QVERIFY2(code == 0 && test.contains("No errors detected"), qPrintable(test));
        }
    }

    // A name that exists is asked about before Start, in the page's words. No: nothing runs and
    // the file stays. Yes, then Cancel midway: the older file stays exactly as it was, and no
    // hidden part file is left beside it.
    void existingNameAskedAndKeptOnCancel_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("file");
        QTest::newRow("pdf") << 0 << "older.pdf";
        QTest::newRow("tif") << 1 << "older.tif";
        QTest::newRow("ofd") << 2 << "older.ofd";
    }

    // Three stages on one name: a short export makes the older file, a Start answered with No
    // changes nothing, and a Start answered with Yes is cancelled midway.
    void existingNameAskedAndKeptOnCancel()
    {
        QFETCH(int, type);
        QFETCH(QString, file);
        const QString older = m_out->filePath(file);
        // An earlier export of the name: the first two pictures.
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 2), type); },
            [&] {
                m_frame->findChild<QLineEdit *>("fileNameEdit")
                    ->setText(QFileInfo(file).completeBaseName());
                m_frame->button(9)->click();
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isExporting(), kHangMs);
            }));
        // The first export met an empty folder, so no question may have been asked; the counts
        // below start from this.
        QVERIFY(m_replaceQuestions.isEmpty());
        const QByteArray before = pipelinetest::fileBytes(older);
        QVERIFY(!before.isEmpty());
        QStringList many; // long enough to be cancelled midway
        for (int i = 0; i < 300; ++i)
            many << m_large;
        bool answer = false;
        // The answer is captured by reference, so changing the variable turns the same hook from
        // No to Yes between the two clicks.
        IPdfFrame::confirmReplace = [&](QWidget *, const QString &question) {
            m_replaceQuestions << question;
            return answer;
        };
        clearToast();
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(many, type); },
            [&] {
                m_frame->findChild<QLineEdit *>("fileNameEdit")
                    ->setText(QFileInfo(file).completeBaseName());
                m_frame->button(9)->click();
                QCOMPARE(m_replaceQuestions.size(), 1);
                QVERIFY2(m_replaceQuestions.first().contains(QDir::toNativeSeparators(older)),
                         qPrintable(m_replaceQuestions.first()));
                QVERIFY(!m_frame->isExporting());
                QVERIFY(m_frame->isEnable(9));
                answer = true;
                m_frame->button(9)->click();
                QCOMPARE(m_replaceQuestions.size(), 2);
                QVERIFY(m_frame->isExporting());
                // The bar rests at 0, so a value above 1 means the export is under way when the
                // dialog is closed.
                QTRY_VERIFY_WITH_TIMEOUT(
                    m_frame->findChild<QProgressBar *>("progressBar")->value() > 1, kHangMs);
                m_frame->close(); // Cancel midway
            }));
        // Closing does not wait for the pipeline, so the files may be compared only after the
        // export has really ended.
        QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isExporting(), kHangMs);
        QVERIFY(!toastText().contains("saved successfully"));
        // The same words are expected for TIFF too, since the older file is kept;
        // closeDuringExportStopsOnce has no older file, and there the finished pages stay.
        QCOMPARE(m_cancelTexts, QStringList { "Cancelled: nothing saved" });
        QCOMPARE(pipelinetest::fileBytes(older), before);
        QCOMPARE(pipelinetest::folderEntries(m_out->path()), QStringList { file });
        // Starting at -1 keeps a run that never sets the code from passing as 0.
        int code = -1;
        if (type == 0)
            run("qpdf", { "--check", older }, &code);
        else if (type == 1)
            run("tiffinfo", { older }, &code);
        else
            run("unzip", { "-t", older }, &code);
        QCOMPARE(code, 0);
    }

    // A storage folder set without its final "/": the file still goes into it.
    void storageFolderWithoutSlash()
    {
        IConfigureService::instance()->set(&ISettings::documentPath, m_out->path());
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 1), 2); },
            [&] {
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText("inside");
                m_frame->button(9)->click();
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isExporting(), kHangMs);
            }));
        QCOMPARE(pipelinetest::folderEntries(m_out->path()), QStringList { "inside.ofd" });
        // Simply joining the two strings would put the file beside the folder: "/tmp/x" and
        // "inside.ofd" would give "/tmp/xinside.ofd".
        QVERIFY(!QFile::exists(m_out->path() + "inside.ofd"));
    }

    // An export ends with its own words about what it left out: the unreadable picture named
    // in the success toast, once; with nothing readable no file and no success at all.
    void unreadablePicturesNamedAtTheEnd_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withGood");
        QTest::addColumn<QString>("toast");
        // The toast gives the bare file name without its folder.
        QTest::newRow("pdf, one unreadable") << 0 << true
                                             << "PDF file saved successfully!\nThese pictures "
                                                "could not be read and were left out: cut.jpg";
        QTest::newRow("ofd, one unreadable") << 2 << true
                                             << "OFD file saved successfully!\nThese pictures "
                                                "could not be read and were left out: cut.jpg";
        QTest::newRow("pdf, none readable") << 0 << false << "";
        QTest::newRow("ofd, none readable") << 2 << false << "";
    }

    void unreadablePicturesNamedAtTheEnd()
    {
        QFETCH(int, type);
        QFETCH(bool, withGood);
        QFETCH(QString, toast);
        QStringList savedErrors;
        // With this object as the context, Qt runs the lambda in the test's own thread, so the
        // list is filled while the waiting below runs the event loop.
        connect(m_pipeline.data(), &IImageTansformThread::sgSaveError, this,
                [&](const QString &path) { savedErrors << path; });
        // Written to the pictures' folder, not the output folder, so the count of entries below
        // sees only what was exported.
        const QString cut = hostile::truncatedJpeg(m_home.filePath("cut.jpg"));
        const QStringList list
            = withGood ? QStringList { m_pictures.first(), cut } : QStringList { cut };
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(list, type); },
            [&] {
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText("out");
                m_frame->button(9)->click();
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isExporting(), kHangMs);
                QCOMPARE(toastText(), toast);
                QVERIFY(m_frame->isEnable(9));
            }));
        QCOMPARE(pipelinetest::folderEntries(m_out->path()).size(), withGood ? 1 : 0);
        // A skipped picture is no save error as long as something was written; with nothing
        // readable the pipeline reports exactly one.
        QCOMPARE(savedErrors.size(), withGood ? 0 : 1);
        QFile::remove(cut);
    }

    // A write that fails (the file size limit of a full disk) ends with 0: no success toast,
    // the dialog usable again, nothing left in the folder.
    void fullDiskEndsUnsaved()
    {
        QStringList savedErrors;
        connect(m_pipeline.data(), &IImageTansformThread::sgSaveError, this,
                [&](const QString &path) { savedErrors << path; });
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 3), 0); },
            [&] {
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText("full");
                {
                    // The limit lives only in this block. The wait for the end stays inside it, so
                    // the whole write runs under the limit and the later export runs without it.
                    pipelinetest::FileSizeLimit limit(4096);
                    QVERIFY(limit.ok);
                    m_frame->button(9)->click();
                    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isExporting(), kHangMs);
                }
                QVERIFY(!toastText().contains("saved successfully"));
                QCOMPARE(savedErrors.size(), 1);
                QVERIFY(m_frame->isEnable(9) && m_frame->isEnable(0) && m_frame->isEnable(7));
                // The failed export leaves the list as it was, so the user can try again without
                // adding the pictures anew.
                QCOMPARE(m_frame->images().size(), 3);
                QCOMPARE(m_frame->findChild<QProgressBar *>("progressBar")->value(), 0);
                QVERIFY(pipelinetest::folderEntries(m_out->path()).isEmpty());
            }));
        // Usable again: the same list exported for real.
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 3), 0); },
            [&] {
                m_frame->button(9)->click();
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isExporting(), kHangMs);
                // The toast was not cleared in between, but the check above found no success text
                // in it, so this one comes from the second export.
                QVERIFY(toastText().contains("PDF file saved successfully!"));
            }));
    }

    // Closing during an export stops it once: the job ends with 0, no file, and the batch
    // cache folder the pipeline holds is untouched (a stop while idle would delete it).
    void closeDuringExportStopsOnce()
    {
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << m_large;
        // Stands for a batch job's folder; the pipeline is told about it before the export so that
        // a wrong stop would have something to delete.
        const QString cache = IImageTansformThread::createCacheDir();
        QVERIFY(!cache.isEmpty());
        m_pipeline->setCacheDir(cache);
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(many, 1); },
            [&] {
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText("stopped");
                m_frame->button(14)->click();
                m_frame->button(9)->click();
                QTRY_VERIFY_WITH_TIMEOUT(
                    m_frame->findChild<QProgressBar *>("progressBar")->value() > 1, kHangMs);
                m_frame->close();
                // close() only asks for the stop.
                QVERIFY(m_frame->isExporting()); // until the pipeline's 0
            }));
        // Reopened while the stopped export still runs: Start waits for its 0.
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 1), 0); },
            [&] {
                // The stopped export may already have ended by now, so the refusal is checked only
                // if it still runs; either course is right.
                if (m_frame->isExporting()) {
                    m_frame->button(9)->click();
                    QCOMPARE(toastText(),
                             QStringLiteral(
                                 "Another job is still running, please wait until it has ended"));
                }
                // Also makes sure that nothing runs any more when the dialog closes and the file
                // is examined.
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isExporting(), kHangMs);
            }));
        // The pages made before the close stay, and the dialog says how many.
        const QString stopped = m_out->filePath("stopped.tif");
        QCOMPARE(pipelinetest::folderEntries(m_out->path()), QStringList { "stopped.tif" });
        const int kept = run("tiffinfo", { stopped }).count("TIFF Directory");
        // At least one page was done before the close, and fewer than 40 shows that the export
        // stopped early.
        QVERIFY(kept >= 1 && kept < 40);
        // The dialog has been closed twice by now, yet the list holds one text, and its page count
        // must match what tiffinfo finds in the file.
        QCOMPARE(m_cancelTexts,
                 QStringList { QString("Cancelled: %1 of 40 pages saved in %2")
                                   .arg(kept)
                                   .arg(QDir::toNativeSeparators(stopped)) });
        QVERIFY(QFileInfo(cache).isDir());
        // Closing while idle stops nothing.
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 1), 0); }, [] {}));
        QVERIFY(QFileInfo(cache).isDir());
        QCOMPARE(m_pipeline->cacheDir, cache);
    }

    // Button 80 asks for a folder and then for confirmation. The first click is answered with No
    // and must change nothing, the second with Yes.
    void modifyDirectory()
    {
        const QString chosen = m_out->filePath("chosen");
        QDir().mkpath(chosen);
        int asked = 0;
        bool answer = false;
        // init does not set these two hooks, so any test that presses button 80 has to set both
        // itself.
        IDocumentOutput::chooseFolder = [&](QWidget *) { return chosen; };
        IDocumentOutput::confirmFolder = [&](QWidget *) {
            ++asked;
            return answer;
        };
        const QString before = appSettings().documentPath;
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages(m_pictures.mid(0, 1), 0); },
            [&] {
                auto *edit = m_frame->findChild<QLineEdit *>("storagePathEdit");
                m_frame->button(80)->click();
                QCOMPARE(appSettings().documentPath, before);
                answer = true;
                m_frame->button(80)->click();
                QCOMPARE(asked, 2);
                // The chooser returned the folder without a final "/"; the dialog adds it before
                // storing and showing the path.
                QCOMPARE(appSettings().documentPath, chosen + '/');
                QCOMPARE(edit->text(), chosen + '/');
                // Kept for the next start.
                QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat)
                             .value("path/document")
                             .toString(),
                         chosen + '/');
                // Exported without reopening the dialog, so the new folder must count at once for
                // the next Start.
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText("moved");
                m_frame->button(9)->click();
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isExporting(), kHangMs);
            }));
        QVERIFY(QFile::exists(chosen + "/moved.pdf"));
    }

private:
    // Lives for the whole run and holds the source pictures, apart from the exported files.
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_out;
    // Declared before the page, so it is also destroyed after it, the same order cleanup keeps.
    QScopedPointer<IImageTansformThread> m_pipeline;
    QScopedPointer<IDocument> m_page;
    // Not owned by the test; valid only between init and cleanup.
    IPdfFrame *m_frame = nullptr;
    QStringList m_pictures;
    QString m_large; // 2100 x 2800: a TIFF page takes long enough to close in between
    QStringList m_chosen;
    QStringList m_replaceQuestions;
    QStringList m_cancelTexts;
};

// Makes the application object and runs the private slots. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPdfFrame)
#include "tst_pdfframe.moc"
