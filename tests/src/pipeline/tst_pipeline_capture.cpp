// Visualizer and Doccamera captures on the real pipeline thread: compositing, watermarks,
// correction, crop, rotation, capture modes, resolution step, certificate sides and barcodes.

#include "../testtime.h"
#include "app/iappstate.h"
#include "app/iinifile.h"
#include "capturescene.h"
#include "service/iconfigureservice.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace pipelinetest;

namespace {

// Baseline that the visualizer tests alter before pushing: one seeded W x H frame, with border,
// rotation, crop, colour mode and watermark left at the struct's defaults.
VisualizerData visualizerJob()
{
    VisualizerData job;
    job.image = cameraFrame(W, H, true, 11);
    // PNG is lossless, so saved pixels can be compared for exact equality with the ones that went
    // in.
    job.photoFormat = "png";
    // At scale 1 preview pixels and frame pixels coincide. The rows with a page border raise both
    // factors to 2.
    job.scaleX = job.scaleY = 1.0;
    return job;
}

// Baseline for document camera jobs. The rows below use mode 0 for the original frame, 1 for auto
// edge, 2 for a manual area, 3 for a certificate and 4 for a portrait. Only the mode is set here,
// so a test that needs a border, area or watermark must add it before pushing.
DoccameraData doccameraJob(int mode)
{
    DoccameraData job;
    job.mode = mode;
    job.image = cameraFrame(W, H, true, 12);
    job.photoFormat = "png";
    return job;
}

// Text large and solid enough to be found by counting pixels in a 200 x 80 corner. The tests use
// position 2 for bottom right, 3 for top left and 4 for top right.
WatermarkData bigWatermark(int position, QColor colour)
{
    WatermarkData watermark;
    watermark.text = "MMMM";
    watermark.font = QFont("Liberation Sans");
    // A pixel size, unlike a point size, does not depend on the screen's DPI.
    watermark.font.setPixelSize(60);
    watermark.color = colour;
    watermark.position = position;
    return watermark;
}

// Share of pixels inside rect of a BGR file that are close to colour.
double shareOf(const cv::Mat &mat, const cv::Rect &rect, const cv::Vec3b &colour)
{
    // Needs an 8-bit three-channel picture, since pixels are read as Vec3b; a grey file must not
    // be passed in. The colour is in BGR order, so { 0, 0, 255 } is red.
    int hits = 0;
    // Clipping keeps the reads inside the picture. A rectangle wholly outside leaves an area of 0,
    // which the return turns into a share of 0 instead of dividing by it.
    const cv::Rect r = rect & cv::Rect(0, 0, mat.cols, mat.rows);
    // The L1 norm adds up the three channel differences, so a limit of 90 lets in slightly blended
    // text edges. Against pure red, (40, 40, 255) differs by 80 and counts, while white differs by
    // 510 and does not.
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            hits += cv::norm(mat.at<cv::Vec3b>(y, x), colour, cv::NORM_L1) < 90;
    return r.area() ? double(hits) / r.area() : 0;
}

} // namespace

// The tests share one path: fill a job, push it to a pipeline living in the test function, let a
// QTRY macro run the event loop until Recorder has heard the result, then read the saved file back
// and check it. Settings, application state and the file counter are global, so init() has to
// prepare them again before the next row runs.
class TestPipelineCapture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { startPipelineTests(m_home); }
    // Qt Test calls this before each test function and each data row. Expected names such as
    // img0001.png, a counter of 1 and empty folder listings all rely on this fresh start.
    void init()
    {
        newPhotoRoot(m_root);
        // Also undoes the page 3 that the resized rows of doccameraModes() set.
        appState().pageToken = 2;
        appState().camera.resolution.size = QSize(W, H); // watermark fonts at their size
    }
    // Runs after each row, so a threading warning is reported against the row that caused it.
    void cleanup() { verifyNoThreadWarnings(); }

    // Overlay and watermark are burnt into the picture, at the frame's size.
    void visualizerComposite()
    {
        IImageTansformThread pipeline(nullptr);
        // Declared after the pipeline so that it is destroyed first and does not outlive the
        // object it listens to.
        Recorder recorder(&pipeline);
        VisualizerData job = visualizerJob();
        job.overlay = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels; without the fill, random content would be
        // composited over the frame.
        job.overlay.fill(Qt::transparent);
        // The temporary painter ends with this statement, so the drawing is finished before the
        // job is copied or pushed.
        QPainter(&job.overlay).fillRect(QRect(20, 20, 60, 40), Qt::blue);
        job.watermark = bigWatermark(4, Qt::green); // top right
        pipeline.pushVisualizerData(job);
        // The result is produced on another thread. The macro keeps processing events while it
        // waits, which lets the queued signal reach the recorder.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 1, kHangMs);
        const cv::Mat saved = readBack(recorder.paths("visualizer").first());
        QCOMPARE(saved.cols, W);
        QCOMPARE(saved.rows, H);
        // Mat::at takes row then column: x 50, y 40 lies inside the rectangle that spans x 20 to
        // 79 and y 20 to 59. Opaque blue must arrive unblended, and in BGR it is (255, 0, 0).
        QCOMPARE(saved.at<cv::Vec3b>(40, 50), cv::Vec3b(255, 0, 0));
        // The corner holds 16000 pixels, so more than 1600 must be close to green. The opposite
        // corner below must have none, which ties the text to its position.
        QVERIFY(shareOf(saved, cv::Rect(W - 200, 0, 200, 80), { 0, 255, 0 }) > 0.1);
        QVERIFY(shareOf(saved, cv::Rect(0, H - 80, 200, 80), { 0, 255, 0 }) == 0);
        QCOMPARE(recorder.missingOnArrival, QStringList());
    }

    // Correction, crop and rotation, with the size of the saved picture.
    void visualizerGeometry_data()
    {
        QTest::addColumn<bool>("border");
        QTest::addColumn<QRect>("preview");
        QTest::addColumn<int>("rotation");
        // Modes 0 and 1 are expected to save three channels, modes 2 and 3 a single one.
        QTest::addColumn<int>("colorMode");
        QTest::addColumn<QSize>("size"); // expected; invalid: the corrected page's
        // clang-format off
        QTest::newRow("plain")              << false << QRect() << 0 << 0 << QSize(W, H);
        QTest::newRow("stamp keeps colour") << false << QRect() << 0 << 1 << QSize(W, H);
        QTest::newRow("rotation 90")        << false << QRect() << 90 << 0 << QSize(H, W);
        QTest::newRow("rotation 270 grey")  << false << QRect() << 270 << 3 << QSize(H, W);
        // At scale 1 the saved size is exactly that of the preview rectangle.
        QTest::newRow("crop")               << false << QRect(10, 20, 100, 50) << 0 << 0 << QSize(100, 50);
        QTest::newRow("correction")         << true << QRect() << 0 << 0 << QSize();
        // The rectangle applies to the corrected page and is not multiplied by the scale of 2: 120
        // x 80 in, 120 x 80 out.
        QTest::newRow("crop after correction") << true << QRect(5, 5, 120, 80) << 0 << 2 << QSize(120, 80);
        // Shows the order of steps: the 100 x 60 crop is cut first and then turned, giving 60 x
        // 100. Turning first would have given 100 x 60.
        QTest::newRow("correction, 90")     << true << QRect(0, 0, 100, 60) << 90 << 0 << QSize(60, 100);
        // clang-format on
    }
    void visualizerGeometry()
    {
        QFETCH(bool, border);
        QFETCH(QRect, preview);
        QFETCH(int, rotation);
        QFETCH(int, colorMode);
        QFETCH(QSize, size);
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        VisualizerData job = visualizerJob();
        // The border and the job must use the same factor, otherwise the correction would look for
        // the page in the wrong place of the frame.
        if (border) {
            job.autoEdge = pageBorder(W, H, 2.0); // preview pixels, scale 2
            job.scaleX = job.scaleY = 2.0;
        }
        job.previewRect = preview;
        job.rotation = rotation;
        job.colorMode = colorMode;
        pipeline.pushVisualizerData(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 1, kHangMs);
        const cv::Mat saved = readBack(recorder.paths("visualizer").first());
        if (size.isValid()) {
            QCOMPARE(QSize(saved.cols, saved.rows), size);
        } else { // the page fills the picture: bright everywhere, smaller than the frame
            // The exact size follows from the detected corners, so only bounds are checked. An
            // uncorrected frame would fail by being W x H.
            QVERIFY(saved.cols < W && saved.rows < H && saved.cols > W / 2);
            // Dark desk left around the page would pull this mean down.
            QVERIFY(meanIn(saved, cv::Rect(0, 0, saved.cols, saved.rows)) > 150);
        }
        QCOMPARE(saved.channels(), colorMode >= 2 ? 1 : 3);
        // The only row with this mode neither crops nor turns, so the same coordinates name the
        // same point in both pictures.
        if (colorMode == 1) { // the frame's colours: the dark desk at the corner
            const cv::Mat frame = IOpencvApi::cvImage2Mat(job.image);
            QCOMPARE(saved.at<cv::Vec3b>(2, 2), frame.at<cv::Vec3b>(2, 2));
        }
    }

    // A watermark placed bottom right before the 180-degree turn ends top left.
    void visualizerWatermarkTurns()
    {
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        VisualizerData job = visualizerJob();
        // Plain white makes the share of red outside the text exactly 0, which the last check
        // needs.
        job.image = solid(W, H, Qt::white);
        job.watermark = bigWatermark(2, Qt::red);
        // A half turn sends (x, y) to (W - 1 - x, H - 1 - y). If the text were drawn after the
        // turn, it would still be bottom right and both checks would fail.
        job.rotation = 180;
        pipeline.pushVisualizerData(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 1, kHangMs);
        const cv::Mat saved = readBack(recorder.paths("visualizer").first());
        QVERIFY(shareOf(saved, cv::Rect(0, 0, 200, 80), { 0, 0, 255 }) > 0.1);
        QCOMPARE(shareOf(saved, cv::Rect(W - 200, H - 80, 200, 80), { 0, 0, 255 }), 0.0);
    }

    // A correction that fails: NoPage, no file, the counter unchanged. A time-lapse frame
    // comes back whole and unsaved.
    void visualizerNoFile()
    {
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        QSignalSpy images(&pipeline, &IImageTansformThread::sgVisualizerImage);
        VisualizerData failing = visualizerJob();
        failing.autoEdge.angle = 0;
        // Three points cannot describe the four corners of a page.
        failing.autoEdge.points = { { 1, 1 }, { 50, 1 }, { 1, 50 } };
        pipeline.pushVisualizerData(failing);
        // Pushed second on purpose: once its result has arrived, the failing job is done too, so
        // the absence of a picture from that one can be checked without a fixed delay.
        VisualizerData lapse = visualizerJob();
        lapse.saveFile = false;
        lapse.rotation = 90;
        pipeline.pushVisualizerData(lapse);
        // The recorder hears the failure before the time-lapse frame (the spy hears the frame
        // at once, on the pipeline's thread).
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 1, kHangMs);
        // One picture for two jobs: the failed one sends an error and no image signal.
        QCOMPARE(images.size(), 1);
        QCOMPARE(recorder.errors,
                 QList<IImageTansformThread::ErrorCode> { IImageTansformThread::NoPage });
        // An unsaved frame still sends the signal, with an empty path. This is why the recorder's
        // list reaches size 1 above.
        QCOMPARE(images.first().at(1).toString(), QString());
        // Skipping the file does not skip the processing: the frame still arrives turned by 90
        // degrees, as H x W.
        QCOMPARE(images.first().at(0).value<QImage>().size(), QSize(H, W));
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), 1);
        QCOMPARE(folderEntries(appSettings().photoPath), QStringList());
    }

    // Capture modes with rotation and the resolution step: size of the saved picture.
    void doccameraModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QSize>("camera"); // configured size and real size; page 3
        QTest::addColumn<QSize>("real");
        QTest::addColumn<QSize>("size"); // expected; invalid: a corrected page
        // clang-format off
        QTest::newRow("0 original")   << 0 << 0 << QRectF() << QSize() << QSize() << QSize(W, H);
        QTest::newRow("0 turned 90")  << 0 << 90 << QRectF() << QSize() << QSize() << QSize(H, W);
        // Unlike 90 and 270, a negative angle leaves width and height as they were.
        QTest::newRow("0 negative angle unturned") << 0 << -90 << QRectF() << QSize() << QSize() << QSize(W, H);
        QTest::newRow("1 auto edge")  << 1 << 0 << QRectF() << QSize() << QSize() << QSize();
        QTest::newRow("3 certificate turned") << 3 << 180 << QRectF() << QSize() << QSize() << QSize();
        QTest::newRow("4 portrait")   << 4 << 270 << QRectF() << QSize() << QSize() << QSize(H, W);
        QTest::newRow("2 area")       << 2 << 0 << QRectF(10, 20, 100, 60) << QSize() << QSize() << QSize(100, 60);
        // The area would run from 400 to 600. It is cut at the last column, W - 1, so the width
        // kept is W - 1 - 400.
        QTest::newRow("2 area past right edge") << 2 << 0 << QRectF(400, 20, 200, 60) << QSize() << QSize() << QSize(W - 400 - 1, 60);
        // Turned first: the area is cut from the H x W picture (past its bottom edge here).
        QTest::newRow("2 turned, cut after") << 2 << 90 << QRectF(300, 400, 50, 100) << QSize() << QSize() << QSize(50, W - 400 - 1);
        // The frame is enlarged to the configured size, and the area grows by configured over real
        // size. That factor, 960 / W, is 2 here, so 50 x 40 becomes 100 x 80.
        QTest::newRow("2 resized, scale by real size") << 2 << 0 << QRectF(10, 10, 50, 40) << QSize(960, 720) << QSize(W, H) << QSize(100, 80);
        // With a real size of 0 there is nothing to divide by; the area is then used unscaled and
        // stays 50 x 40.
        QTest::newRow("2 resized, real size 0") << 2 << 0 << QRectF(10, 10, 50, 40) << QSize(960, 720) << QSize(0, 0) << QSize(50, 40);
        QTest::newRow("1 resized")    << 1 << 0 << QRectF() << QSize(960, 720) << QSize(W, H) << QSize();
        // clang-format on
    }
    void doccameraModes()
    {
        QFETCH(int, mode);
        QFETCH(int, rotation);
        QFETCH(QRectF, area);
        QFETCH(QSize, camera);
        QFETCH(QSize, real);
        QFETCH(QSize, size);
        // Only the resized rows give a camera size. Page 3 switches the resolution step on for
        // them, while the others keep page 2 from init() and the frame's own size.
        if (camera.isValid()) {
            appState().pageToken = 3;
            appState().camera.resolution.size = camera;
            appState().camera.resolution.realSize = real;
        }
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        DoccameraData job = doccameraJob(mode);
        job.rotation = rotation;
        job.area = QPolygonF(area);
        // Given in all modes, so the rows for modes 0, 2 and 4 also show that a known border is
        // ignored there.
        job.autoEdge = pageBorder(W, H);
        job.removeBlackBorder = mode == 4; // portrait: left alone
        pipeline.pushDoccamera(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("doccamera").size(), 1, kHangMs);
        const cv::Mat saved = readBack(recorder.paths("doccamera").first());
        QCOMPARE(saved.channels(), 3);
        if (size.isValid()) {
            QCOMPARE(QSize(saved.cols, saved.rows), size);
        } else {
            // A corrected page is measured against the picture it was cut from, which is the
            // enlarged one in the resized row. Comparing with the longer and the shorter side
            // leaves room for a page of either orientation.
            const int w = camera.isValid() ? camera.width() : W;
            const int h = camera.isValid() ? camera.height() : H;
            QVERIFY(saved.cols < std::max(w, h) && saved.cols > std::min(w, h) / 3);
            QVERIFY(meanIn(saved, cv::Rect(0, 0, saved.cols, saved.rows)) > 150);
        }
        if (mode == 4) { // no inpainting: the dark desk stays at the corner
            const cv::Mat frame = IOpencvApi::cvImage2Mat(job.image);
            cv::Mat turned;
            // Rotation counts clockwise: 270 degrees equals 90 counterclockwise. The reference is
            // turned the same way so that equal coordinates can be compared.
            cv::rotate(frame, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
            QCOMPARE(saved.at<cv::Vec3b>(3, 3), turned.at<cv::Vec3b>(3, 3));
        }
        QVERIFY(recorder.errors.isEmpty());
    }

    // Areas that leave nothing: NoImage; a page not found: NoPage; no file either way.
    void doccameraNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<int>("error");
        // The column holds int, so the codes are stored as such and the recorded error is cast
        // before comparing.
        const int none = IImageTansformThread::NoImage, noPage = IImageTansformThread::NoPage;
        // clang-format off
        QTest::newRow("empty area")        << 2 << QRectF() << none;
        // Starts 5 pixels right of the picture, so nothing is left after clipping, unlike the area
        // in doccameraModes() that only partly sticks out.
        QTest::newRow("area beyond edge")  << 2 << QRectF(W + 5, 10, 40, 40) << none;
        QTest::newRow("no border")         << 1 << QRectF() << noPage;
        // clang-format on
    }
    void doccameraNothing()
    {
        QFETCH(int, mode);
        QFETCH(QRectF, area);
        QFETCH(int, error);
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        // The border is left unset here, which is what makes the mode 1 row end in NoPage.
        DoccameraData job = doccameraJob(mode);
        job.area = QPolygonF(area);
        pipeline.pushDoccamera(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.errors.size(), 1, kHangMs);
        QCOMPARE(int(recorder.errors.first()), error);
        QCOMPARE(folderEntries(appSettings().photoPath), QStringList());
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), 1); // the pipeline gave it back
        // The call reports false because no number is outstanding any more. A second return would
        // move the counter back once too often.
        QVERIFY(!IImageTansformThread::giveBackFileNumber()); // once only
    }

    // Grey and black-and-white draw the watermark before converting: it turns grey; colour
    // keeps it red.
    void doccameraWatermark_data()
    {
        QTest::addColumn<int>("colorMode");
        QTest::addColumn<int>("channels");
        QTest::newRow("colour") << 0 << 3;
        QTest::newRow("grey") << 3 << 1;
    }
    void doccameraWatermark()
    {
        QFETCH(int, colorMode);
        QFETCH(int, channels);
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        DoccameraData job = doccameraJob(0);
        // On white, the untouched corner must average exactly 255 in colour and in grey alike.
        job.image = solid(W, H, Qt::white);
        job.colorMode = colorMode;
        job.watermark = bigWatermark(3, Qt::red);
        pipeline.pushDoccamera(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("doccamera").size(), 1, kHangMs);
        const cv::Mat saved = readBack(recorder.paths("doccamera").first());
        QCOMPARE(saved.channels(), channels);
        // Something dark drawn at the top left, nothing at the bottom right.
        QVERIFY(meanIn(saved, cv::Rect(0, 0, 200, 80)) < 235);
        QCOMPARE(meanIn(saved, cv::Rect(W - 200, H - 80, 200, 80)), 255.0);
        // shareOf() reads three bytes per pixel, so it may only see the colour file.
        if (channels == 3)
            QVERIFY(shareOf(saved, cv::Rect(0, 0, 200, 80), { 0, 0, 255 }) > 0.1);
    }

    // A failed write: sgSaveError and NotSaved, no thumbnail and no barcode.
    void doccameraWriteFails()
    {
        // A regular file takes the place of a parent folder, so "file/photo/" cannot be created.
        // Unlike removed write permission, this also stops a process running as root.
        QFile blocker(m_root->filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        IConfigureService::instance()->set(&ISettings::photoPath, m_root->filePath("file/photo/"));
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        QSignalSpy barcodes(&pipeline, &IImageTansformThread::sgBarcodeIdentify);
        DoccameraData job = doccameraJob(0);
        // Requested on purpose: only then does the missing barcode signal show that a failed write
        // suppresses decoding.
        job.barcodeIdentify = true;
        pipeline.pushDoccamera(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.errors.size(), 1, kHangMs);
        QCOMPARE(recorder.errors.first(), IImageTansformThread::NotSaved);
        QCOMPARE(recorder.saveErrors.size(), 1);
        QCOMPARE(recorder.paths("doccamera"), QStringList());
        QCOMPARE(barcodes.size(), 0);
    }

    // A QR code made by qrencode, pasted into a camera frame: read from the capture, path
    // first; zbarimg reads the same text from the saved file. No code: an empty text, saved.
    // Certificate and portrait captures are not decoded.
    void barcodes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withCode");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("original with code") << 0 << true << true;
        // The area covers x 100 to 400 and y 50 to 330, so the code pasted at (150, 100) stays
        // whole after the cut.
        QTest::newRow("manual area with code") << 2 << true << true;
        QTest::newRow("no code") << 0 << false << true;
        QTest::newRow("portrait") << 4 << true << false;
    }
    void barcodes()
    {
        QFETCH(int, mode);
        QFETCH(bool, withCode);
        QFETCH(bool, decoded);
        // The comma, spaces and quotes show that the text is passed on without escaping or
        // splitting.
        const QString text = QStringLiteral("Pallarix capture 42, \"quoted\"");
        const QString qrencode = QStandardPaths::findExecutable("qrencode");
        const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
        // Both tools are needed: one makes the code, the other checks the saved file independently
        // of the pipeline.
        if (qrencode.isEmpty() || zbarimg.isEmpty())
            QSKIP("qrencode and zbarimg are needed (scripts/install-deps.sh)");
        const QString code = m_root->filePath("code.png");
        // Blocks until the tool ends, so the file is complete when it is loaded below. Four pixels
        // per module and a margin of two modules give a code about 116 pixels wide.
        QCOMPARE(QProcess::execute(qrencode, { "-s", "4", "-m", "2", "-o", code, text }), 0);

        DoccameraData job = doccameraJob(mode);
        QImage frame = documentScene(W, H, false, 13);
        if (withCode)
            QPainter(&frame).drawImage(QPoint(150, 100), QImage(code));
        // The round trip through JPEG at quality 90 gives the code compression losses, so the
        // decoder does not get perfectly sharp modules.
        const cv::Mat bgr = IOpencvApi::cvImage2Mat(frame);
        std::vector<uchar> jpeg;
        cv::imencode(".jpg", bgr, jpeg, { cv::IMWRITE_JPEG_QUALITY, 90 });
        job.image = IOpencvApi::cvMat2Image(cv::imdecode(jpeg, cv::IMREAD_COLOR));
        // Only mode 2 cuts by this area; the other rows carry it without effect.
        job.area = QPolygonF(QRectF(100, 50, 300, 280));
        job.barcodeIdentify = true;

        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        QSignalSpy barcodes(&pipeline, &IImageTansformThread::sgBarcodeIdentify);
        pipeline.pushDoccamera(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("doccamera").size(), 1, kHangMs);
        const QString path = recorder.paths("doccamera").first();
        if (!decoded) {
            // A signal that must not come cannot be waited for. Ending the thread first means that
            // no late decode can follow the check.
            pipeline.stopThread();
            QTRY_VERIFY_WITH_TIMEOUT(!pipeline.isRunning(), kHangMs);
            QCOMPARE(barcodes.size(), 0);
            return;
        }
        // Needs its own wait, because the path is announced before decoding has finished.
        QTRY_COMPARE_WITH_TIMEOUT(barcodes.size(), 1, kHangMs);
        QCOMPARE(barcodes.first().at(0).toString(), path);
        // A picture without a code still sends the signal, with an empty text, so a listener gets
        // an answer either way.
        QCOMPARE(barcodes.first().at(1).toString(), withCode ? text : QString());
        if (withCode) {
            QProcess zbar;
            // The options drop the scan summary and the symbology prefix, leaving only the text
            // and a line break, which trimmed() removes.
            zbar.start(zbarimg, { "-q", "--raw", path });
            QVERIFY(zbar.waitForFinished(300000));
            QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), text);
        }
    }

    // A capture lands in the photo folder whatever the naming settings say: from a settings
    // file (the service refuses the value) or set while the program runs (the naming does).
    void settingsStayInFolder_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("photoFormat");
        QTest::addColumn<QString>("expected"); // in the photo folder
        // clang-format off
        QTest::newRow("file name up, from the file") << true << "../../../outside/img" << "png" << "img0001.png";
        // A format that is not a plain known one falls back to jpg, while the file name is kept.
        QTest::newRow("photo format path, from the file") << true << "scan" << "../../etc/passwd" << "scan0001.jpg";
        QTest::newRow("file name up, while running") << false << "../../../outside/img" << "png" << "img0001.png";
        QTest::newRow("absolute file name, while running") << false << "/tmp/img" << "png" << "img0001.png";
        QTest::newRow("format path, while running") << false << "scan" << "../x" << "scan0001.jpg";
        // clang-format on
    }
    void settingsStayInFolder()
    {
        QFETCH(bool, fromFile);
        QFETCH(QString, fileName);
        QFETCH(QString, photoFormat);
        QFETCH(QString, expected);
        if (fromFile) {
            // Values left from an earlier run or row must not mix with the two written here.
            QFile::remove(iniFilePath());
            {
                // The inner scope matters: QSettings writes its changes out at the latest when
                // destroyed, and readConfigure() must find them in the file.
                QSettings ini(iniFilePath(), QSettings::IniFormat);
                ini.setValue("file/file_name", fileName);
                ini.setValue("format/photo", photoFormat);
            }
            IConfigureService::instance()->readConfigure();
            // Kept across resetNaming(), which points the settings back at this row's folder, and
            // then set again so that the capture uses the name the service accepted from the file.
            const QString name = appSettings().fileName;
            resetNaming(m_root->path());
            IConfigureService::instance()->set(&ISettings::fileName, name);
        } else {
            IConfigureService::instance()->set(&ISettings::fileName, fileName);
            IConfigureService::instance()->set(&ISettings::photoFormat, photoFormat);
        }
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        VisualizerData job = visualizerJob();
        // Taken from the settings after they were applied, so the job carries whatever the service
        // let through.
        job.photoFormat = appSettings().photoFormat;
        pipeline.pushVisualizerData(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 1, kHangMs);
        // Plain concatenation works because the folder setting ends with a separator.
        QCOMPARE(recorder.paths("visualizer").first(), appSettings().photoPath + expected);
        QCOMPARE(folderEntries(appSettings().photoPath), QStringList { expected });
        // The root may hold nothing but the photo folder, so a file written one level up would
        // show here.
        QCOMPARE(folderEntries(m_root->path()), QStringList { "photo" });
    }

private:
    // Lives as long as the test object, so the home set up in initTestCase() stays valid for all
    // rows.
    QTemporaryDir m_home;
    // Held by pointer so that init() can swap in a new root; QTemporaryDir removes its folder when
    // it is destroyed.
    QScopedPointer<QTemporaryDir> m_root;
};

QTEST_MAIN(TestPipelineCapture)
#include "tst_pipeline_capture.moc"
