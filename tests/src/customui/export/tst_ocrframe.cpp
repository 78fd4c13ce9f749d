// The text recognition dialog (the request it composes and runs, its output choice and folder), the
// page-pair bar on a real folder, and the snapshot undo stack with a real pipeline.

#include "app/iglobals.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentbottombar.h"
#include "customui/document/idocumentoutput.h"
#include "customui/document/iocrframe.h"
#include "customui/document/ipdfframe.h"
#include "customui/document/isearchablepdf.h"
#include "customui/document/iundostack.h"
#include "kit/iitoolbutton.h"
#include "ocr/iocrlanguages.h"
#include "outputtest.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

using namespace outputtest;

namespace {

// Two lines of a letter in a serif face, large enough to read at once.
QImage letterPage()
{
    // Both baselines (150 and 250) and the 50 pixel letters fit well inside 1240 by 500, so no
    // line touches an edge of the picture.
    QImage page(1240, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font("Liberation Serif");
    font.setPixelSize(50);
    painter.setFont(font);
    painter.drawText(100, 150, "Dear Ms Thompson,");
    painter.drawText(100, 250, "the chairs arrive on Monday.");
    // The return value is made before the locals are destroyed, so the painter is ended by hand;
    // otherwise it would still be active on the image being returned.
    painter.end();
    return page;
}

} // namespace

// One page and its recognition dialog serve the whole class, so checked buttons, ticked languages
// and settings carry over from one function to the next, in the order they are declared. The
// callbacks set on IOcrFrame, IPdfFrame and IDocumentOutput are static and outlive the function
// that sets them, while several capture its locals by reference. A test whose steps can reach such
// a callback must therefore set its own first.
class TestOcrFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useTemporaryHome(m_home);
        IGSQUARERATE = 1.0;
        // The setting ends in a slash because file names are appended to it directly, as in
        // documentPath + "scan.xlsx". No test makes this folder, and startComposesRequest relies
        // on that: its runs there must fail to write.
        IConfigureService::instance()->set(&ISettings::documentPath, m_home.path() + "/docs/");
        m_page.reset(new IDocument(IBaseFrame::DOCUMENT, nullptr));
        m_frame = m_page->ocrFrame();
        // A second call hands back the same dialog, so the plain pointer kept here stays the right
        // one for as long as m_page lives.
        QCOMPARE(m_page->ocrFrame(), m_frame);
        m_picture = writeScene(m_home.filePath("scan.jpg"), 120, 160, 7);
    }

    // Qt Test calls this before each test function and again before each data row, so a toast read
    // later comes from the current row and not from an earlier one.
    void init() { clearToast(); }

    // Types 0 and 3 check output button 6 + type: 0 gives 6 and 3 gives 9. The types 4 and -1
    // leave the button clicked beforehand as it was.
    void setImagesChoosesOutput_data()
    {
        QTest::addColumn<int>("before"); // output button clicked before opening
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("checked");
        // clang-format off
        QTest::newRow("txt")              << 6 << 3  << 9;
        // One past the types that choose a button: 6 + 4 would be 10, outside the output buttons 6
        // to 9, so Excel must stay checked.
        QTest::newRow("4 keeps Excel")    << 7 << 4  << 7;
        QTest::newRow("-1 keeps PDF")     << 8 << -1 << 8;
        QTest::newRow("0 after Excel")    << 7 << 0  << 6;
        // clang-format on
    }

    void setImagesChoosesOutput()
    {
        QFETCH(int, before);
        QFETCH(int, type);
        QFETCH(int, checked);
        m_frame->button(before)->click();
        // The first callable opens the dialog and the second runs while it is open. A failing
        // QVERIFY or QCOMPARE returns from the lambda alone; the failure is recorded, but the code
        // after whileOpen still runs.
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages({ m_picture }, type); },
            [&] {
                // All four output buttons are read, so a second button left checked beside the
                // expected one fails too.
                for (int id = 6; id <= 9; ++id)
                    QCOMPARE(m_frame->isChecked(id), id == checked);
                QCOMPARE(m_frame->findChild<QLineEdit *>("storagePathEdit")->text(),
                         appSettings().documentPath);
            }));
    }

    // Languages in table order, those without data greyed with their package, "Other" and its
    // boxes, the output path, and the toast for no language.
    void startComposesRequest()
    {
        // An entry holds the key used in requests and settings, then the name to show; entry 35
        // proves that the two can differ. The position gives the button id as 100 + index, so
        // entry 1, Simplified Chinese, is button 101.
        const QList<QStringList> &table = m_frame->languageTable();
        QCOMPARE(table.size(), 40);
        QCOMPARE(table.at(35), QStringList({ "ArmenianGrabar", "Armenian" }));
        QCOMPARE(table.at(1), QStringList({ "ChinesePRC", "Chinese Simplified" }));
        // English and both Chinese are installed by install-deps; Bashkir has no data at all.
        auto *list = m_frame->findChild<QListWidget *>();
        // The list itself is disabled until "Other" is chosen, which makes isEnabled() false for
        // everything inside it. Asking relative to the list leaves that out and tells whether the
        // language's own button is greyed.
        for (int id : { 100, 101, 102 })
            QVERIFY(m_frame->button(id)->isEnabledTo(list));
        QVERIFY(!m_frame->button(103)->isEnabledTo(list));
        // Whether Catalan data is present depends on the machine, so the greyed button and the
        // package name in its tooltip are checked only where it is absent.
        if (!IOcrLanguages::installed("cat")) {
            QVERIFY(!m_frame->button(104)->isEnabledTo(list));
            QVERIFY(m_frame->button(104)->toolTip().contains("tesseract-ocr-cat"));
        }
        QStringList results;
        IOcrFrame::showResult = [&](QWidget *, const QString &text) { results << text; };
        QVERIFY(whileOpen(
            m_frame,
            [&] {
                // The same picture is passed twice to show that the request keeps duplicates and
                // their order. Type 1 selects the Excel output, hence the .xlsx expected below.
                m_frame->setImages({ m_picture, m_picture }, 1);
            },
            [&] {
                auto *name = m_frame->findChild<QLineEdit *>("fileNameEdit");
                name->setText("scan");
                m_frame->button(12)->click(); // the default: Simplified Chinese and English
                QCOMPARE(m_frame->request().languages, QStringLiteral("ChinesePRC,English"));
                QCOMPARE(m_frame->request().outputPath, appSettings().documentPath + "scan.xlsx");
                QCOMPARE(m_frame->request().pictures, QStringList({ m_picture, m_picture }));
                // The run goes on after the click returns. The wait spins the event loop until it
                // ends, so that the next press meets an idle dialog.
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isRunning(), kHangMs);

                m_frame->button(5)->click(); // Other: the list opens, nothing ticked yet
                QVERIFY(list->isEnabled());
                QCOMPARE(m_frame->findChild<QLabel *>("selectedLanguage")->text(),
                         QStringLiteral("Other"));
                // Remembered to show that the refused press leaves the output path of the request
                // alone, besides raising the toast and starting no run.
                const QString before = m_frame->request().outputPath;
                m_frame->button(12)->click();
                QCOMPARE(toastText(), QStringLiteral("Please select a language first!"));
                QCOMPARE(m_frame->request().outputPath, before);
                QVERIFY(!m_frame->isRunning());

                m_frame->button(103)->click(); // Bashkir: greyed, nothing ticked
                // Ticked in the reverse of table order on purpose: 102 comes before 100, yet the
                // request must read "English,ChineseTaiwan". The order follows the table and not
                // the clicks.
                m_frame->button(102)->click(); // Traditional Chinese, then English
                m_frame->button(100)->click();
                // Switches the output from Excel to text. It stays so for the next run, which is
                // why the time-stamped name further down ends in .txt.
                m_frame->button(9)->click();
                m_frame->button(12)->click();
                QCOMPARE(m_frame->request().languages, QStringLiteral("English,ChineseTaiwan"));
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isRunning(), kHangMs);
                // Starting a run stores its languages in the two settings, in the order of the
                // request.
                QCOMPARE(appSettings().ocrLang1, QStringLiteral("English"));
                QCOMPARE(appSettings().ocrLang2, QStringLiteral("ChineseTaiwan"));

                m_frame->button(2)->click(); // English alone, the boxes kept
                QVERIFY(!list->isEnabled());
                // An empty name must not give a bare ".txt": the press fills in fourteen digits
                // instead, matched by the pattern below.
                name->clear(); // the time stamp of the press
                m_frame->button(12)->click();
                QCOMPARE(m_frame->request().languages, QStringLiteral("English"));
                QVERIFY(QRegularExpression("/docs/\\d{14}\\.txt$")
                            .match(m_frame->request().outputPath)
                            .hasMatch());
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isRunning(), kHangMs);
                // Going back to "Other" shows that English alone only disabled the list: the ticks
                // on 100 and 102 are still there.
                m_frame->button(5)->click();
                QVERIFY(m_frame->isChecked(100) && m_frame->isChecked(102));
            }));
        // The chosen folder does not exist: each run said so, nothing was written.
        QCOMPARE(results.size(), 3);
        // Button 12 was pressed four times, but the press without a language was stopped by the
        // toast before any run, so three results are expected.
        QVERIFY2(results.first().contains("was not made"), qPrintable(results.first()));
    }

    // A run on a letter: the text file, the progress at its end, the choice kept; an
    // existing file is replaced only when the user agrees.
    void startRecognises()
    {
        const QString folder = m_home.filePath("ocr-run");
        QDir().mkpath(folder);
        IConfigureService::instance()->set(&ISettings::documentPath, folder + '/');
        const QString letter = m_home.filePath("letter.jpg");
        const QImage page = letterPage();
        QVERIFY(page.save(letter, nullptr, 90));
        // Puts a file at the very path the run will write, so that the first press has to ask. It
        // is closed before the dialog opens, so its content is on disk by then.
        QFile older(folder + "/letter.txt");
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
        older.close();
        QStringList results;
        IOcrFrame::showResult = [&](QWidget *, const QString &text) { results << text; };
        int asked = 0;
        bool answer = false;
        // Both locals are captured by reference: asked counts the questions, and setting answer to
        // true later changes the reply without setting a new callback.
        IPdfFrame::confirmReplace = [&](QWidget *, const QString &) {
            ++asked;
            return answer;
        };
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages({ letter }, 3); },
            [&] {
                m_frame->button(2)->click();
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText("letter");
                m_frame->button(12)->click(); // refused: nothing runs
                QCOMPARE(asked, 1);
                QVERIFY(!m_frame->isRunning());
                answer = true;
                m_frame->button(12)->click();
                // Can be checked straight after the click because the work ends later, once the
                // event loop runs in the wait below.
                QVERIFY(m_frame->isRunning());
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isRunning(), kHangMs);
                QCOMPARE(m_frame->findChild<QProgressBar *>()->value(), 100);
            }));
        // A run that saved its file and found text in its picture reports nothing; showResult is
        // for trouble, such as the missing folder in startComposesRequest or the blank page in
        // blankPageNoted.
        QVERIFY2(results.isEmpty(), qPrintable(results.join('\n')));
        QFile file(folder + "/letter.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains("Dear Ms Thompson") && text.contains("Monday"), qPrintable(text));
        QCOMPARE(appSettings().ocrLang1, QStringLiteral("English"));
        // A run with one language must empty the second setting, which startComposesRequest had
        // left at "ChineseTaiwan".
        QCOMPARE(appSettings().ocrLang2, QString());
    }

    // The PDF export's searchable choice: the same PDF with its text layer, the JPEG as it is.
    void searchablePdfExport()
    {
        const QString folder = m_home.filePath("searchable");
        QDir().mkpath(folder);
        IConfigureService::instance()->set(&ISettings::documentPath, folder + '/');
        const QString letter = m_home.filePath("letter.jpg");
        QVERIFY(QFileInfo::exists(letter)); // made by startRecognises
        IPdfFrame *frame = m_page->pdfFrame();
        QStringList notes;
        IPdfFrame::showNotes = [&](QWidget *, const QString &text) { notes << text; };
        QVERIFY(whileOpen(
            frame, [&] { frame->setImages({ letter }, 0); },
            [&] {
                auto *check = frame->findChild<QCheckBox *>("searchablePdf");
                QVERIFY(check && check->isVisibleTo(frame));
                check->setChecked(true);
                auto *language = frame->findChild<QComboBox *>("searchableLanguage");
                // The entry is found by its key and not by the text shown, which changes with the
                // UI language. languages() then gives the short data name "eng", where the
                // recognition dialog's request carries the key "English".
                language->setCurrentIndex(language->findData("English"));
                QCOMPARE(frame->searchable()->languages(), QStringLiteral("eng"));
                frame->findChild<QLineEdit *>("fileNameEdit")->setText("letter");
                // Ids belong to their own dialog: here 9 starts the export, while in the
                // recognition dialog 9 is the text output and 12 starts the run.
                frame->button(9)->click();
                QVERIFY(frame->isExporting());
                QTRY_VERIFY_WITH_TIMEOUT(!frame->isExporting(), kHangMs);
                QCOMPARE(toastText(), QStringLiteral("PDF file saved successfully!"));
            }));
        QVERIFY2(notes.isEmpty(), qPrintable(notes.join('\n')));
        const QString pdf = folder + "/letter.pdf";
        QProcess text;
        text.start("pdftotext", { pdf, "-" });
        QVERIFY(text.waitForFinished(kHangMs));
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(words.contains("Thompson") && words.contains("Monday"), qPrintable(words));
        QProcess images;
        // With -all, pdfimages writes a JPEG stream just as it is stored in the PDF. Equal bytes
        // therefore prove that the picture was embedded without being decoded and compressed
        // again.
        images.start("pdfimages", { "-all", pdf, folder + "/img" });
        QVERIFY(images.waitForFinished(kHangMs));
        QFile original(letter), extracted(folder + "/img-000.jpg");
        QVERIFY(original.open(QIODevice::ReadOnly) && extracted.open(QIODevice::ReadOnly));
        QVERIFY(original.readAll() == extracted.readAll());
    }

    // The PDF export's searchable choice names the languages in the UI language, as the text
    // recognition dialog does: in Chinese, no English name is left.
    void searchableLanguagesInUiLanguage()
    {
        QTranslator chinese;
        QVERIFY(chinese.load(testPathString("TRANSLATIONS_QM")));
        // The settings are put back before the first check on the widget, because a failing check
        // returns at once and would leave the changed languages to the later tests.
        const QString lang1 = appSettings().ocrLang1, lang2 = appSettings().ocrLang2;
        IConfigureService::instance()->set(&ISettings::ocrLang1, QStringLiteral("ChinesePRC"));
        IConfigureService::instance()->set(&ISettings::ocrLang2, QStringLiteral("English"));
        // The translator is installed only while the widget is built, so the widget has to take
        // its texts in the constructor.
        QCoreApplication::installTranslator(&chinese);
        const ISearchablePdf searchable;
        QCoreApplication::removeTranslator(&chinese);
        IConfigureService::instance()->set(&ISettings::ocrLang1, lang1);
        IConfigureService::instance()->set(&ISettings::ocrLang2, lang2);
        // Asks the translator directly, as it is no longer installed, and in the dialog's context
        // "IOcrFrame". A name without a translation comes back empty and not in English, so it
        // cannot match an untranslated item by chance.
        auto shown = [&chinese](const QString &name) {
            return chinese.translate("IOcrFrame", name.toUtf8().constData());
        };
        // The first item is the remembered pair, here Simplified Chinese with English. After it
        // comes one item for each language whose data is installed, in the order of
        // IOcrLanguages::all().
        QStringList expected = { shown(QStringLiteral("Chinese Simplified")) + QStringLiteral(" + ")
                                 + shown(QStringLiteral("English")) };
        for (const IOcrLanguages::Language &l : IOcrLanguages::all())
            if (IOcrLanguages::installed(l.data))
                expected << shown(l.name);
        const auto *language = searchable.findChild<QComboBox *>("searchableLanguage");
        QStringList items;
        for (int i = 0; i < language->count(); ++i)
            items << language->itemText(i);
        QCOMPARE(items, expected);
        // The expected list was built with the same translator, so one literal pins the real
        // wording; the item's data still holds the untranslated keys.
        QCOMPARE(items.first(), QStringLiteral("简体中文 + 英文"));
        QCOMPARE(language->itemData(0).toString(), QStringLiteral("ChinesePRC,English"));
        for (const QString &item : items)
            QVERIFY2(!item.contains(QRegularExpression("[A-Za-z]")), qPrintable(item));
    }

    void blankPageNoted_data()
    {
        QTest::addColumn<bool>("pdfExport"); // the PDF export's searchable choice, or the dialog
        QTest::addColumn<int>("output"); // the dialog's output button
        QTest::newRow("dialog PDF") << false << 8;
        QTest::newRow("dialog TXT") << false << 9;
        // No output button is clicked in this row; the 8 only sends the checks at the end down the
        // branch that reads a PDF.
        QTest::newRow("PDF export") << true << 8;
    }

    // A blank page among the pictures: the file is saved with no text for it, and the note
    // names it; the letter's page keeps its text.
    void blankPageNoted()
    {
        QFETCH(bool, pdfExport);
        QFETCH(int, output);
        const QString folder
            = m_home.filePath(QStringLiteral("blank-%1").arg(QTest::currentDataTag()));
        // Starts from an empty folder, so no file is there to ask about replacing, and whatever is
        // read at the end was written by this row.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        IConfigureService::instance()->set(&ISettings::documentPath, folder + '/');
        QImage blank(1240, 1754, QImage::Format_RGB32);
        blank.fill(QColor(248, 247, 243));
        const QString blankPath = folder + "/blank.jpg";
        QVERIFY(blank.save(blankPath, nullptr, 90));
        const QImage page = letterPage();
        const QString letter = folder + "/letter.jpg";
        QVERIFY(page.save(letter, nullptr, 90));
        QStringList notes;
        // Both dialogs report into the same list, so the checks after the two branches need not
        // know which of them ran.
        IOcrFrame::showResult = [&](QWidget *, const QString &text) { notes << text; };
        IPdfFrame::showNotes = [&](QWidget *, const QString &text) { notes << text; };
        if (pdfExport) {
            IPdfFrame *frame = m_page->pdfFrame();
            QVERIFY(whileOpen(
                frame,
                [&] {
                    frame->setImages({ blankPath, letter }, 0);
                },
                [&] {
                    frame->findChild<QCheckBox *>("searchablePdf")->setChecked(true);
                    auto *language = frame->findChild<QComboBox *>("searchableLanguage");
                    language->setCurrentIndex(language->findData("English"));
                    frame->findChild<QLineEdit *>("fileNameEdit")->setText("pages");
                    frame->button(9)->click();
                    QTRY_VERIFY_WITH_TIMEOUT(!frame->isExporting(), kHangMs);
                }));
        } else {
            QVERIFY(whileOpen(
                m_frame,
                [&] {
                    // Type -1 leaves the output as the previous row had it; the click on the row's
                    // own output button below then settles it.
                    m_frame->setImages({ blankPath, letter }, -1);
                },
                [&] {
                    m_frame->button(2)->click();
                    m_frame->button(output)->click();
                    m_frame->findChild<QLineEdit *>("fileNameEdit")->setText("pages");
                    m_frame->button(12)->click();
                    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isRunning(), kHangMs);
                    QCOMPARE(m_frame->findChild<QProgressBar *>()->value(), 100);
                }));
        }
        // One note for the whole run, naming the blank picture and not the letter.
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains("No text was recognised on: " + blankPath)
                     && !notes.first().contains(letter),
                 qPrintable(notes.first()));
        QStringList pages;
        if (output == 9) {
            QFile file(folder + "/pages.txt");
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The text file parts its pages with a form feed, so two pages give two pieces. A form
            // feed after the last page would make a third and fail the size check.
            pages = QString::fromUtf8(file.readAll()).split('\f');
        } else {
            for (int n = 1; n <= 2; ++n) {
                QProcess text;
                // Equal -f and -l limit the output to page n, which ties the words to their page;
                // text laid over the wrong page would go unnoticed in one joined output.
                text.start("pdftotext",
                           { "-f", QString::number(n), "-l", QString::number(n),
                             folder + "/pages.pdf", "-" });
                QVERIFY(text.waitForFinished(kHangMs));
                pages << QString::fromUtf8(text.readAllStandardOutput());
            }
            QProcess check;
            check.start("qpdf", { "--check", folder + "/pages.pdf" });
            QVERIFY(check.waitForFinished(kHangMs));
            // qpdf exits with 0 only when it has neither errors nor warnings to report.
            QCOMPARE(check.exitCode(), 0);
        }
        QCOMPARE(pages.size(), 2);
        // Trimming also removes the form feed that pdftotext puts at the end of a page, so a page
        // without text compares equal to an empty string.
        QCOMPARE(pages.at(0).trimmed(), QString());
        QVERIFY2(pages.at(1).contains("Thompson") && pages.at(1).contains("Monday"),
                 qPrintable(pages.at(1)));
    }

    void modifyDirectoryAppendsSlash()
    {
        const QString chosen = m_home.filePath("ocr-out");
        // Stands in for the folder choice and returns a path without a final slash; the setting
        // must come out with one, or the name would run on from the folder as "ocr-outscan.xlsx".
        IDocumentOutput::chooseFolder = [&](QWidget *) { return chosen; };
        IDocumentOutput::confirmFolder = [](QWidget *) { return true; };
        // The folder does not exist, so the run has a failure to report. This replaces the
        // callback of the test before, which wrote to a list that is gone by now.
        IOcrFrame::showResult = [](QWidget *, const QString &) {};
        QVERIFY(whileOpen(
            m_frame, [&] { m_frame->setImages({ m_picture }, 1); },
            [&] {
                m_frame->button(11)->click();
                QCOMPARE(appSettings().documentPath, chosen + '/');
                m_frame->findChild<QLineEdit *>("fileNameEdit")->setText("scan");
                m_frame->button(2)->click();
                m_frame->button(12)->click();
                QCOMPARE(m_frame->request().outputPath, chosen + "/scan.xlsx");
                QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isRunning(), kHangMs);
            }));
        QVERIFY(!QFile::exists(chosen + "/scan.xlsx")); // the folder was never made
    }

    void emptyListIsNotShown()
    {
        bool shown = false;
        // Queued before setImages: if the dialog did open, the timer would fire in its event loop,
        // note that it was visible and close it, so the test fails instead of hanging.
        QTimer::singleShot(0, m_frame, [&] {
            shown = m_frame->isVisible();
            m_frame->close();
        });
        m_frame->button(7)->click();
        // Type 3 would check button 9 if there were pictures; with an empty list button 7 must
        // stay checked.
        m_frame->setImages({}, 3);
        QVERIFY(m_frame->isChecked(7)); // the choice stays
        // Lets the queued timer fire now. It writes to a local of this function, so it has to run
        // before the check and before the function returns.
        QTest::qWait(0);
        QVERIFY(!shown);
    }

    // Pairs of "-l" and "-r" names from a folder; the bar stays inside its list.
    void pageBar()
    {
        QTemporaryDir dir(QDir::tempPath() + "/pairbarXXXXXX");
        // The files give four entries: the pair a, the single b, c with a left half only and d
        // with a right half only. The text file is not counted.
        for (const char *name :
             { "a-l.jpg", "a-r.jpg", "b.jpg", "c-l.jpg", "d-r.jpg", "notes.txt" })
            QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
        IDocumentBottomBar bar(nullptr);
        QList<QStringList> shown;
        connect(&bar, &IDocumentBottomBar::sgCurrentImgs, this,
                [&](const QString &l, const QString &r) {
                    shown << QStringList { l, r };
                });
        bar.updateImgPath(dir.path());
        QCOMPARE(bar.pairCount(), 4);
        QCOMPARE(bar.counterText(), QStringLiteral("1/4"));
        QCOMPARE(shown.last(), QStringList({ dir.filePath("a-l.jpg"), dir.filePath("a-r.jpg") }));
        QVERIFY(!bar.isEnable(1) && bar.isEnable(2) && !bar.isEnable(0) && !bar.isEnable(3));
        // From the first of four entries three clicks reach the last one, and the other two must
        // change nothing.
        for (int i = 0; i < 5; ++i)
            bar.button(2)->click(); // past the end: stays at the last pair
        QCOMPARE(bar.counterText(), QStringLiteral("4/4"));
        // A right half without its left one is handed over as the first path, with the second left
        // empty.
        QCOMPARE(shown.last(), QStringList({ dir.filePath("d-r.jpg"), QString() }));
        // false steps back, from entry 4 to entry 3; true, used further down, steps forward.
        bar.updateImg(false);
        QCOMPARE(shown.last(), QStringList({ dir.filePath("c-l.jpg"), QString() }));

        // Entry 3 is current and goes away together with entry 4. With two entries left the
        // position has to fall back to the last, 2/2, and not point past the end.
        QFile::remove(dir.filePath("c-l.jpg"));
        QFile::remove(dir.filePath("d-r.jpg"));
        bar.updateImgPath(dir.path()); // the list shrank under the position
        QCOMPARE(bar.counterText(), QStringLiteral("2/2"));
        QCOMPARE(shown.last(), QStringList({ dir.filePath("b.jpg"), QString() }));

        bar.setImgPaths({});
        QCOMPARE(bar.counterText(), QStringLiteral("0/0"));
        // Filled beforehand to show that currentPath overwrites both strings even when the list is
        // empty.
        QString left = "x", right = "y";
        bar.currentPath(left, right);
        QVERIFY(left.isEmpty() && right.isEmpty());
        bar.updateImg(true);
        QCOMPARE(shown.last(), QStringList({ QString(), QString() }));
        QVERIFY(!bar.isEnable(1) && !bar.isEnable(2));
        QSignalSpy saves(&bar, &IDocumentBottomBar::sgSaveImgs);
        bar.button(0)->click(); // disabled: nothing
        QCOMPARE(saves.count(), 0);
    }

    // One row per step: the operation, then the index, the folder the pipeline holds, and
    // the signals emitted by that step.
    void undoStack_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("cacheDir");
        // The underscore is needed because Qt defines signals as a macro.
        QTest::addColumn<QStringList>("signals_");
        QTest::addColumn<QStringList>("history");
        // clang-format off
        QTest::newRow("one push")        << QStringList{"push a"} << 0 << "" << QStringList{}
                                         << QStringList{"a"};
        // A push does not touch the pipeline's folder, and the undo signal comes with the second
        // push, when there is a step to go back to.
        QTest::newRow("two pushes")      << QStringList{"push a", "push b"} << 1 << ""
                                         << QStringList{"undo 1"} << QStringList{"a", "b"};
        QTest::newRow("undo from 2")     << QStringList{"push a", "push b", "push c", "undo"} << 1
                                         << "b" << QStringList{"undo 1", "redo 1"}
                                         << QStringList{"a", "b", "c"};
        // The undo from 2 to 1 hands "b" to the pipeline; the one from 1 to 0 changes the index
        // and the signals but leaves the folder at "b".
        QTest::newRow("undo to 0")       << QStringList{"push a", "push b", "push c", "undo", "undo"}
                                         << 0 << "b" << QStringList{"undo 0", "redo 1"}
                                         << QStringList{"a", "b", "c"};
        QTest::newRow("third undo")      << QStringList{"push a", "push b", "push c", "undo", "undo", "undo"}
                                         << 0 << "b" << QStringList{} << QStringList{"a", "b", "c"};
        // After two undos and a redo the index is 1, so pushing d drops c and puts d in its place
        // at 2.
        QTest::newRow("push cuts redo")  << QStringList{"push a", "push b", "push c", "undo", "undo",
                                                        "redo", "push d"}
                                         << 2 << "b" << QStringList{"undo 1"}
                                         << QStringList{"a", "b", "d"};
        // At index 0 a push cuts nothing: b stays, c goes behind it and the index jumps from 0 to
        // 2.
        QTest::newRow("push at 0 keeps") << QStringList{"push a", "push b", "undo", "push c"} << 2
                                         << "" << QStringList{"undo 1"} << QStringList{"a", "b", "c"};
        QTest::newRow("redo to end")     << QStringList{"push a", "push b", "push c", "undo", "undo",
                                                        "redo", "redo"}
                                         << 2 << "c" << QStringList{"undo 1", "redo 0"}
                                         << QStringList{"a", "b", "c"};
        QTest::newRow("redo at end")     << QStringList{"push a", "push b", "redo"} << 1 << ""
                                         << QStringList{} << QStringList{"a", "b"};
        // Clearing sends both signals even though the stack was empty already, and the index
        // becomes -1.
        QTest::newRow("clear")           << QStringList{"clear"} << -1 << ""
                                         << QStringList{"undo 0", "redo 0"} << QStringList{};
        // clang-format on
    }

    void undoStack()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, index);
        QFETCH(QString, cacheDir);
        QFETCH(QStringList, signals_);
        QFETCH(QStringList, history);
        // Declared before the stack, so it is destroyed after it and the pointer the stack was
        // given stays valid throughout.
        IImageTansformThread pipeline(nullptr);
        IUndoStack stack;
        stack.setImageThread(&pipeline);
        QStringList emitted;
        connect(&stack, &IUndoStack::sgCanUndo, this,
                [&](bool b) { emitted << QString("undo %1").arg(b); });
        connect(&stack, &IUndoStack::sgCanRedo, this,
                [&](bool b) { emitted << QString("redo %1").arg(b); });
        for (const QString &step : steps) {
            // Emptied before each step, so the comparison at the end sees the signals of the last
            // step alone.
            emitted.clear();
            if (step.startsWith("push "))
                stack.push(step.mid(5));
            else if (step == "undo")
                stack.undo();
            else if (step == "redo")
                stack.redo();
            else
                stack.clear();
        }
        QCOMPARE(stack.index(), index);
        QCOMPARE(pipeline.cacheDir, cacheDir);
        QCOMPARE(emitted, signals_);
        QCOMPARE(stack.history(), history);
        // The steps above ran on a local stack; the shared one is only checked to be the same
        // object on both calls.
        QCOMPARE(IUndoStack::instance(), IUndoStack::instance());
    }

private:
    // Declared first and so destroyed last: the folder is removed after the page and its dialogs
    // are gone.
    QTemporaryDir m_home;
    QScopedPointer<IDocument> m_page;
    IOcrFrame *m_frame = nullptr;
    QString m_picture;
};

QTEST_MAIN(TestOcrFrame)
#include "tst_ocrframe.moc"
