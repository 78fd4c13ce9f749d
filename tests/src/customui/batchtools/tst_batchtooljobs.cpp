// The batch tools over the real pipeline on generated pictures (written back over their
// sources), the refusals at Apply, and the canvas previews against the jobs' results.

#include "../../pipeline/hostilepictures.h"
#include "../../pipeline/tiffpagestest.h"
#include "../../testtime.h"
#include "../batch/batchtest.h"

#include "customui/components/islider.h"
#include "customui/document/icapturewidget.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentitem.h"
#include "customui/document/ifilterwidget.h"
#include "customui/document/iparameterwidget.h"
#include "customui/document/irenamewidget.h"
#include "customui/document/irotatewidget.h"
#include "customui/document/iunifiedformatwidget.h"
#include "opencv/ipreviewops.h"
#include "opencv/ipreviewworker.h"
#include "service/iconfigureservice.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QImageReader>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTest>

#include <sys/stat.h>

using namespace batchtest;

namespace {

// Presses the slider's handle and drags it to x in steps, as a mouse does.
void dragHandle(QSlider *slider, int x)
{
    // The style option is filled by hand because QSlider keeps initStyleOption() protected. The
    // style needs the range, value and orientation to say where the handle is drawn; with a wrong
    // value here the press would land beside the handle and no drag would begin.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.subControls = QStyle::SC_All;
    const QPoint from
        = slider->style()
              ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
              .center();
    // Pressing at the centre of the handle rather than on the groove starts a drag, so the moves
    // that follow carry the handle with them.
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    QPoint at = from;
    // Multiplying before the division keeps the integer steps even and makes the last one exact:
    // from 50 to 199 the first step is 50 + 149 / 10 = 64 and the tenth is 199 itself.
    for (int i = 1; i <= 10; ++i) {
        at = QPoint(from.x() + (x - from.x()) * i / 10, from.y());
        // A move is caused by no button, so the first button argument is NoButton, and the left
        // button goes into the set of held buttons, as Qt reports a real drag.
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
}

// Gives the modification time in nanoseconds, so that a rewrite within the same second still
// shows: 5 s and 20 ns become 5000000020. The result is -1 when stat fails, so two missing files
// would compare equal; the callers compare the bytes as well.
qint64 modified(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0
        ? qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec
        : -1;
}

// Averages the grey levels, from 0 for black to 255 for white. An image that failed to load has no
// pixels, and 0.0 / 0 gives NaN, for which every "greater than" check is false, so a failed load
// cannot pass as a brighter picture.
double meanLevel(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            sum += qGray(grey.pixel(x, y));
    return sum / (double(grey.width()) * grey.height());
}

} // namespace

// Qt Test calls init() before and cleanup() after each test and each data row, and a slot ending
// in _data supplies the rows for the slot of the same name. The tests share one page fixture and
// follow one path: write pictures, add them as entries, select them, open a tool by its number,
// set its values, press Apply and wait for sgJobFinished. Results are then read back from disk,
// since the jobs replace their own sources.
class TestBatchToolJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { f.startSuite(m_home); }
    // The tests write their pictures straight into the photo folder, so it has to exist before the
    // first of them runs. mkpath() also succeeds when the folder is already there.
    void init()
    {
        f.startCase();
        QDir().mkpath(f.photo());
    }
    // Runs after a failed test too, because QVERIFY and QCOMPARE merely return from the test
    // function. The warnings are checked last, so that those raised while the case ends are
    // counted as well.
    void cleanup()
    {
        f.endCase();
        pipelinetest::verifyNoThreadWarnings();
    }

    // With the margins 10, 20, 30 and 40 typed below (left, top, right, bottom), a 400 x 300
    // picture cut off becomes 400 - 10 - 30 = 360 by 300 - 20 - 40 = 240. Left blank, it keeps its
    // size and the margins are painted over.
    void cropWritesBack_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QSize>("size");
        QTest::newRow("cut off") << 1 << QSize(360, 240);
        QTest::newRow("leave blank") << 0 << QSize(400, 300);
    }

    void cropWritesBack()
    {
        QFETCH(int, method);
        QFETCH(QSize, size);
        const QString path = f.photo() + "/crop.png";
        // PNG loses nothing, so the pixels can be compared with exact colours after the job.
        QVERIFY(pipelinetest::solid(400, 300, Qt::darkGray).save(path));
        f.addEntry(path);
        f.select({ 0 });
        // The list's signal is emitted by hand in place of a click on the first item.
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(0));
        f.clickTop(2);
        ICaptureWidget *crop = f.frame()->captureWidget();
        crop->methodGroup()->button(method)->click();
        crop->leftBox()->setText("10");
        crop->topBox()->setText("20");
        crop->rightBox()->setText("30");
        crop->bottomBox()->setText("40");
        // The spy has to exist before Apply is pressed, or an early signal would be lost. wait()
        // counts the signals that come after it starts, so the test relies on the end of the job
        // being delivered through the event loop and not inside click().
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        f.frame()->applyButton()->click();
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(finished.first().first().toBool(), true);
        const QImage result(path);
        QCOMPARE(result.size(), size);
        if (method == 0) {
            // The point (5, 150) lies in the left margin of 10 pixels and (200, 295) in the bottom
            // one, which starts at 300 - 40 = 260; (200, 150) is in the part that stays.
            QCOMPARE(result.pixelColor(5, 150), QColor(Qt::white));
            QCOMPARE(result.pixelColor(200, 295), QColor(Qt::white));
            QCOMPARE(result.pixelColor(200, 150), QColor(Qt::darkGray));
        }
    }

    // The shown Color Balance page by real input: the Exposure handle dragged to its end,
    // Contrast stepped down by three arrow keys, Saturation typed into its box. The canvas
    // previews the values and Apply writes a brighter picture back.
    void colourBalanceByRealInput()
    {
        const QString path = writeScene(f.photo() + "/balance.jpg", 640, 480, 4); // dark desk
        // The job replaces the file, so its old bytes are kept here for both comparisons at the
        // end.
        const QByteArray before = pipelinetest::fileBytes(path);
        f.addEntry(path);
        f.select({ 0 });
        f.clickTop(4);
        IParameterWidget *page = f.frame()->parameterWidget();
        // The mouse positions below are worked out from the sliders' sizes, which are final once
        // the page has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QSignalSpy changes(page, &IParameterWidget::sgParameterChange);

        ISlider *exposure = page->slider(0)->slider();
        // The last pixel of the slider lies beyond the furthest place of the handle's centre, so
        // the drag ends at the maximum, 10.
        dragHandle(exposure, exposure->width() - 1);
        QCOMPARE(page->slider(0)->value(), 10);
        QCOMPARE(page->slider(0)->valueBox()->text(), QStringLiteral("10"));
        ISlider *contrast = page->slider(3)->slider();
        // The click gives the slider the keyboard focus. At value 0 the handle stands in the
        // middle, so the click must leave the value alone: three Left keys then lead from 0 to -3,
        // and any shift by the click would show in that sum.
        QTest::mouseClick(contrast, Qt::LeftButton, {},
                          QPoint(contrast->width() / 2, contrast->height() / 2));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(contrast, Qt::Key_Left);
        QCOMPARE(page->slider(3)->value(), -3);
        QLineEdit *saturation = page->slider(2)->valueBox();
        QTest::mouseClick(saturation, Qt::LeftButton);
        // Selecting the old text first makes the typed digit replace it; otherwise the 4 would be
        // added to what the box already holds.
        saturation->selectAll();
        QTest::keyClicks(saturation, "4");
        QCOMPARE(page->slider(2)->value(), 4);
        // The list follows the sliders' indexes: Exposure at 0, Saturation at 2 and Contrast at 3.
        // The two sliders nobody touched must still be 0, and the last signal must carry the same
        // five values.
        QCOMPARE(page->parameter(), (QList<int> { 10, 0, 4, -3, 0 }));
        QVERIFY(!changes.isEmpty());
        QCOMPARE(changes.last().first().value<QList<int>>(), (QList<int> { 10, 0, 4, -3, 0 }));

        IDocumentBoard *board = f.page->documentBoard();
        // The unedited picture is loaded at the canvas's display size, so both means are taken
        // from pictures of the same scale. This has to happen before Apply, while the file still
        // holds the old picture.
        const double plain = meanLevel(loadDocumentImage(path, board->item()->displaySize));
        // The preview comes from a worker, so the canvas is polled instead of read once. The
        // margin of 20 grey levels keeps small differences from scaling or rounding from counting
        // as a brighter picture.
        QTRY_VERIFY2_WITH_TIMEOUT(
            meanLevel(board->item()->image) > plain + 20,
            qPrintable(QString("%1 %2").arg(plain).arg(meanLevel(board->item()->image))), kHangMs);

        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        f.frame()->applyButton()->click();
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(pipelinetest::fileBytes(path) != before);
        // The old picture is decoded from the bytes kept in memory, as the file already holds the
        // new one.
        QVERIFY(meanLevel(QImage(path)) > meanLevel(QImage::fromData(before)) + 20);
        // Once the job has succeeded the values return to 0, so a second Apply would not brighten
        // the written picture again.
        QCOMPARE(page->parameter(), (QList<int> { 0, 0, 0, 0, 0 }));
    }

    // A picture the job would write as it is stays untouched (bytes and time); a truncated
    // source is skipped and named as unreadable, once, and no cache folder is named.
    void unchangedSourcesAreNotRewritten_data()
    {
        // firstChanges speaks of a.jpg alone. The second picture, b.jpg, must come through every
        // row with the same bytes and the same time.
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("second"); // "scene" or "truncated"
        QTest::addColumn<bool>("firstChanges");
        // clang-format off
        QTest::newRow("crop: zero margins on the other picture") << 2 << "scene"     << true;
        QTest::newRow("colour balance: all values 0")            << 4 << "scene"     << false;
        QTest::newRow("colour mode: colour")                     << 1 << "scene"     << false;
        QTest::newRow("rotation: no change")                     << 3 << "scene"     << false;
        QTest::newRow("black-and-white: truncated JPEG")         << 1 << "truncated" << true;
        // clang-format on
    }

    void unchangedSourcesAreNotRewritten()
    {
        QFETCH(int, tool);
        QFETCH(QString, second);
        QFETCH(bool, firstChanges);
        const QString a = writeScene(f.photo() + "/a.jpg", 400, 300, 1);
        const QString b = second == "truncated" ? hostile::truncatedJpeg(f.photo() + "/b.jpg")
                                                : writeScene(f.photo() + "/b.jpg", 400, 300, 2);
        const QByteArray bytesA = pipelinetest::fileBytes(a), bytesB = pipelinetest::fileBytes(b);
        // The time is compared besides the bytes because a job could write identical bytes again,
        // which the bytes alone would not show.
        const qint64 timeA = modified(a), timeB = modified(b);
        f.addEntry(a);
        f.addEntry(b);
        f.select({ 0, 1 });
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(0));
        f.clickTop(tool);
        // Rotation (3) and Colour Balance (4) get no input here, so Apply runs with the values
        // their pages open with, which change nothing.
        if (tool == 2) {
            // Margins typed for the shown picture only.
            QLineEdit *left = f.frame()->captureWidget()->leftBox();
            left->selectAll();
            QTest::keyClicks(left, "20");
        } else if (tool == 1 && firstChanges) {
            QTest::mouseClick(f.frame()->filterWidget()->button(1), Qt::LeftButton);
        } else if (tool == 1) {
            QTest::mouseClick(f.frame()->filterWidget()->button(0), Qt::LeftButton);
        }
        // The pipeline's own error signal is watched apart from the message shown to the user: an
        // unreadable source is expected in the message, not as a failure to save.
        QSignalSpy saveErrors(f.pipeline.data(), &IImageTansformThread::sgSaveError);
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        QTest::mouseClick(f.frame()->applyButton(), Qt::LeftButton);
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(pipelinetest::fileBytes(b), bytesB);
        QCOMPARE(modified(b), timeB);
        QCOMPARE(pipelinetest::fileBytes(a) != bytesA, firstChanges);
        if (!firstChanges)
            QCOMPARE(modified(a), timeA);
        QCOMPARE(saveErrors.size(), 0);
        // One job gives one message, whether or not a source was skipped.
        QCOMPARE(f.messages.size(), 1);
        if (second == "truncated") {
            // The message shows the path with the platform's separators, so the path is converted
            // the same way before it is counted.
            QCOMPARE(f.messages.first().count(QDir::toNativeSeparators(b)), 1);
            QVERIFY2(f.messages.first().contains("cannot be read"), qPrintable(f.messages.first()));
            QVERIFY2(!f.messages.first().contains("kept in"), qPrintable(f.messages.first()));
        } else {
            QCOMPARE(f.messages.first(), QStringLiteral("File Processing Done"));
        }
        // Neither the cache folders nor temporary files may be left behind, even when a source was
        // skipped or nothing had to be written.
        QVERIFY(cacheFolders().isEmpty());
        QVERIFY(temporaries(f.root->path()).isEmpty());
    }

    // After any end of a job the canvas shows the current file as it is on disk: no preview
    // over it and no turn of the view.
    void canvasShowsTheFileOnDiskAfterTheJob_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("cancel");
        // Tool 3 previews by turning the view and tool 1 by a picture from the worker, so the rows
        // cover both kinds of preview that the end of a job has to remove.
        QTest::newRow("rotation 90 done") << 3 << false;
        QTest::newRow("black-and-white done") << 1 << false;
        QTest::newRow("black-and-white cancelled") << 1 << true;
    }

    void canvasShowsTheFileOnDiskAfterTheJob()
    {
        QFETCH(int, tool);
        QFETCH(bool, cancel);
        const QString path = writeScene(f.photo() + "/c.jpg", 480, 320, 7);
        f.addEntry(path);
        f.select({ 0 });
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(0));
        f.clickTop(tool);
        IDocumentBoard *board = f.page->documentBoard();
        if (tool == 3) {
            QTest::mouseClick(f.frame()->rotateWidget()->group()->button(1), Qt::LeftButton);
            // The turn of the view is checked directly after the click, without waiting, because
            // no worker takes part in it.
            QCOMPARE(board->rotation(), 90.0);
        } else {
            // Waiting for the preview makes sure that there is one over the file when the job
            // starts; without it the test could pass with nothing to remove.
            QSignalSpy ready(board->previewWorker(), &IPreviewWorker::sgPreviewReady);
            QTest::mouseClick(f.frame()->filterWidget()->button(1), Qt::LeftButton);
            // The worker may answer before a wait() would start, which then waits for a
            // second answer.
            QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), kHangMs);
        }
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        QTest::mouseClick(f.frame()->applyButton(), Qt::LeftButton);
        if (cancel)
            QTest::mouseClick(f.frame()->cancelButton(), Qt::LeftButton);
        // The signal's argument is not checked, since a cancelled job may end either before or
        // after the file was replaced. What counts is that the canvas agrees with the file in both
        // cases.
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(board->rotation(), 0.0);
        // The file is read after the job, at the size the canvas uses. Both pictures are brought
        // to RGB888 because QImage treats pictures of different formats as unequal even when they
        // look the same.
        const QImage onDisk = loadDocumentImage(path, board->item()->displaySize)
                                  .convertToFormat(QImage::Format_RGB888);
        QTRY_COMPARE_WITH_TIMEOUT(board->item()->image.convertToFormat(QImage::Format_RGB888),
                                  onDisk, kHangMs);
        // A quarter turn swaps 480 x 320 into 320 x 480. QImageReader::size() leaves out any
        // orientation tag, so this proves that the stored pixels were turned.
        if (tool == 3)
            QCOMPARE(QImageReader(path).size(), QSize(320, 480));
    }

    // The program's own nine-page TIFF export through each batch tool, "No backup": every page
    // comes back edited (tiffinfo counts them) and the job says it is done.
    void multiPageTiffThroughEveryTool_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QSize>("size"); // of every page after
        QTest::newRow("colour mode") << 1 << QSize(200, 150);
        // 200 - 10 - 30 = 160 and 150 - 20 - 40 = 90, from the same margins as in the crop test
        // above.
        QTest::newRow("crop") << 2 << QSize(160, 90);
        QTest::newRow("rotation") << 3 << QSize(150, 200);
        QTest::newRow("colour balance") << 4 << QSize(200, 150);
        // These are the pixels of a 210 x 297 mm page at 150 dots per inch: 210 / 25.4 * 150 =
        // 1240.2 and 297 / 25.4 * 150 = 1753.9, both rounded.
        QTest::newRow("unified size") << 5 << QSize(1240, 1754);
    }

    void multiPageTiffThroughEveryTool()
    {
        QFETCH(int, tool);
        QFETCH(QSize, size);
        QStringList scenes;
        for (int i = 0; i < 9; ++i)
            scenes << writeScene(f.root->filePath(QString("scenes/%1.jpg").arg(i)), 200, 150,
                                 unsigned(i + 1));
        const QString path = f.photo() + "/book.tif";
        {
            // The exporter and its progress watcher live in a block of their own, so both are gone
            // before the batch tool opens the book.
            IImageTansformThread exporter(nullptr);
            exportstest::Progress progress(&exporter);
            exporter.saveImageToTif(path, scenes, 7);
            WAIT_JOB(progress, exporter);
            QCOMPARE(progress.values.last(), 100);
        }
        // Checking the nine pages first separates a failed export from a page lost later by the
        // tool.
        QCOMPARE(tiffpagestest::pageSizes(path), tiffpagestest::repeated(9, QSize(200, 150)));
        const QByteArray before = pipelinetest::fileBytes(path);

        // With backupPhoto at 0, Apply asks about a backup. The answer has to be queued
        // beforehand, as the question comes up while Apply is being handled; the count further
        // down shows that it is asked once for the whole book and not once per page.
        IConfigureService::instance()->set(&ISettings::backupPhoto, 0);
        f.backupAnswers << qMakePair(int(QDialog::Rejected), false); // "No backup"
        f.addEntry(path);
        f.select({ 0 });
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(0));
        f.clickTop(tool);
        if (tool == 1) {
            f.frame()->filterWidget()->button(1)->click();
        } else if (tool == 2) {
            ICaptureWidget *crop = f.frame()->captureWidget();
            crop->methodGroup()->button(1)->click();
            crop->leftBox()->setText("10");
            crop->topBox()->setText("20");
            crop->rightBox()->setText("30");
            crop->bottomBox()->setText("40");
        } else if (tool == 3) {
            f.frame()->rotateWidget()->group()->button(1)->click();
        } else if (tool == 4) {
            QLineEdit *exposure = f.frame()->parameterWidget()->slider(0)->valueBox();
            QTest::mouseClick(exposure, Qt::LeftButton);
            exposure->selectAll();
            QTest::keyClicks(exposure, "3");
        } else {
            // Nothing but the resolution is set, so the paper size is the one the page starts
            // with.
            f.frame()->unifiedFormatWidget()->dpiBox()->setCurrentText("150");
        }
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        f.frame()->applyButton()->click();
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(f.questions, 1);
        QCOMPARE(f.messages, QStringList { "File Processing Done" });
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(pipelinetest::fileBytes(path) != before);
        // The whole list of sizes is compared, so a lost page, an extra page or a page left
        // unedited in size makes the test fail.
        QCOMPARE(tiffpagestest::pageSizes(path), tiffpagestest::repeated(9, size));
        QVERIFY(cacheFolders().isEmpty());
        QVERIFY(temporaries(f.root->path()).isEmpty());
    }

    void rotateAndUnifiedSizeWriteBack()
    {
        const QString path = writeScene(f.photo() + "/r.jpg", 400, 300, 3);
        f.addEntry(path);
        f.select({ 0 });
        f.clickTop(3);
        f.frame()->rotateWidget()->group()->button(1)->click();
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        f.frame()->applyButton()->click();
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(QImageReader(path).size(), QSize(300, 400));

        // The second tool works on the result of the first: the file is now 300 x 400, and the
        // selection made at the start still holds.
        f.clickTop(5);
        f.frame()->unifiedFormatWidget()->dpiBox()->setCurrentText("150");
        finished.clear();
        f.frame()->applyButton()->click();
        QVERIFY(finished.wait(kHangMs));
        const QImage page(path);
        QCOMPARE(page.size(), QSize(1240, 1754));
        // Qt keeps the resolution as whole dots per metre, so 150 per inch becomes about 5906, and
        // 5906 * 0.0254 = 150.01 has to be rounded before the comparison.
        QCOMPARE(qRound(page.dotsPerMeterX() * 0.0254), 150);
    }

    void renameCopiesIntoAnotherFolder()
    {
        // The number starts at 8, grows by 2 for each file and is padded to three digits, which
        // gives doc008 for the first source and doc010 for the second.
        IConfigureService::instance()->set(&ISettings::fileName, "doc");
        IConfigureService::instance()->set(&ISettings::fileNumLength, 3);
        IConfigureService::instance()->set(&ISettings::fileNum, 8);
        IConfigureService::instance()->set(&ISettings::fileNumOffset, 2);
        QStringList sources;
        for (int i = 0; i < 2; ++i) {
            sources << writeScene(f.photo() + QStringLiteral("/n%1.jpg").arg(i), 200, 150, i);
            f.addEntry(sources.last());
        }
        const QMap<QString, QByteArray> before {
            { sources[0], pipelinetest::fileBytes(sources[0]) },
            { sources[1], pipelinetest::fileBytes(sources[1]) }
        };
        const QString target = f.root->filePath("renamed");
        QDir().mkpath(target);
        // Replacing the function avoids a folder dialog that would block the test. The lambda
        // holds its own copy of the target, because the static chooseFolder can outlive this
        // function's variables.
        IBatchFrame::chooseFolder = [target] { return target; };
        f.select({ 0, 1 });
        f.clickTop(6);
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        f.frame()->applyButton()->click();
        QVERIFY(finished.wait(kHangMs));
        const QStringList names = QDir(target).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names, (QStringList { "doc008.jpg", "doc010.jpg" }));
        // Renaming makes copies, so both sources must still be in place with their old bytes.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(pipelinetest::fileBytes(it.key()), it.value());
    }

    // Copies never overwrite and never skip: a taken name takes the next "(n)".
    void renameNeverSkipsACopy_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QStringList>("names"); // in the target folder afterwards
        QTest::addColumn<QStringList>("copies"); // copy of source 0, 1, 2
        // With an increment of 0 all three sources ask for doc008.jpg, so the second becomes (1)
        // and the third (2). In the expected listing "doc008(1).jpg" precedes "doc008.jpg" because
        // "(" sorts before ".".
        QTest::newRow("increment 0")
            << 0 << QStringList() << QStringList { "doc008(1).jpg", "doc008(2).jpg", "doc008.jpg" }
            << QStringList { "doc008.jpg", "doc008(1).jpg", "doc008(2).jpg" };
        // The numbers run 8, 9, 10. As doc009.jpg exists, the second source goes to doc009(1).jpg,
        // and the third still gets 10: the clash does not shift the numbering.
        QTest::newRow("name taken")
            << 1 << QStringList { "doc009.jpg" }
            << QStringList { "doc008.jpg", "doc009(1).jpg", "doc009.jpg", "doc010.jpg" }
            << QStringList { "doc008.jpg", "doc009(1).jpg", "doc010.jpg" };
        // The numbers run 8, 5, 2. Both doc005.jpg and doc005(1).jpg exist, so the search for a
        // free name has to go on to (2).
        QTest::newRow("negative increment")
            << -3 << QStringList { "doc005.jpg", "doc005(1).jpg" }
            << QStringList { "doc002.jpg", "doc005(1).jpg", "doc005(2).jpg", "doc005.jpg",
                             "doc008.jpg" }
            << QStringList { "doc008.jpg", "doc005(2).jpg", "doc002.jpg" };
    }

    void renameNeverSkipsACopy()
    {
        QFETCH(int, step);
        QFETCH(QStringList, taken);
        QFETCH(QStringList, names);
        QFETCH(QStringList, copies);
        IConfigureService::instance()->set(&ISettings::fileName, "doc");
        IConfigureService::instance()->set(&ISettings::fileNumLength, 3);
        IConfigureService::instance()->set(&ISettings::fileNum, 8);
        IConfigureService::instance()->set(&ISettings::fileNumOffset, step);
        const QString target = f.root->filePath("renamed");
        QDir().mkpath(target);
        // The files already in the target hold a known text, so an overwritten one is found by its
        // content even though its name is still listed.
        for (const QString &name : taken) {
            QFile file(target + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("taken");
        }
        QStringList sources;
        for (int i = 0; i < 3; ++i) {
            sources << writeScene(f.photo() + QStringLiteral("/n%1.jpg").arg(i), 160, 120, i);
            f.addEntry(sources.last());
        }
        IBatchFrame::chooseFolder = [target] { return target; };
        f.select({ 0, 1, 2 });
        f.clickTop(6);
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        f.frame()->applyButton()->click();
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), names);
        for (const QString &name : taken)
            QCOMPARE(pipelinetest::fileBytes(target + '/' + name), QByteArray("taken"));
        // The listing alone cannot tell which source went where; comparing by index ties each
        // source to its own copy, byte for byte.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(pipelinetest::fileBytes(target + '/' + copies.at(i)),
                     pipelinetest::fileBytes(sources.at(i)));
        QVERIFY(temporaries(target).isEmpty());
    }

    void applyRefusals()
    {
        IConfigureService::instance()->set(&ISettings::createFolderByDate, false);
        const QString path = writeScene(f.photo() + "/x.jpg", 400, 300, 5);
        f.addEntry(path);
        f.select({ 0 });
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(0));

        f.clickTop(2);
        // Margins of 200 on the left and 200 on the right use up the whole width of 400, so no
        // picture would be left and the crop must be refused with the file's name.
        f.frame()->captureWidget()->leftBox()->setText("200");
        f.frame()->captureWidget()->rightBox()->setText("200");
        // startBatchFiles() is called directly because its return value tells at once that no job
        // was started; there is no sgJobFinished to wait for.
        QVERIFY(!f.frame()->startBatchFiles());
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.last().contains("x.jpg"), qPrintable(f.messages.last()));

        f.clickTop(5);
        IUnifiedFormatWidget *size = f.frame()->unifiedFormatWidget();
        size->sizeBox()->setCurrentIndex(4);
        // Each width must be refused with a message that repeats the typed number, so the user can
        // see which value was meant.
        for (const char *mm : { "99", "501", "999" }) {
            size->widthBox()->setText(mm);
            QVERIFY(!f.frame()->startBatchFiles());
            QVERIFY2(f.messages.last().contains(mm), qPrintable(f.messages.last()));
        }

        // Today's folder, with folders by date off, is the photo folder ending in "/".
        f.clickTop(6);
        IBatchFrame::chooseFolder = [] { return appSettings().photoPath + "/"; };
        // The refusals above have already added messages, so the count is taken here and one more
        // is expected.
        const int before = f.messages.size();
        // The chosen path differs from the photo folder's setting by the final slash alone, so a
        // plain comparison of the two texts would miss that they are the same folder.
        QVERIFY(!f.frame()->startBatchFiles());
        QCOMPARE(f.messages.size(), before + 1);
        QVERIFY(!f.frame()->isRunning());
        // After all the refusals the picture still has its first size: none of them wrote
        // anything.
        QCOMPARE(QImageReader(path).size(), QSize(400, 300));
    }

    // Each colour mode's preview equals what the job writes (PNG keeps it exact).
    void filterPreviewEqualsJob_data()
    {
        QTest::addColumn<int>("mode");
        for (int mode = 0; mode <= 4; ++mode)
            QTest::addRow("mode %d", mode) << mode;
    }

    void filterPreviewEqualsJob()
    {
        QFETCH(int, mode);
        const QString path = f.photo() + "/m.png";
        // The scene's arguments depend on the mode, so the rows do not all run on the same
        // picture.
        QVERIFY(pipelinetest::documentScene(360, 270, mode % 2, 40 + mode).save(path));
        f.addEntry(path);
        f.select({ 0 });
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(0));
        f.clickTop(1);
        QSignalSpy ready(f.page->documentBoard()->previewWorker(), &IPreviewWorker::sgPreviewReady);
        f.frame()->filterWidget()->button(mode)->click();
        // Opening the tool may have asked for a preview too, so an answer alone is not enough: the
        // test waits until the last one carries the number of the newest request.
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty()
                                     && ready.last().at(0).toULongLong()
                                         == f.page->documentBoard()->previewWorker()->latest(),
                                 kHangMs);
        // The signal carries the request's number, the list of paths, the left picture and the
        // right picture, in that order.
        QCOMPARE(ready.last().at(1).toStringList().first(), path);
        const QImage preview = ready.last().at(2).value<QImage>();
        QTRY_COMPARE_WITH_TIMEOUT(f.page->documentBoard()->item()->image.isNull(), false, kHangMs);
        if (mode == 0)
            return; // colour mode has no job
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        f.frame()->applyButton()->click();
        QVERIFY(finished.wait(kHangMs));
        const QImage written = QImage(path);
        QCOMPARE(written.size(), preview.size());
        // The picture loaded from disk and the preview may use different pixel formats; RGB888 on
        // both sides leaves just the colours to compare, and they must match exactly.
        QCOMPARE(written.convertToFormat(QImage::Format_RGB888),
                 preview.convertToFormat(QImage::Format_RGB888));
    }

    void balancePreviewValues()
    {
        const QString path = f.photo() + "/grey.png";
        QImage grey(64, 48, QImage::Format_RGB888);
        // A single flat grey makes the result easy to foresee: Exposure 10 lifts 60 by 100 levels
        // to 160, and -10 in the Contrast place takes it down to 0.
        grey.fill(QColor(60, 60, 60));
        QVERIFY(grey.save(path));
        const QImage brighter
            = IPreviewOps::balancePreview({ 10, 0, 0, 0, 0 }, path, QSize(640, 480));
        QCOMPARE(brighter.size(), QSize(64, 48)); // never enlarged
        QCOMPARE(brighter.pixelColor(10, 10), QColor(160, 160, 160));
        const QImage black
            = IPreviewOps::balancePreview({ 0, 0, 0, -10, 0 }, path, QSize(640, 480));
        QCOMPARE(black.pixelColor(10, 10), QColor(0, 0, 0));
        // When the picture is larger than the limit it shrinks in proportion: 64 x 48 into 32 x 32
        // is halved to 32 x 24, not stretched to a square.
        QCOMPARE(IPreviewOps::balancePreview({ 0, 0, 0, 0, 0 }, path, QSize(32, 32)).size(),
                 QSize(32, 24));
        // A missing file and a mode outside 0 to 4 both give a null image, which callers have to
        // check for.
        QVERIFY(IPreviewOps::filterPreview(2, f.photo() + "/missing.png").isNull());
        QVERIFY(IPreviewOps::filterPreview(7, path).isNull());
    }

    void rotationPreviewTurnsTheView_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("angle");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<bool>("mirrored");
        // A clockwise turn starts from 90 and a counter-clockwise one from 270, and the extra
        // angle is added: 90 + 10 = 100 and 270 + 5 = 275. The sides are swapped for the exact
        // quarter turn but not for 100 or 275. An unknown flag drops the angle as well, so 5
        // becomes 0.
        QTest::newRow("cw 0") << 1 << 0 << 90.0 << true << false;
        QTest::newRow("cw 10") << 1 << 10 << 100.0 << false << false;
        QTest::newRow("ccw 5") << 2 << 5 << 275.0 << false << false;
        QTest::newRow("flip v 5") << 4 << 5 << 5.0 << false << true;
        QTest::newRow("unknown") << 9 << 5 << 0.0 << false << false;
    }

    void rotationPreviewTurnsTheView()
    {
        QFETCH(int, flag);
        QFETCH(int, angle);
        QFETCH(double, rotation);
        QFETCH(bool, swapped);
        QFETCH(bool, mirrored);
        const QString path = writeScene(f.photo() + "/t.jpg", 400, 300, 9);
        IDocumentBoard *board = f.page->documentBoard();
        board->setImageRotate(flag, path, QString(), angle);
        QCOMPARE(board->rotation(), rotation);
        // After an exact quarter turn the picture's width runs along the board's height, so the
        // room it may fill is the board's size with the sides exchanged.
        QCOMPARE(board->item()->displaySize,
                 swapped ? QSize(board->height(), board->width()) : board->size());
        // A mirrored view has a negative determinant.
        QCOMPARE(board->transform().determinant() < 0, mirrored);
        // The picture must be loaded in every row, even for the unknown flag, which turns nothing.
        QVERIFY(!board->item()->image.isNull());
    }

    void unreadableRightPageLeavesTheLeft()
    {
        const QString left = writeScene(f.photo() + "/l.jpg", 400, 300, 11);
        const QString right = f.photo() + "/r.jpg";
        QFile bad(right);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        // Closing writes the buffered text to disk, so the worker finds the bad content and not an
        // empty file.
        bad.close();
        IDocumentBoard *board = f.page->documentBoard();
        // The same pair of pages goes through both kinds of preview, first the filter and then the
        // colour values.
        for (int kind = 0; kind < 2; ++kind) {
            // A new spy in each round keeps the first round's answer from being taken for the
            // second's.
            QSignalSpy ready(board->previewWorker(), &IPreviewWorker::sgPreviewReady);
            if (kind == 0)
                board->setImageFilter(2, left, right);
            else
                board->setImageParameter({ 1, 0, 0, 0, 0 }, left, right);
            QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), kHangMs);
            // The left picture must arrive although the right one failed; the right one comes as a
            // null image instead of stopping the whole answer.
            QVERIFY(!ready.last().at(2).value<QImage>().isNull());
            QVERIFY(ready.last().at(3).value<QImage>().isNull());
            QTRY_VERIFY_WITH_TIMEOUT(board->item()->image2.isNull(), kHangMs);
            QVERIFY(!board->item()->image.isNull());
        }
    }

    // Requests made in a row: only the newest reaches the canvas.
    void newestPreviewWins()
    {
        const QString a = writeScene(f.photo() + "/a.jpg", 800, 600, 12);
        const QString b = writeScene(f.photo() + "/b.jpg", 400, 300, 13);
        IDocumentBoard *board = f.page->documentBoard();
        QSignalSpy ready(board->previewWorker(), &IPreviewWorker::sgPreviewReady);
        // The second request is made without returning to the event loop, so the canvas cannot
        // have received the first answer before the newer request exists.
        board->setImageFilter(1, a, QString());
        board->setImageFilter(2, b, QString());
        // An older result may still arrive; the canvas drops it (its number is not the latest).
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty()
                                     && ready.last().at(0).toULongLong()
                                         == board->previewWorker()->latest(),
                                 kHangMs);
        // The path in the last answer proves that it belongs to the second request, beyond its
        // number being the latest.
        QCOMPARE(ready.last().at(1).toStringList().first(), b);
    }

private:
    // Members are destroyed in reverse order, so the temporary home folder, which is handed to the
    // fixture in initTestCase(), is removed after the fixture is gone. Swapping the two lines
    // would take the folder away first.
    QTemporaryDir m_home;
    PageFixture f;
};

// The macro supplies main() with the QApplication that the widgets need. The moc output is
// included after it because a Q_OBJECT class defined in a source file is not compiled in through a
// header.
QTEST_MAIN(TestBatchToolJobs)
#include "tst_batchtooljobs.moc"
