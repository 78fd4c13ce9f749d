// The timer panel with a 10 ms tick and a recorder, camera and pages of the test's own.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "customui/components/irecordvideoframe.h"
#include "customui/components/itimerwidget.h"
#include "kit/itimemsgbox.h"
#include "liststest.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace liststest;

// Lets a QVariant hold a RecordResult, which the addColumn and QFETCH of startFailuresSayWhy need
// for their result column.
Q_DECLARE_METATYPE(RecordResult)

namespace {

// Stands in for the recorder, the camera manager and the pages.
struct FakeDriver : ITimerWidget::Driver
{
    // Set by Panel before the driver is handed over. It is also the context object of the zero
    // timers below, so an answer still queued when the widget is destroyed is dropped instead of
    // reaching a dead panel.
    ITimerWidget *panel = nullptr;
    // What both start calls return. The result field is kept apart from it because recordResult()
    // is a separate query: a test can refuse a start while the last result still reads Done.
    RecordResult startResult = RecordResult::Done;
    RecordResult result = RecordResult::Done; // the recorder's last result
    QString error;
    int timelapseFrames = 90;
    int asks = 0;
    // With false, no answer comes by itself and the test calls takephotoFinished, so it decides
    // when a picture ends and whether it succeeded.
    bool answer = true; // report each asked picture at once
    bool sound = true; // the recording has a sound track
    QStringList calls;

    RecordResult startRecordVideo(const QRect &) override
    {
        calls << "startRecord";
        return startResult;
    }
    void stopRecordVideo() override
    {
        // The report is queued, not called directly, so it reaches the panel only after stop() has
        // returned. recordingDuration relies on this gap when it checks that there is no result
        // yet.
        calls << "stopRecord";
        // The recorder reports once its file is closed.
        QTimer::singleShot(0, panel, [p = panel] { p->slRecordVideo("/v/rec.mp4"); });
    }
    void pauseRecordVideo(bool pause) override
    {
        calls << (pause ? "pauseRecord" : "resumeRecord");
    }
    RecordResult startTimelapseVideo(const QSize &size, int fps) override
    {
        calls << QStringLiteral("timelapse %1x%2@%3").arg(size.width()).arg(size.height()).arg(fps);
        return startResult;
    }
    RecordResult recordResult() override { return result; }
    QString recordError() override { return error; }
    // Whole seconds at 30 frames a second, by integer division: 90 frames give 3, 59 give 1 and 12
    // give 0. The tenths that timelapseLength expects can't come from this number.
    void stopTimelapseVideo(int &seconds) override { seconds = timelapseFrames / 30; }
    void setAutoScannerFlag(bool on) override { calls << (on ? "autoOn" : "autoOff"); }
    void captureImage(int token) override
    {
        // Counts the request and logs its token. The answer is queued, so the panel has left
        // captureImage before takephotoFinished arrives.
        ++asks;
        calls << QStringLiteral("capture %1").arg(token);
        if (answer)
            QTimer::singleShot(0, panel, [p = panel] { p->takephotoFinished(true); });
    }
    QSize timelapseSize() override { return QSize(1920, 1080); }
    QRect recordArea() override { return QRect(65, 40, 800, 600); }
    bool recordsSound() override { return sound; }
};

// One widget wired to its own FakeDriver. The widget takes over the driver, and the raw pointer
// kept here stays usable for setting results and reading the call log while the widget holds it.
struct Panel
{
    Panel()
    {
        auto owned = std::make_unique<FakeDriver>();
        driver = owned.get();
        // Has to come before any mode is started, as the driver's answers are sent through this
        // pointer.
        driver->panel = &widget;
        widget.setDriver(std::move(owned));
        widget.setTickInterval(10);
        // The panel's own timer, found as a child object, so that ticks() can wait for real
        // timeouts instead of sleeping.
        tick = widget.findChild<QTimer *>();
    }
    // Waits for n more ticks.
    void ticks(int n)
    {
        // The spy is made on entry, so only timeouts from now on count. One wait may take in
        // several of them, hence the loop on the count.
        QSignalSpy spy(tick, &QTimer::timeout);
        while (spy.count() < n)
            QVERIFY(spy.wait(kHangMs));
    }
    // The counter is the second label in child order. A label added ahead of it in the widget
    // would shift the index and break each test that reads the value.
    QString value() const { return widget.findChildren<QLabel *>().at(1)->text(); }

    ITimerWidget widget { nullptr };
    FakeDriver *driver = nullptr;
    QTimer *tick = nullptr;
};

} // namespace

// Runs the panel through its modes: continuous photos, recording, time-lapse and auto scanner.
// Apart from durationText, the tests build a fresh Panel, start a mode, feed it ticks or finished
// pictures, and compare the counter label, the driver's call log and the sgResultInfo signals. The
// first signal argument tells the endings apart: 0 for a finished recording, 1 for a time-lapse, 2
// for stopped photos, 3 for a completed photo series and 4 for a recording that failed.
class TestITimerWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startListsTests(m_home);
        // The token that captureImage is expected to receive; "capture 3" in the first test comes
        // from here, not from its count of three pictures.
        appState().pageToken = 3;
    }

    void continuousAsksCountThenCompletes()
    {
        Panel p;
        QSignalSpy results(&p.widget, &ITimerWidget::sgResultInfo);
        // Three pictures, one every two ticks, so about 20 ms apart with the 10 ms tick.
        QVERIFY(p.widget.startContinuousPhoto(3, 2));
        QVERIFY(!p.widget.isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, kHangMs);
        QCOMPARE(results.at(0), QVariantList({ 3, QString() }));
        QCOMPARE(p.value(), QStringLiteral("Thumbnail(3)"));
        // Eight ticks would be room for four more pictures at this interval, so a panel that kept
        // asking would be caught.
        p.ticks(8); // complete: the tick runs on and asks nothing more
        QCOMPARE(p.driver->asks, 3);
        QCOMPARE(p.driver->calls.first(), QStringLiteral("capture 3"));
        QCOMPARE(results.count(), 1);
        // Completion alone doesn't close the panel. The stop that follows hides it and sends a
        // second result, code 2 with the number of pictures as text.
        p.widget.stop(); // as the page answers 3
        QCOMPARE(results.count(), 2);
        QCOMPARE(results.at(1), QVariantList({ 2, QStringLiteral("3") }));
        QVERIFY(p.widget.isHidden());
    }

    void stopsEmitAtMostOneResult_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("pauseFirst");
        QTest::addColumn<int>("expected"); // results
        // With no picture taken, stopping sends no result at all, not a result with a count of 0.
        QTest::newRow("stop before the first picture") << 0 << false << 0;
        QTest::newRow("two stops after one picture") << 1 << false << 1;
        QTest::newRow("pause, then two stops") << 1 << true << 1;
    }
    void stopsEmitAtMostOneResult()
    {
        QFETCH(int, pictures);
        QFETCH(bool, pauseFirst);
        QFETCH(int, expected);
        Panel p;
        p.driver->answer = false;
        QSignalSpy results(&p.widget, &ITimerWidget::sgResultInfo);
        // Sixty ticks of 10 ms are far longer than the test runs, so the panel asks for nothing
        // itself and the pictures come only from the loop below.
        p.widget.startContinuousPhoto(5, 60);
        for (int i = 0; i < pictures; ++i)
            p.widget.takephotoFinished(true);
        if (pauseFirst)
            p.widget.pause();
        p.widget.stop();
        p.widget.stop();
        QCOMPARE(results.count(), expected);
        if (expected)
            QCOMPARE(results.at(0), QVariantList({ 2, QString::number(pictures) }));
        QCOMPARE(p.driver->asks, 0);
    }

    void pauseWhileAPictureIsMade()
    {
        Panel p;
        p.driver->answer = false;
        p.widget.startContinuousPhoto(3, 2);
        QTRY_COMPARE_WITH_TIMEOUT(p.driver->asks, 1, kHangMs);
        // The pause falls between the request and its answer, the moment when a late answer could
        // start the tick again.
        p.widget.pause();
        p.widget.takephotoFinished(true); // counted, but the tick stays stopped
        QCOMPARE(p.value(), QStringLiteral("Thumbnail(1)"));
        QVERIFY(!p.widget.isActive());
        p.widget.resume();
        QVERIFY(p.widget.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(p.driver->asks, 2, kHangMs); // counted afresh from 0
        // The pause leaves the bar's range at the interval of two ticks.
        QCOMPARE(p.widget.findChild<QProgressBar *>()->maximum(), 2);
    }

    void failedPictureIsNotCounted()
    {
        Panel p;
        p.driver->answer = false;
        p.widget.startContinuousPhoto(2, 1);
        QTRY_COMPARE_WITH_TIMEOUT(p.driver->asks, 1, kHangMs);
        // A failure must neither raise the count nor end the series: the label stays at 0, and a
        // second request shows that the cycle goes on.
        p.widget.takephotoFinished(false);
        QCOMPARE(p.value(), QStringLiteral("Thumbnail(0)"));
        QTRY_COMPARE_WITH_TIMEOUT(p.driver->asks, 2, kHangMs); // the cycle restarts
    }

    void recordingDuration_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << 59 << "00:59";
        // 3725 = 3600 + 2 * 60 + 5, so 01:02:05. The hours appear only once there is a full hour;
        // 59 seconds show two fields.
        QTest::newRow("3725 s") << 3725 << "01:02:05";
    }
    void recordingDuration()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        Panel p;
        QSignalSpy results(&p.widget, &ITimerWidget::sgResultInfo);
        QVERIFY(p.widget.startRecordVideo());
        // Set before control returns to the event loop, so the 10 ms timer can't add ticks of its
        // own. Each slTick call then counts as one second.
        p.widget.setTickInterval(60000); // the test ticks by hand
        for (int i = 0; i < seconds; ++i)
            p.widget.slTick();
        QCOMPARE(p.value(), text);
        p.widget.pause();
        p.widget.resume();
        p.widget.stop();
        QVERIFY(results.isEmpty()); // the result follows the recorder's end
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, kHangMs);
        QCOMPARE(results.at(0), QVariantList({ 0, text }));
        // Compares the whole log, so an extra or misplaced call to the recorder fails too. The
        // pause and resume must also leave the duration as it was.
        QCOMPARE(p.driver->calls,
                 QStringList({ "startRecord", "pauseRecord", "resumeRecord", "stopRecord" }));
    }

    void durationText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00";
        QTest::newRow("hour") << 3600 << "01:00:00";
        // 86405 is one day of 86400 seconds plus 5. The day is dropped, but the hours field stays,
        // which sets it apart from a plain 5 seconds.
        QTest::newRow("wraps after a day") << 86405 << "00:00:05";
    }
    void durationText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(ITimerWidget::durationText(seconds), text);
    }

    void timelapseLength_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("length");
        // Played at 30 fps; shorter than a second is not "00:00".
        QTest::newRow("one frame") << 1 << "00:00.0";
        QTest::newRow("twelve frames") << 12 << "00:00.4";
        QTest::newRow("three seconds") << 90 << "00:03.0";
        // 59 / 30 is 1.966..., and the tenths are cut off, not rounded: 00:01.9. In the same way
        // one frame, 0.033 s, gives 00:00.0.
        QTest::newRow("just under two") << 59 << "00:01.9";
    }
    void timelapseLength()
    {
        QFETCH(int, frames);
        QFETCH(QString, length);
        Panel p;
        QSignalSpy results(&p.widget, &ITimerWidget::sgResultInfo);
        // Keeps the frame count to exactly the calls made in the loop.
        p.driver->answer = false;
        QVERIFY(p.widget.startTimelapse(5));
        QCOMPARE(p.value(), QStringLiteral("Frame(0)"));
        for (int i = 0; i < frames; ++i)
            p.widget.takephotoFinished(true);
        QCOMPARE(p.value(), QStringLiteral("Frame(%1)").arg(frames));
        p.driver->timelapseFrames = frames;
        p.widget.stop();
        // No waiting here: unlike a recording, a time-lapse reports its result within stop().
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0), QVariantList({ 1, length }));
        // The frame count can still be read after the stop.
        QCOMPARE(p.widget.shots(), frames);
        QCOMPARE(p.driver->calls.first(), QStringLiteral("timelapse 1920x1080@30"));
    }

    // A recording without a working microphone says so when it starts and in its end dialog;
    // one with sound says nothing of it.
    void recordingWithoutSoundIsSaid_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::newRow("no microphone") << false;
        QTest::newRow("microphone") << true;
    }
    void recordingWithoutSoundIsSaid()
    {
        QFETCH(bool, sound);
        const QString started = QStringLiteral("Recording without sound: no working microphone "
                                               "was found.");
        const QString note = QStringLiteral("The recording has no sound: no working microphone "
                                            "was found. Check that a microphone is connected and "
                                            "switched on.");
        Panel p;
        p.driver->sound = sound;
        // Puts a known text in the shared toast, off the screen. With sound the start must leave
        // that text alone, which shows that no message was given; without it the text must be
        // replaced.
        ITimeMsgBox::instance()->showMessageBox(QStringLiteral("before"), 1000,
                                                QPoint(-1000, -1000));
        QSignalSpy results(&p.widget, &ITimerWidget::sgResultInfo);
        QVERIFY(p.widget.startRecordVideo());
        QCOMPARE(toastText(), sound ? QStringLiteral("before") : started);
        p.widget.stop();
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, kHangMs);
        QCOMPARE(p.widget.soundNote(), sound ? QString() : note);

        QStringList texts;
        // Must be set up before setFrameVisible opens the dialog. It collects the label texts and
        // rejects the dialog, so that the test can go on.
        whenModal([&](QWidget *dialog) {
            for (QLabel *label : dialog->findChildren<QLabel *>())
                texts << label->text();
            static_cast<QDialog *>(dialog)->reject();
        });
        IRecordVideoFrame dialog(nullptr);
        dialog.setFrameVisible(results.first().at(1).toString(), p.widget.soundNote());
        const QString shown = texts.join(QLatin1Char('\n'));
        QVERIFY2(shown.contains("Do you want to open the screen recording file directory?"),
                 qPrintable(shown));
        // One check for both rows: the note has to be in the dialog without sound and absent with
        // it.
        QCOMPARE(shown.contains(note), !sound);
    }

    void recorderFailsToStart()
    {
        Panel p;
        p.driver->startResult = RecordResult::Busy; // no box: the toast alone
        QSignalSpy results(&p.widget, &ITimerWidget::sgResultInfo);
        QVERIFY(!p.widget.startRecordVideo());
        QCOMPARE(toastText(),
                 QStringLiteral("Screen recording failed to initialize, please check..."));
        QVERIFY(p.widget.isHidden());
        QVERIFY(!p.widget.isActive());
        // The refused start left no mode running, so neither a stop nor the end of a recording
        // made elsewhere may produce a result.
        p.widget.stop(); // nothing to stop
        p.widget.slRecordVideo("/v/other.mp4"); // another strip's recording
        QVERIFY(results.isEmpty());
        // The message for an abnormal recording is shown even though this panel isn't recording.
        p.widget.slRecordMessage(3);
        QCOMPARE(toastText(), QStringLiteral("Screen recording is abnormal..."));
    }

    // A start the recorder refuses: the words come from the panel, with the recorder's own
    // text, in a box; then the toast.
    void startFailuresSayWhy_data()
    {
        QTest::addColumn<RecordResult>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("words");
        // For a screen recording, a missing library gets the same heading as a screen that can't
        // be opened; only the recorder's own text differs.
        QTest::newRow("library missing")
            << RecordResult::LibraryMissing << "libavdevice.so.59 has no avdevice_register_all"
            << "Failed to open input stream device\nlibavdevice.so.59 has no avdevice_register_all";
        QTest::newRow("screen not opened")
            << RecordResult::InputFailed << "cannot open the screen area 0,0 0x0"
            << "Failed to open input stream device\ncannot open the screen area 0,0 0x0";
        QTest::newRow("file not created") << RecordResult::OutputFailed << "Not a directory"
                                          << "Initialization output failed\nNot a directory";
    }
    void startFailuresSayWhy()
    {
        QFETCH(RecordResult, result);
        QFETCH(QString, error);
        QFETCH(QString, words);
        Panel p;
        p.driver->startResult = result;
        p.driver->result = result;
        p.driver->error = error;
        QStringList texts;
        // Set up before the start, because the box is opened and closed within startRecordVideo.
        whenModal([&](QWidget *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                texts << label->text();
            static_cast<QDialog *>(box)->reject();
        });
        QVERIFY(!p.widget.startRecordVideo());
        // The list is searched for a whole entry, so the heading, the line break and the
        // recorder's text must together be the exact text of one label.
        QVERIFY2(texts.contains(words), qPrintable(texts.join(" | ")));
        QCOMPARE(toastText(),
                 QStringLiteral("Screen recording failed to initialize, please check..."));
        QVERIFY(p.widget.isHidden() && !p.widget.isActive());
    }

    // A time-lapse whose writer can't start says so in a box (a missing library as its
    // output's failure).
    void timelapseStartFailureSaysWhy()
    {
        Panel p;
        // Only the start result is set. recordResult() still says Done, so the words have to
        // follow from what startTimelapseVideo returned.
        p.driver->startResult = RecordResult::LibraryMissing;
        p.driver->error = "libavcodec.so.59 has no avcodec_send_frame";
        QStringList texts;
        whenModal([&](QWidget *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                texts << label->text();
            static_cast<QDialog *>(box)->reject();
        });
        // Returns true in spite of the failure, unlike startRecordVideo: the box is shown and the
        // mode starts, so it needs the stop below.
        QVERIFY(p.widget.startTimelapse(5));
        QVERIFY2(texts.contains("Initialization output failed\n"
                                "libavcodec.so.59 has no avcodec_send_frame"),
                 qPrintable(texts.join(" | ")));
        p.widget.stop();
    }

    // The recording stops on its own: the panel ends the mode (no more counting, hidden),
    // reports RecordFailed with the duration, and says why and where the saved part is; a
    // later Stop does nothing. Another strip's panel stays out of it.
    void recordingStopsOnItsOwn_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("part saved") << true;
        QTest::newRow("nothing saved") << false;
    }
    void recordingStopsOnItsOwn()
    {
        QFETCH(bool, saved);
        Panel p;
        // Never started, so the same failure report must leave it without a result.
        Panel other;
        QSignalSpy results(&p.widget, &ITimerWidget::sgResultInfo);
        QSignalSpy otherResults(&other.widget, &ITimerWidget::sgResultInfo);
        QVERIFY(p.widget.startRecordVideo());
        p.widget.setTickInterval(60000);
        for (int i = 0; i < 4; ++i)
            p.widget.slTick();
        QTemporaryDir dir;
        const QString path = dir.filePath("20261214100000.mp4");
        // Both rows pass the same path and differ only in whether a file is there, so the wording
        // has to depend on what is on disk.
        if (saved) {
            QFile part(path);
            QVERIFY(part.open(QIODevice::WriteOnly));
            part.write(QByteArray(1000, 'v'));
        }
        p.driver->result = RecordResult::WriteFailed;
        p.driver->error = "File too large";
        p.widget.slRecordFailed(path);
        other.widget.slRecordFailed(path);
        QCOMPARE(results.count(), 1);
        // The two fours are unrelated: the first is the failure code, the second the four ticks
        // made by hand.
        QCOMPARE(results.at(0), QVariantList({ 4, QString("00:04") }));
        QVERIFY(otherResults.isEmpty());
        QVERIFY(p.widget.isHidden() && !p.widget.isActive());
        const QString failure = p.widget.failureText();
        QVERIFY2(failure.contains("could not be written") && failure.contains("File too large"),
                 qPrintable(failure));
        QCOMPARE(failure.contains(QDir::toNativeSeparators(path)), saved);
        QCOMPARE(failure.contains("Nothing of the recording could be saved"), !saved);
        // The mode has already ended, so the stop must not reach the recorder and the late end
        // report must not add a second result. The log still holds only the start.
        p.widget.stop();
        p.widget.slRecordVideo(path);
        QCOMPARE(results.count(), 1);
        QCOMPARE(p.driver->calls, QStringList({ "startRecord" }));
        // The next recording starts clean.
        p.driver->result = RecordResult::Done;
        QVERIFY(p.widget.startRecordVideo());
        // A new start clears the old failure text, so a later dialog can't show it.
        QCOMPARE(p.widget.failureText(), QString());
    }

    void autoScannerArmsTheCamera()
    {
        Panel p;
        QSignalSpy results(&p.widget, &ITimerWidget::sgResultInfo);
        p.widget.startAutoScanner();
        p.widget.takephotoFinished(true);
        QCOMPARE(p.value(), QStringLiteral("Thumbnail(1)"));
        p.widget.pause();
        p.widget.resume();
        p.widget.stop();
        // In order: armed by the start, armed again after the picture, off at the pause, on at the
        // resume, off at the stop. The panel requests no picture itself in this mode and reports
        // no result.
        QCOMPARE(p.driver->calls,
                 QStringList({ "autoOn", "autoOn", "autoOff", "autoOn", "autoOff" }));
        QVERIFY(results.isEmpty());
        QCOMPARE(p.driver->asks, 0);
    }

private:
    // Lives as long as the test object, so the folder given to startListsTests exists for all the
    // tests and is removed at the end.
    QTemporaryDir m_home;
};

QTEST_MAIN(TestITimerWidget)
#include "tst_itimerwidget.moc"
