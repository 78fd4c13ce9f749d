// The continuous-shooting and recording dialogs; the composite PDF through the real pipeline,
// checked with pdfinfo and pdftoppm.

#include "../../testtime.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/irecordvideoframe.h"
#include "customui/components/iviewimglist.h"
#include "kit/iitoolbutton.h"
#include "liststest.h"
#include "service/iconfigureservice.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace liststest;

namespace {

// Checks the dialogs of continuous shooting and recording, and the PDF made from the last
// pictures. The dialogs are modal and block inside their setFrameVisible or setTimelapseVisible
// call, so each test first arms whenModal with the clicks to make, then opens the dialog, then
// checks what is left behind. The composite dialog reaches the strip and the PDF writer through
// two function members, which lets a test hand in its own. Outside programs, run through the
// function below, read the finished PDF.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is false on a timeout and also when the program could not start, so a
    // missing tool gives the "failed: " text too.
    if (!process.waitForFinished(kHangMs) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Finds the button by the number in its identifier and stops at the first match, since the click
// may already close the dialog.
void clickButton(QWidget *dialog, int id)
{
    for (IIToolButton *button : dialog->findChildren<IIToolButton *>())
        if (button->buttonIdentifier().toInt() == id) {
            button->click();
            return;
        }
    QFAIL("no such button");
}

} // namespace

class TestCaptureDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startListsTests(m_home); }
    // Runs before every test and every data row, so each gets an empty photo root and document
    // folder.
    void init()
    {
        pipelinetest::newPhotoRoot(m_root);
        // The closing slash matters: the PDF name is expected directly after this path.
        IConfigureService::instance()->set(&ISettings::documentPath,
                                           m_root->path() + QStringLiteral("/doc/"));
        QVERIFY(QDir().mkpath(appSettings().documentPath));
    }

    void settingsOpenWithTenAndThree()
    {
        IContinuousCameraSettingFrame dialog(nullptr);
        whenModal([&](QWidget *) {
            dialog.countBox()->setText("25");
            dialog.intervalBox()->setText("7");
            clickButton(&dialog, 0);
        });
        // The result is the count, then the interval, as typed before button 0 accepted them.
        QCOMPARE(dialog.setFrameVisible(), QList<int>({ 25, 7 }));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // Reopened: 10 and 3 again; 0 is refused and the dialog stays; the close button rejects.
        QString refusal;
        bool stayed = false;
        // The same dialog object is opened again, so the 25 and 7 of the first round must have
        // been reset.
        whenModal([&](QWidget *) {
            QCOMPARE(dialog.countBox()->text(), QStringLiteral("10"));
            QCOMPARE(dialog.intervalBox()->text(), QStringLiteral("3"));
            dialog.intervalBox()->setText("0");
            clickButton(&dialog, 0);
            refusal = toastText(ITimeMsgBox::instanceTop());
            stayed = dialog.isVisible();
            dialog.close();
        });
        // The boxes' contents come back even when the dialog was rejected; only result() tells
        // whether they count.
        QCOMPARE(dialog.setFrameVisible(), QList<int>({ 10, 0 }));
        QCOMPARE(refusal, QStringLiteral("Please enter quantity and interval"));
        QVERIFY(stayed);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Seven pictures and a video on the strip; the composite takes the last five pictures in
    // the order they were taken.
    void compositeOfTheLastFive()
    {
        // The index is also the order of taking: the last five are 2 to 6, blue to gray.
        const QColor colours[]
            = { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::gray };
        IViewImglist strip(nullptr);
        QDir().mkpath(appSettings().photoPath);
        // The video goes in after the fifth picture, among the last five, so the composite has to
        // pass over it and still find five pictures.
        for (int i = 0; i < 7; ++i) {
            const QString path
                = writePicture(appSettings().photoPath + QStringLiteral("img%1.jpg").arg(i),
                               colours[i], QSize(300, 400));
            strip.insertItemx(QImage(path), path, QImage(), QString());
            if (i == 4)
                strip.insertItemx(4, "/v/clip.mp4");
        }
        IImageTansformThread pipeline(nullptr);
        // Connected before the composite starts, so the final progress value cannot slip by.
        QSignalSpy progress(&pipeline, &IImageTansformThread::sgScheduleValue);
        IContinuousCameraFrame dialog(nullptr);
        // The lookup and the writer replace what a main window would supply. Both refer to locals
        // declared before the dialog, which therefore outlive it.
        dialog.stripLookup = [&strip] { return &strip; };
        dialog.pdfWriter = [&pipeline](QString path, QStringList files, int mode) {
            pipeline.saveImageToPdf(path, files, mode);
        };
        whenModal([&](QWidget *) { clickButton(&dialog, 0); });
        dialog.setFrameVisible("5");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Saving goes on after the dialog has closed; the PDF is complete only at 100. The isEmpty
        // check keeps last() off an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toInt() == 100,
                                 kHangMs);
        // The file name is 14 digits directly after the document folder.
        QVERIFY(QRegularExpression("^" + QRegularExpression::escape(appSettings().documentPath)
                                   + "\\d{14}\\.pdf$")
                    .match(dialog.pdfPath)
                    .hasMatch());

        const QString info = run("pdfinfo", { dialog.pdfPath });
        // If pdfinfo failed, the text starts with "failed: ", does not match and is printed as the
        // reason.
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+5\\n")), qPrintable(info));
        // Each page holds one picture; the first and last pages are the third and seventh.
        const struct
        {
            int page;
            QColor colour;
        } probes[] = { { 1, colours[2] }, { 2, colours[3] }, { 5, colours[6] } };
        for (const auto &probe : probes) {
            const QString prefix = m_root->path() + QStringLiteral("/page%1").arg(probe.page);
            // With -singlefile the output is the prefix plus .png, without a page number. A failed
            // run leaves no such file, which the null check catches.
            run("pdftoppm",
                { "-r", "20", "-png", "-singlefile", "-f", QString::number(probe.page), "-l",
                  QString::number(probe.page), dialog.pdfPath, prefix });
            const QImage page(prefix + ".png");
            QVERIFY(!page.isNull());
            // The darker band of writePicture covers rows 133 to 198 of 400, so a quarter of the
            // way down is plain colour.
            const QColor got = page.pixelColor(page.width() / 2, page.height() / 4);
            // JPEG and the rendering shift colours slightly, hence a margin of 40 per channel.
            QVERIFY2(qAbs(got.red() - probe.colour.red()) < 40
                         && qAbs(got.green() - probe.colour.green()) < 40
                         && qAbs(got.blue() - probe.colour.blue()) < 40,
                     qPrintable(QString("page %1: %2").arg(probe.page).arg(got.name())));
        }
    }

    void compositeWithoutPicturesWritesNothing()
    {
        IContinuousCameraFrame dialog(nullptr);
        // The preset entry shows whether the writer ran: had it not been called, the entry would
        // remain and the comparison would fail. The writer is expected to get an empty list.
        QStringList queued = { "not called" };
        dialog.stripLookup = [] { return nullptr; };
        dialog.pdfWriter = [&queued](QString, QStringList files, int) { queued = files; };
        // Called directly, so no modal dialog has to be answered.
        dialog.composite();
        QCOMPARE(queued, QStringList());
    }

    void endDialogSaysWhatEnded()
    {
        IRecordVideoFrame dialog(nullptr);
        QStringList shown;
        // The headline, the length, the question and the exit button's words.
        auto shownTexts = [&] {
            return QStringList { dialog.headline()->text(), dialog.duration()->text(),
                                 dialog.question()->text(), dialog.button(1)->text() };
        };
        whenModal([&](QWidget *) {
            shown = shownTexts();
            dialog.close();
        });
        dialog.setTimelapseVisible("00:00.4", 12);
        QCOMPARE(
            shown,
            QStringList({ "Complete timelapse, frames: 12", "00:00.4",
                          "Do you want to open the timelapse file directory?", "Exit timelapse" }));
        whenModal([&](QWidget *) {
            shown = shownTexts();
            dialog.close();
        });
        // The dialog that just showed a timelapse is reused, so its headline, question and exit
        // button must all change back to the recording's words.
        dialog.setFrameVisible("00:36");
        QCOMPARE(shown,
                 QStringList({ "Complete screen recording", "00:36",
                               "Do you want to open the screen recording file directory?",
                               "Exit recording" }));
    }

    void recordingDialogCloses_data()
    {
        QTest::addColumn<int>("button"); // -1 the title's close button
        QTest::newRow("close") << -1;
        QTest::newRow("Exit recording") << 1;
        QTest::newRow("Open Directory") << 0;
    }
    // Every way out ends in Accepted, the title's close button included, unlike the settings
    // dialog, which rejects on close.
    void recordingDialogCloses()
    {
        QFETCH(int, button);
        IRecordVideoFrame dialog(nullptr);
        QString shown;
        whenModal([&](QWidget *) {
            // The separators let the check below compare whole label texts, not parts of a longer
            // one.
            for (QLabel *label : dialog.findChildren<QLabel *>())
                shown += label->text() + "|";
            if (button < 0)
                dialog.close();
            else
                clickButton(&dialog, button);
        });
        dialog.setFrameVisible("01:02:05");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(shown.split("|").contains("01:02:05"));

        // Here both button rows press 1, because 0 would start the composite; pdfPath staying
        // empty shows that none was made.
        IContinuousCameraFrame end(nullptr);
        whenModal([&](QWidget *) {
            if (button < 0)
                end.close();
            else
                clickButton(&end, 1);
        });
        end.setFrameVisible("4");
        QCOMPARE(end.result(), int(QDialog::Accepted));
        QVERIFY(end.pdfPath.isEmpty());
    }

private:
    QTemporaryDir m_home;
    // Filled anew by init; m_home, in contrast, serves the whole run.
    QScopedPointer<QTemporaryDir> m_root;
};

QTEST_MAIN(TestCaptureDialogs)
#include "tst_capturedialogs.moc"
