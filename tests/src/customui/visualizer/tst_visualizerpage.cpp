// The Visualizer page on the real window: camera results and retries, pop-up housekeeping,
// the settings dialog's ids, plug events, camera switching, the hand-over to the Document
// page, the capture record and its preview rectangle, the capture modes, the timed modes
// and their mends, the left bar, the pop-up, the partial-capture frame and the chooser.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "service/iconfigureservice.h"
#include "visualizertest.h"

#include "board/iboardstate.h"
#include "board/item/itextelement.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "customui/components/icamerasettingframe.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/components/ismallcamera.h"
#include "customui/components/iviewimglist.h"
#include "customui/document/idocument.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/icaptureframe.h"
#include "customui/visualizer/ipenframes.h"
#include "customui/visualizer/ipresentationtools.h"
#include "customui/visualizer/itimelapseframe.h"
#include "kit/imsgbox.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace {
const char *kNoDevice = "No device found, please verify the connection of the device...";
}

class TestVisualizerPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        appState().camera.resolution.size = QSize(1920, 1080);
        appState().camera.type = 0;
        pagetest::clearToast();
    }
    void cleanup()
    {
        if (QWidget *dialog = pagetest::modalDialog())
            static_cast<QDialog *>(dialog)->reject();
        // A timed mode left running ends with its dialog.
        IViewImglist *strip = vtest::page()->imgList;
        if (strip->isTimelapse() || strip->isTimerTakephoto() || strip->isVideoRecod()) {
            pagetest::answerModal(
                [](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
            vtest::page()->stopRecord();
        }
        vtest::leavePage();
    }

    // No camera: disabled, told, retried every 3000 ms while shown, not once hidden.
    void noCameraRetries()
    {
        pagetest::setCameras({});
        pagetest::switchPage(IBaseFrame::VISUALIZER);
        IVisualizer *page = vtest::page();
        QVERIFY(!page->isEnabled());
        QCOMPARE(pagetest::toast(), QString(kNoDevice));
        vtest::leavePage();
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        QSignalSpy results(ICamera::instance(), &ICamera::sgResult);
        QVERIFY(!results.wait(3500)); // the hidden page's retry opened nothing
        QVERIFY(!ICamera::instance()->isRuning());
        QVERIFY(vtest::openPage());
        QVERIFY(page->isEnabled());
    }

    // Toasts for the codes the page tells in passing; a failed open and a lost camera get the
    // lasting notice instead.
    void resultCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("notice");
        QTest::newRow("1") << 1 << QSize(1920, 1080) << ""
                           << "could not be opened";
        QTest::newRow("2 at 1280x720")
            << 2 << QSize(1280, 720)
            << "Failed to set the parameter of the device, please verify the device..."
            << "";
        QTest::newRow("3") << 3 << QSize(1920, 1080) << ""
                           << "stopped sending pictures";
        QTest::newRow("7") << 7 << QSize(1920, 1080) << ""
                           << "";
    }
    void resultCodes()
    {
        QFETCH(int, code);
        QFETCH(QSize, requested);
        QFETCH(QString, toast);
        QFETCH(QString, notice);
        QVERIFY(vtest::openPage());
        appState().camera.resolution.size = requested;
        pagetest::clearToast();
        emit ICamera::instance()->sgResult(IResult { code });
        QCOMPARE(pagetest::toast(), toast);
        const QLabel *label = vtest::page()->findChild<QLabel *>("cameraNotice");
        QVERIFY(label);
        QCOMPARE(label->isVisible(), !notice.isEmpty());
        QVERIFY(label->text().contains(notice));
        QCOMPARE(vtest::page()->isEnable(1), notice.isEmpty());
        // Another page's results are not this page's.
        vtest::leavePage();
        QVERIFY(!label->isVisible());
        pagetest::clearToast();
        emit ICamera::instance()->sgResult(IResult { code });
        QVERIFY(pagetest::toast().isEmpty());
    }

    // Type 5 shows "Image calibration" in place of "Auto focus".
    void cameraType5()
    {
        QVERIFY(vtest::openPage());
        IVisualizerLeftbar *bar = vtest::page()->leftBar;
        appState().camera.type = 5;
        emit ICamera::instance()->sgResult(IResult { 0 });
        QVERIFY(!bar->button(IVisualizerLeftbar::AutoFocus)->isVisibleTo(bar));
        QVERIFY(bar->button(IVisualizerLeftbar::Calibration)->isVisibleTo(bar));
        appState().camera.type = 0;
        emit ICamera::instance()->sgResult(IResult { 0 });
        QVERIFY(bar->button(IVisualizerLeftbar::AutoFocus)->isVisibleTo(bar));
        QVERIFY(!bar->button(IVisualizerLeftbar::Calibration)->isVisibleTo(bar));
    }

    void hideFrames()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->button(2)->click();
        QVERIFY(page->popupBar->isVisible());
        QVERIFY(page->button(2)->isChecked());
        page->colorFrame->show();
        page->thicknessFrame->show();
        // The colour button's own pop-up is exempt: its handler toggles it.
        page->hideFrames(8, IVisualizer::FromToolBar);
        QVERIFY(page->colorFrame->isVisible());
        QVERIFY(page->popupBar->isVisible());
        page->hideFrames(-1, -1);
        QVERIFY(!page->popupBar->isVisible());
        QVERIFY(!page->button(2)->isChecked());
        QVERIFY(!page->colorFrame->isVisible());
        QVERIFY(!page->thicknessFrame->isVisible());
    }

    // Escape puts the page's tools back: tool column shown, the picture live again, no
    // correction, comparison closed.
    void escape()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        IVisualizerLeftbar *bar = page->leftBar;
        bar->button(IVisualizerLeftbar::AutoEdging)->click();
        bar->button(IVisualizerLeftbar::Comparison)->click();
        bar->button(IVisualizerLeftbar::Freeze)->click();
        bar->button(IVisualizerLeftbar::Annotations)->click();
        QVERIFY(page->boardToolBar->isVisible());
        QSignalSpy frames(ICamera::instance(), &ICamera::sgPreviewImage);
        for (int i = 0; i < 20 && frames.wait(500); ++i) { }
        QApplication::setActiveWindow(pagetest::frame());
        QVERIFY(QTest::qWaitForWindowActive(pagetest::frame()));
        pagetest::frame()->setFocus();
        QTest::keyClick(pagetest::frame(), Qt::Key_Escape);
        QVERIFY(!page->boardToolBar->isVisible());
        QVERIFY(bar->isVisible());
        QVERIFY(!bar->isChecked(IVisualizerLeftbar::Freeze));
        QVERIFY(!bar->isChecked(IVisualizerLeftbar::AutoEdging));
        QVERIFY(!page->compareWidget->isVisible());
        QVERIFY(bar->isEnable(IVisualizerLeftbar::AutoEdging));
        QVERIFY(frames.wait(kHangMs));
    }

    void settingsIds_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("flip"); // from FlipNone
        // clang-format off
        QTest::newRow("0 left")   << 0 << 270 << 1.0 << 1;
        QTest::newRow("1 right")  << 1 << 90  << 1.0 << 1;
        QTest::newRow("2 reset")  << 2 << 0   << 1.0 << 1;
        QTest::newRow("3 y axis") << 3 << 0   << 1.0 << 3;
        QTest::newRow("4 x axis") << 4 << 0   << 1.0 << 2;
        QTest::newRow("5 reset")  << 5 << 0   << 1.0 << 1;
        QTest::newRow("6 in")     << 6 << 0   << 1.1 << 1;
        QTest::newRow("7 out")    << 7 << 0   << 0.9 << 1;
        QTest::newRow("8 reset")  << 8 << 0   << 1.0 << 1;
        // clang-format on
    }
    void settingsIds()
    {
        QFETCH(int, id);
        QFETCH(int, rotation);
        QFETCH(double, scale);
        QFETCH(int, flip);
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        ICamera::instance()->flip(FlipNone);
        page->board->rotatex(180);
        page->board->scalex(2.0, true);
        if (id != 2)
            page->board->resetRotatex();
        if (id != 8)
            page->board->resetScalex();
        page->slCameraSettingsButtonClick(true, id);
        QCOMPARE(page->board->rotateValue(), rotation);
        QVERIFY(qAbs(page->board->scaleValue() - scale) < 1e-9);
        QCOMPARE(int(ICamera::instance()->flipType()), flip);
        page->board->resetRotatex();
        page->board->resetScalex();
    }

    // Plug events: the own camera's removal reopens; another device's only refreshes, and
    // closes the secondary camera's window when it was that one.
    void plugTable()
    {
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera },
                               { "b", "name=Other\npid=0002\n" } });
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        QCOMPARE(appState().camera.deviceId, QString("0001:ffff"));
        const IAbstractCamera *before = ICamera::instance()->currentBackend();
        page->leftBar->button(IVisualizerLeftbar::SecondaryCamera)->click();
        QVERIFY(page->smallCamera && page->smallCamera->isActive());
        QCOMPARE(page->smallCamera->cameraInfo.pid, QString("0002"));
        pagetest::unplug("b");
        QVERIFY(!page->smallCamera->isActive());
        QCOMPARE(ICamera::instance()->currentBackend(), before);
        QVERIFY(page->isEnabled());
        // Upper case is the same device: closed, and reopened at once (it is still listed).
        QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
        page->deviceDropped(false, "0001:FFFF");
        QVERIFY(opened.wait(kHangMs));
        QCOMPARE(opened.first().first().value<IResult>().code, 0);
        pagetest::plug("b", "name=Other\npid=0002\n");
        QVERIFY(ICamera::instance()->isRuning());
    }

    void switchCameraBetweenTwo()
    {
        pagetest::setCameras(
            { { pagetest::kDefaultGroup, pagetest::kSlowCamera },
              { "b", "name=Other\npid=0002\nmodes=MJPG 1280x720@30, MJPG 1920x1080@30\n" } });
        QVERIFY(vtest::openPage());
        ICameraInfo other;
        for (const ICameraInfo &c : ICamera::instance()->validCompanyCameras())
            if (c.pid == "0002")
                other = c;
        QVERIFY(!other.deviceId.isEmpty());
        vtest::page()->switchCamera(other);
        QTRY_COMPARE_WITH_TIMEOUT(appState().camera.deviceId, QString("0002:ffff"), kHangMs);
        QCOMPARE(appState().camera.resolution.size, QSize(1920, 1080));
        QVERIFY(pagetest::waitForFrames(2));
        QVERIFY(pagetest::frame()->isEnabled());
    }

    // Leaving: no request gives every picture to the Document page; a request (1 replace,
    // 2 insert) only the last one, then the request is cleared.
    void handOver()
    {
        IImgList *list = pagetest::frame()->document()->imgList();
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        auto capture = [&] {
            saved.clear();
            vtest::page()->doCaptureImage(true);
            // The pipeline thread may answer before a wait() would start; the page then lists
            // the picture in its strip, which it hands over on leaving.
            if (!QTest::qWaitFor([&] { return !saved.isEmpty(); }, kHangMs))
                return QString();
            const QString path = saved.first().at(1).toString();
            (void)QTest::qWaitFor(
                [&] { return vtest::page()->imgList->getAllPath(false, false).contains(path); },
                kHangMs);
            return path;
        };
        auto entries = [&] {
            QStringList all;
            for (const QStringList &entry : list->getAllPath(false))
                all << entry;
            return all;
        };
        QVERIFY(vtest::openPage());
        const QString first = capture();
        const QString second = capture();
        vtest::leavePage();
        QTRY_VERIFY_WITH_TIMEOUT(entries().contains(first) && entries().contains(second), kHangMs);
        const int count = list->getAllPath(false).size();

        for (int mode : { 2, 1 }) {
            // As the Document page asks: the file the capture is saved to.
            appState().takePhoto.enable = true;
            appState().takePhoto.mode = mode;
            appState().takePhoto.filePath
                = pagetest::photoFolder() + QString("/request-%1.jpg").arg(mode);
            QVERIFY(vtest::openPage());
            QVERIFY(!vtest::page()->isEnable(3));
            QVERIFY(!vtest::page()->isEnable(4));
            const QString path = capture();
            QVERIFY(!path.isEmpty());
            vtest::leavePage();
            QVERIFY(!appState().takePhoto.enable);
            QVERIFY(vtest::page()->isEnable(3));
            QTRY_VERIFY_WITH_TIMEOUT(entries().contains(path), kHangMs);
            QCOMPARE(path, pagetest::photoFolder() + QString("/request-%1.jpg").arg(mode));
            QCOMPARE(list->getAllPath(false).size(), count + 1); // 2 inserted, 1 replaced
        }
        // A request with nothing captured hands nothing over.
        appState().takePhoto.enable = true;
        appState().takePhoto.mode = 1;
        QVERIFY(vtest::openPage());
        vtest::leavePage();
        QCOMPARE(list->getAllPath(false).size(), count + 1);
        QVERIFY(!appState().takePhoto.enable);
    }

    // The record: scales for 16:9 and 4:3 frames, rotation, watermark, the colour mode of the
    // camera settings, the border found while Auto edging is on.
    void captureRecord_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("watermark");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("edge");
        // clang-format off
        QTest::newRow("16:9")        << QSize(1920, 1080) << 0   << false << 0 << false;
        QTest::newRow("4:3 rotated") << QSize(1600, 1200) << 90  << false << 0 << false;
        QTest::newRow("watermark")   << QSize(1920, 1080) << 180 << true  << 0 << false;
        QTest::newRow("grey")        << QSize(1920, 1080) << 0   << false << int(COLOR_MODE_GREY) << false;
        QTest::newRow("edge")        << QSize(1920, 1080) << 0   << false << 0 << true;
        // clang-format on
    }
    void captureRecord()
    {
        QFETCH(QSize, frame);
        QFETCH(int, rotation);
        QFETCH(bool, watermark);
        QFETCH(int, colour);
        QFETCH(bool, edge);
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        // The settings dialog's colour mode, chosen as the user does.
        pagetest::answerModal([colour](QWidget *dialog) {
            dialog->findChild<QButtonGroup *>()->button(colour)->click();
            static_cast<QDialog *>(dialog)->reject();
        });
        page->button(0)->click();
        if (edge) {
            page->leftBar->button(IVisualizerLeftbar::AutoEdging)->click();
            QTRY_VERIFY_WITH_TIMEOUT(!ICamera::instance()->autoEdgeData().isEmpty(), kHangMs);
        }
        IConfigureService::instance()->set(&ISettings::watermarkEnable, watermark);
        IConfigureService::instance()->set(&ISettings::watermarkContent, "Pallarix test");
        for (int r = 0; r < rotation; r += 90)
            page->board->rotatex(90);
        QImage picture(frame, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        const VisualizerData data = page->captureData(picture);
        const QSize fitted = frame.scaled(page->board->size(), Qt::KeepAspectRatio);
        QCOMPARE(data.image.size(), frame);
        QVERIFY(qAbs(data.scaleX - double(frame.width()) / fitted.width()) < 1e-9);
        QVERIFY(qAbs(data.scaleY - double(frame.height()) / fitted.height()) < 1e-9);
        QCOMPARE(data.rotation, rotation);
        QVERIFY(data.saveFile);
        QVERIFY(data.previewRect.isNull());
        QCOMPARE(data.autoEdge.points.size(), edge ? 4 : 0);
        QCOMPARE(data.autoEdge.angle == -1.0, !edge);
        QCOMPARE(data.colorMode, colour);
        QCOMPARE(data.watermark.text.isEmpty(), !watermark);
        QVERIFY(!data.overlay.isNull());
        QVERIFY(page->captureData(QImage()).image.isNull());
        IConfigureService::instance()->set(&ISettings::watermarkEnable, false);
        page->board->resetRotatex();
        page->ResetBoard();
    }

    // The partial-capture selection in frame pixels, whatever the view rotation.
    void previewRect_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("quarter"); // the top-left quarter as the view shows it
        QTest::addColumn<QRect>("expected");
        const QSize f(1920, 1080);
        for (int r : { 0, 90, 180, 270 }) {
            QTest::addRow("full %d", r) << r << false << QRect(QPoint(0, 0), f);
            const QPoint corner = r == 0 ? QPoint(0, 0)
                : r == 90                ? QPoint(0, 540)
                : r == 180               ? QPoint(960, 540)
                                         : QPoint(960, 0);
            QTest::addRow("quarter %d", r) << r << true << QRect(corner, f / 2);
        }
    }
    void previewRect()
    {
        QFETCH(int, rotation);
        QFETCH(bool, quarter);
        QFETCH(QRect, expected);
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        for (int r = 0; r < rotation; r += 90)
            page->board->rotatex(90);
        page->button(2)->click();
        page->popupBar->setCaptureMode(IVisualizerPopupbar::PartialCapture);
        page->button(2)->click();
        page->button(1)->click();
        ICaptureFrame *frame = page->captureFrame;
        QVERIFY(frame && frame->isVisible());
        QRect sel = frame->rect();
        if (quarter)
            sel = QRect(0, 0, frame->width() / 2, frame->height() / 2);
        frame->setSelectRect(sel);
        QImage picture(QSize(1920, 1080), QImage::Format_RGB32);
        const VisualizerData data = page->captureData(picture);
        QVERIFY(!frame->isVisible());
        QVERIFY(pagetest::frame()->title()->isEnabled());
        const QRect got = data.previewRect;
        const int tol = 6;
        QVERIFY2(qAbs(got.left() - expected.left()) <= tol
                     && qAbs(got.top() - expected.top()) <= tol
                     && qAbs(got.right() - expected.right()) <= tol
                     && qAbs(got.bottom() - expected.bottom()) <= tol,
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(got.x())
                                .arg(got.y())
                                .arg(got.width())
                                .arg(got.height())));
        page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
        page->board->resetRotatex();
    }

    // Mode 1 grabs the window into the strip, mode 4 the page to the clipboard; mode 3
    // shoots three pictures and ends with its dialog.
    void captureModes()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->button(2)->click();
        page->popupBar->setCaptureMode(IVisualizerPopupbar::ScreenCapture);
        page->button(1)->click();
        QCOMPARE(page->imgList->count(), 1);
        QCOMPARE(QImage(page->imgList->getAllPath(false, true).value(0)).size(), QSize(1920, 1080));
        QVERIFY(!page->isEnable(1));
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnable(1), kHangMs); // back after 1000 ms

        page->popupBar->setCaptureMode(IVisualizerPopupbar::ClipboardCapture);
        QString said;
        pagetest::answerModal([&](QWidget *dialog) {
            said
                = dialog->findChild<QLabel *>() ? dialog->findChild<QLabel *>()->text() : QString();
            static_cast<QDialog *>(dialog)->accept();
        });
        page->doCaptureImage(false); // the hotkey path
        QVERIFY(said.contains("Successfully!"));
        QCOMPARE(QGuiApplication::clipboard()->pixmap().size(), page->size());
        QVERIFY(page->isEnable(1));

        page->popupBar->setCaptureMode(IVisualizerPopupbar::ContinuousCapture);
        pagetest::answerModal([](QWidget *dialog) {
            auto *settings = static_cast<IContinuousCameraSettingFrame *>(dialog);
            settings->countBox()->setText("3");
            settings->intervalBox()->setText("1");
            settings->accept();
        });
        QString endCount;
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        page->button(1)->click();
        QVERIFY(page->imgList->isTimerTakephoto());
        QVERIFY(page->button(7)->isVisible());
        QVERIFY(!page->button(1)->isVisible());
        // The end dialog composes the series' PDF.
        pagetest::answerModal(
            [&](QWidget *dialog) {
                if (auto *end = qobject_cast<IContinuousCameraFrame *>(dialog)) {
                    endCount = end->findChildren<QLabel *>().isEmpty() ? QString() : "shown";
                    end->composite();
                } else {
                    static_cast<QDialog *>(dialog)->reject();
                }
            },
            kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->imgList->isTimerTakephoto(), kHangMs);
        QCOMPARE(saved.size(), 3);
        QCOMPARE(endCount, QString("shown"));
        QVERIFY(page->button(1)->isVisible());
        QVERIFY(!page->button(7)->isVisible());
        // The PDF: one entry and one toast, once the file is there.
        QTRY_COMPARE_WITH_TIMEOUT(pagetest::toast(), QString("PDF file saved successfully!"),
                                  kHangMs);
        QCOMPARE(page->imgList->count(), 1 + 3 + 1);
        pagetest::clearToast();
        emit pagetest::frame()->imageThread()->sgScheduleValue(100); // another job's end
        QCoreApplication::processEvents();
        QVERIFY(pagetest::toast().isEmpty());
        QCOMPARE(page->imgList->count(), 5);
        page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
    }

    // A timed step without a frame reports its end: the series goes on once frames return.
    void timedStepWithoutFrame()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        ICamera::instance()->closeCamera();
        QTimer *tick = page->imgList->timerWidget()->findChild<QTimer *>();
        QVERIFY(tick);
        QVERIFY(page->imgList->startContinuousPhoto(2, 1));
        QSignalSpy ticks(tick, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 4, kHangMs);
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        bool ended = false;
        pagetest::answerModal(
            [&](QWidget *dialog) {
                ended = qobject_cast<IContinuousCameraFrame *>(dialog) != nullptr;
                static_cast<QDialog *>(dialog)->reject();
            },
            kHangMs);
        page->openCamera();
        QTRY_VERIFY_WITH_TIMEOUT(ended, kHangMs); // the series completed with its dialog
        QCOMPARE(saved.size(), 2);
    }

    void errorCode1()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->setCaptureEnable(false);
        emit pagetest::frame()->imageThread()->sgError(IImageTansformThread::NoImage);
        QTRY_COMPARE_WITH_TIMEOUT(pagetest::toast(),
                                  QString("No image is generated after processing..."), kHangMs);
        QVERIFY(page->isEnable(1));
        QVERIFY(page->isEnable(3));
    }

    // Above 1920 pixels wide the time-lapse switches the camera to 1920x1080 first, or to the
    // title box's size nearest below it when the camera lacks 1920x1080; the box shows it.
    void timelapseResolution_data()
    {
        QTest::addColumn<QString>("modes");
        QTest::addColumn<QSize>(
            "chosen"); // in the title's box, else as the camera settings record it
        QTest::addColumn<QSize>("runs");
        QTest::newRow("4:3 chosen") << "" << QSize(2592, 1944) << QSize(1920, 1080);
        QTest::newRow("no 1080p") << "MJPG 1280x720@30, MJPG 2560x1440@30" << QSize(2560, 1440)
                                  << QSize(1280, 720);
    }
    void timelapseResolution()
    {
        QFETCH(QString, modes);
        QFETCH(QSize, chosen);
        QFETCH(QSize, runs);
        pagetest::setCameras(
            { { pagetest::kDefaultGroup,
                modes.isEmpty() ? QString("name=Default\n")
                                : QString("name=Default\nmodes=\"%1\"\n").arg(modes) } });
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        QComboBox *box = pagetest::frame()->title()->resolutionCombo();
        const QString chosenText = QString("%1x%2").arg(chosen.width()).arg(chosen.height());
        if (box->findText(chosenText) >= 0) {
            while (box->currentText() != chosenText && box->currentIndex() < box->count() - 1)
                QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(box->currentText(), chosenText);
        } else {
            QVERIFY(ICamera::instance()->setResolution({ chosen, chosen, 0 }));
            // As the camera settings dialog records a 4:3 choice.
            appState().camera.resolution.size = chosen;
        }
        QCOMPARE(pagetest::waitForFrameSize(chosen), chosen);
        pagetest::answerModal([](QWidget *dialog) {
            static_cast<ITimelapseFrame *>(dialog)->timeButton(5)->click();
        });
        page->button(3)->click();
        QCOMPARE(appState().camera.resolution.size, runs);
        QCOMPARE(box->currentText(), QString("%1x%2").arg(runs.width()).arg(runs.height()));
        QCOMPARE(pagetest::waitForFrameSize(runs), runs);
        QTRY_COMPARE_WITH_TIMEOUT(page->board->videoImageSize(), QSizeF(runs), kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!pagetest::modalDialog(), kHangMs);
        if (page->imgList->isTimelapse()) {
            QVERIFY(!page->isEnable(0));
            QVERIFY(!page->leftBar->isEnable(IVisualizerLeftbar::Rotate));
            pagetest::answerModal(
                [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
            page->button(7)->click();
            QTRY_VERIFY_WITH_TIMEOUT(page->isEnable(0), kHangMs);
        }
        QVERIFY(page->button(1)->isVisible());
    }

    // The page opens its camera at 1920x1080, or at 1600x1200 when the camera refuses that, and
    // its title box offers every size of the camera and shows the one that streams, a 4:3 one
    // too. Whatever the camera offers, its frames, the box, the record and the saved picture
    // agree on one size the camera runs.
    void openingSize_data()
    {
        QTest::addColumn<QString>("modes");
        QTest::addColumn<bool>("refused"); // the camera refuses 1920x1080
        QTest::addColumn<QSize>("runs"); // the camera's frames, the record, the saved picture
        QTest::addColumn<QString>("shown"); // the title's box; empty while hidden
        QTest::newRow("1080p offered") << "MJPG 640x480@30, MJPG 1280x720@30, MJPG 1920x1080@30"
                                       << false << QSize(1920, 1080) << "1920x1080";
        QTest::newRow("no 1080p, 16:9 beside")
            << "MJPG 640x360@30, MJPG 1280x720@30, MJPG 1600x1200@30" << false << QSize(1280, 720)
            << "1280x720";
        QTest::newRow("1080p refused") << "MJPG 1280x720@30, MJPG 1600x1200@30, MJPG 1920x1080@30"
                                       << true << QSize(1600, 1200) << "1600x1200";
        QTest::newRow("no 16:9") << "MJPG 640x480@30, MJPG 1600x1200@30" << false
                                 << QSize(1600, 1200) << "1600x1200";
    }
    void openingSize()
    {
        QFETCH(QString, modes);
        QFETCH(bool, refused);
        QFETCH(QSize, runs);
        QFETCH(QString, shown);
        pagetest::setCameras(
            { { pagetest::kDefaultGroup, QString("name=Default\nmodes=\"%1\"\n").arg(modes) } });
        // Every frame the page gets has the shape of one of the camera's modes: a size the
        // camera lacks is not stretched out of a mode of another shape.
        QList<QSize> shapes;
        for (const VideoMode &m : SyntheticCameras::parseModes(modes))
            shapes << m.size;
        QStringList stretched;
        const QMetaObject::Connection frames = connect(
            ICamera::instance(), &ICamera::sgPreviewImage, this, [&](const QImage &frame) {
                const double r = double(frame.width()) / frame.height();
                if (std::none_of(shapes.cbegin(), shapes.cend(), [&](const QSize &s) {
                        return qAbs(double(s.width()) / s.height() - r) < 0.01 * r;
                    }))
                    stretched << QString("%1x%2").arg(frame.width()).arg(frame.height());
            });
        QVERIFY(vtest::openPage());
        if (refused) {
            QCOMPARE(appState().camera.resolution.size, QSize(1920, 1080));
            emit ICamera::instance()->sgResult(IResult { 2 });
        }
        QCOMPARE(pagetest::waitForFrameSize(runs), runs);
        disconnect(frames);
        QVERIFY2(stretched.isEmpty(), qPrintable(stretched.join(' ')));
        QComboBox *box = pagetest::frame()->title()->resolutionCombo();
        QCOMPARE(box->isHidden() ? QString() : box->currentText(), shown);
        QCOMPARE(appState().camera.resolution.size, runs);
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        QApplication::setActiveWindow(pagetest::frame());
        QTest::mouseClick(vtest::page()->button(1), Qt::LeftButton);
        // The pipeline thread may answer before a wait() would start.
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), kHangMs);
        QCOMPARE(QImageReader(saved.first().at(1).toString()).size(), runs);
    }

    // The camera settings dialog offers the sizes the title bar offers, every one of a camera
    // with 4:3 and 16:9 modes; choosing one switches the camera and the title bar.
    void settingsResolutions()
    {
        QVERIFY(vtest::openPage());
        QCOMPARE(pagetest::waitForFrameSize(QSize(1920, 1080)), QSize(1920, 1080));
        QStringList offered;
        QString current;
        pagetest::answerModal([&](QWidget *dialog) {
            auto *settings = qobject_cast<ICameraSettingFrame *>(dialog);
            QVERIFY(settings);
            QComboBox *sizes = settings->resolutionCombo();
            for (int i = 0; i < sizes->count(); ++i)
                offered << sizes->itemText(i);
            current = sizes->currentText();
            sizes->setCurrentIndex(sizes->findText("1280x720"));
            settings->accept();
        });
        vtest::page()->button(0)->click(); // "More settings", modal
        QCOMPARE(offered,
                 QStringList({ "640x480", "1280x720", "1600x1200", "1920x1080", "2592x1944",
                               "3264x2448" }));
        QCOMPARE(current, QString("1920x1080"));
        QCOMPARE(pagetest::waitForFrameSize(QSize(1280, 720)), QSize(1280, 720));
        QCOMPARE(pagetest::frame()->title()->resolutionCombo()->currentText(), QString("1280x720"));
        QCOMPARE(appState().camera.resolution.size, QSize(1280, 720));
        pagetest::frame()->title()->setResolution({ QSize(1920, 1080), QSize(1920, 1080), 0 });
    }

    // Recording that cannot start is undone through Stop.
    void recordingFails()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        qputenv("DISPLAY", ":no-such-display");
        pagetest::answerModal([](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); },
                              2000);
        page->button(4)->click();
        if (!page->imgList->isVideoRecod()) {
            QVERIFY(page->button(1)->isVisible());
            QVERIFY(!page->button(7)->isVisible());
        } else {
            page->button(7)->click();
        }
        QVERIFY(page->isEnabled());
    }

    void leftBar()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        IVisualizerLeftbar *bar = page->leftBar;
        auto click = [&](int id) { bar->button(id)->click(); };
        click(IVisualizerLeftbar::Annotations);
        QVERIFY(!bar->isVisible());
        QVERIFY(page->boardToolBar->isVisible());
        page->boardToolBar->button(0)->click(); // Back
        QVERIFY(bar->isVisible());

        // 1 and 2: focus (through the camera settings once they exist), exposure locked and
        // released (the laser line), on the camera itself as the device logs them.
        SyntheticCameras::clearJournal();
        click(IVisualizerLeftbar::AutoFocus);
        QVERIFY(!SyntheticCameras::journal()
                     .filter(QRegularExpression("^0001:ffff frame \\d+ focus_"))
                     .isEmpty());
        SyntheticCameras::clearJournal();
        click(IVisualizerLeftbar::Calibration);
        // The lock ends on the camera's thread after the click.
        QTRY_COMPARE_WITH_TIMEOUT(SyntheticCameras::journal().size(), 2, testWait(kHangMs));
        const QStringList exposure = SyntheticCameras::journal();
        QVERIFY2(exposure.at(0).endsWith("laser on") && exposure.at(1).endsWith("laser off"),
                 qPrintable(exposure.join(" / ")));

        click(IVisualizerLeftbar::Comparison);
        QVERIFY(page->compareWidget->isVisible());
        click(IVisualizerLeftbar::Comparison);
        QVERIFY(!page->compareWidget->isVisible());

        click(IVisualizerLeftbar::Freeze);
        QVERIFY(!bar->isEnable(IVisualizerLeftbar::AutoEdging));
        QVERIFY(!bar->isEnable(IVisualizerLeftbar::SelectPreview));
        click(IVisualizerLeftbar::Freeze);
        QVERIFY(bar->isEnable(IVisualizerLeftbar::AutoEdging));
        QVERIFY(pagetest::waitForFrames(2));

        click(IVisualizerLeftbar::SelectPreview);
        QVERIFY(page->selectPreviewWidget->isVisible());
        click(IVisualizerLeftbar::SelectPreview);
        QVERIFY(!page->selectPreviewWidget->isVisible());

        // Reading aid: stage 1, stage 2, closed, stage 1; spotlight off meanwhile.
        const QList<int> stages = { 1, 2, 0, 1 };
        for (int stage : stages) {
            click(IVisualizerLeftbar::ReadingAid);
            QCOMPARE(page->readAssistFrame->mode(), stage);
            QCOMPARE(bar->isEnable(IVisualizerLeftbar::Spotlight), stage == 0);
        }
        page->ResetBoard();
        QVERIFY(!page->readAssistFrame->isVisible());

        click(IVisualizerLeftbar::Spotlight);
        QVERIFY(page->spotlightWidget->isVisible());
        QVERIFY(!bar->isEnable(IVisualizerLeftbar::ReadingAid));
        page->spotlightWidget->onClose();
        QVERIFY(bar->isEnable(IVisualizerLeftbar::ReadingAid));

        click(IVisualizerLeftbar::Magnifier);
        QVERIFY(page->magnifierFrame->isVisible());
        page->hideFrames(3, IVisualizer::FromLeftbar);
        QVERIFY(page->magnifierFrame->isVisible()); // other tools leave it open
        click(IVisualizerLeftbar::Magnifier);
        QVERIFY(!page->magnifierFrame->isVisible());

        for (int i = 1; i <= 4; ++i) {
            click(IVisualizerLeftbar::Rotate);
            QCOMPARE(page->board->rotateValue(), (90 * i) % 360);
        }
        ICamera::instance()->flip(FlipNone);
        click(IVisualizerLeftbar::Flip);
        QCOMPARE(int(ICamera::instance()->flipType()), 2);

        click(IVisualizerLeftbar::AutoEdging);
        QVERIFY(bar->isChecked(IVisualizerLeftbar::AutoEdging));
        pagetest::clearToast();
        click(IVisualizerLeftbar::SecondaryCamera);
        QCOMPARE(pagetest::toast(), QString("Secondary camera not recognized"));
        page->ResetBoard();
        QVERIFY(!bar->isChecked(IVisualizerLeftbar::AutoEdging));
        ICamera::instance()->flip(FlipNone);
    }

    // Space typed into a text on the board is text: no picture is taken.
    void spaceInBoardText()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        IBoard *board = page->board;
        QApplication::setActiveWindow(pagetest::frame());
        QVERIFY(QTest::qWaitForWindowActive(pagetest::frame()));
        IBoardService::instance()->switchTextEdit(ZK_IBOARD_ENUM::SCENE_NONE);
        const QPoint at = board->viewport()->rect().center();
        QTest::mouseClick(board->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ITextElement *text = board->boardState()->textElement();
        QVERIFY(text);
        QTRY_VERIFY_WITH_TIMEOUT(text->hasFocus(), kHangMs);
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClicks(target, "a b");
        QTest::keyClick(target, Qt::Key_Space);
        QCOMPARE(text->toPlainText(), QString("a b "));
        QVERIFY(!saved.wait(1500));
        QCOMPARE(page->imgList->count(), 0);
        QVERIFY(page->isEnable(1));
        // Out of the text the key takes a picture again.
        IBoardService::instance()->switchSelect(ZK_IBOARD_ENUM::SCENE_NONE);
        pagetest::frame()->setFocus();
        QTest::keyClick(pagetest::frame(), Qt::Key_Space);
        QVERIFY(saved.wait(kHangMs));
        IBoardService::instance()->clearCurrentSlideAllItems();
    }

    // The pop-up sits centred just above button 2 and keeps its mode while hidden.
    void popupPlace()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->button(2)->click();
        IVisualizerPopupbar *popup = page->popupBar;
        const QPoint button = page->mapFromGlobal(page->buttonGlobslPos(2));
        QCOMPARE(popup->geometry().bottom() + 1, button.y());
        QCOMPARE(popup->x(), int(25 * IGSQUARERATE + button.x() - popup->width() / 2));
        popup->setCaptureMode(IVisualizerPopupbar::ContinuousCapture);
        page->button(2)->click();
        QVERIFY(!popup->isVisible());
        QCOMPARE(popup->captureMode(), IVisualizerPopupbar::ContinuousCapture);
        page->ResetBoard();
        QCOMPARE(popup->captureMode(), IVisualizerPopupbar::Default);
    }

    // The frame: a centred 800x600 selection, buttons in its corner, the window blocked
    // until Close; an unplug hides it too.
    void captureFrame()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->button(2)->click();
        page->popupBar->setCaptureMode(IVisualizerPopupbar::PartialCapture);
        page->button(2)->click();
        page->button(1)->click();
        ICaptureFrame *frame = page->captureFrame;
        QVERIFY(frame->isVisible());
        const QRect sel = frame->getSelectRect();
        QCOMPARE(sel.size(), QSize(800, 600));
        QVERIFY(qAbs(sel.center().x() - frame->width() / 2) <= 1);
        QVERIFY(frame->buttons()->isVisible());
        QVERIFY(sel.contains(frame->buttons()->geometry()));
        QVERIFY(!pagetest::frame()->title()->isEnabled());
        QVERIFY(!page->leftBar->isEnabled());
        QVERIFY(!page->imgList->isEnabled());
        QVERIFY(!page->button(0)->isEnabled());
        frame->findChildren<IIToolButton *>().at(0)->click(); // Close
        QVERIFY(!frame->isVisible());
        QVERIFY(pagetest::frame()->title()->isEnabled());
        QVERIFY(page->leftBar->isEnabled());

        // No frame to take: Select still frees the window.
        page->button(1)->click();
        QVERIFY(frame->isVisible());
        ICamera::instance()->closeCamera();
        frame->findChildren<IIToolButton *>().at(1)->click(); // Select
        QVERIFY(!frame->isVisible());
        QVERIFY(pagetest::frame()->title()->isEnabled());
        QVERIFY(page->leftBar->isEnabled());
        page->openCamera();

        // The camera pulled out while it is open (opening the camera reset the mode).
        QVERIFY(vtest::openPage());
        page->popupBar->setCaptureMode(IVisualizerPopupbar::PartialCapture);
        page->button(1)->click();
        QVERIFY(frame->isVisible());
        pagetest::unplug(pagetest::kDefaultGroup);
        QVERIFY(!frame->isVisible());
        QVERIFY(pagetest::frame()->title()->isEnabled());
        page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
    }

    // The chooser: centred on its page on screen; Close emits nothing, "10" once.
    void chooser()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        pagetest::answerModal([](QWidget *dialog) {
            static_cast<ITimelapseFrame *>(dialog)->findChild<IIToolButton *>()->click();
        });
        page->button(3)->click();
        ITimelapseFrame *chooser = page->timelapseFrame;
        const QPoint centre = page->mapToGlobal(page->rect().center());
        QVERIFY((chooser->geometry().center() - centre).manhattanLength() <= 2);
        QVERIFY(!page->imgList->isTimelapse());
        QVERIFY(page->button(1)->isVisible());

        QSignalSpy times(chooser, &ITimelapseFrame::sgTimes);
        pagetest::answerModal([](QWidget *dialog) {
            static_cast<ITimelapseFrame *>(dialog)->timeButton(10)->click();
        });
        chooser->setFrameVisible(true);
        QCOMPARE(times.size(), 1);
        QCOMPARE(times.first().first().toInt(), 10);
        QVERIFY(!chooser->isVisible());
        if (page->imgList->isTimelapse()) {
            pagetest::answerModal(
                [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
            page->button(7)->click();
        }
    }

    // build/gallery/visualizer-<name>.png at scale 1 and @2x at scale 2.
    void gallery()
    {
        // zlib's fastest level (quality 80): review shots, most of this test's time at the default.
        auto save = [](QWidget *w, const QString &name) {
            const QString base = pagetest::galleryFolder() + "/visualizer-" + name;
            QVERIFY(w->grab().save(base + ".png", "PNG", 80));
            QPixmap twice(w->size() * 2);
            twice.setDevicePixelRatio(2);
            twice.fill(Qt::black);
            w->render(&twice);
            QVERIFY(twice.save(base + "@2x.png", "PNG", 80));
        };
        QWidget *window = pagetest::frame();
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        save(window, "live");
        page->button(2)->click();
        save(window, "popup");
        page->popupBar->setCaptureMode(IVisualizerPopupbar::PartialCapture);
        page->button(2)->click();
        page->button(1)->click();
        save(window, "partial");
        page->captureFrame->setFrameVisible(false);
        page->popupBar->setCaptureMode(IVisualizerPopupbar::ContinuousCapture);
        pagetest::answerModal([](QWidget *dialog) {
            auto *settings = static_cast<IContinuousCameraSettingFrame *>(dialog);
            settings->countBox()->setText("99");
            settings->intervalBox()->setText("5");
            settings->accept();
        });
        page->button(1)->click();
        save(window, "timed");
        // The end-of-series dialog, when the series took a picture, and the chooser.
        auto answer = [&](QWidget *dialog) {
            if (qobject_cast<ITimelapseFrame *>(dialog))
                save(dialog, "chooser");
            static_cast<QDialog *>(dialog)->reject();
        };
        pagetest::answerModal(answer);
        page->button(7)->click();
        page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
        pagetest::answerModal(answer);
        page->button(3)->click();
        vtest::leavePage();
        pagetest::setCameras({});
        pagetest::switchPage(IBaseFrame::VISUALIZER);
        save(window, "nocamera");
    }
};

PAGETEST_MAIN(TestVisualizerPage)

#include "tst_visualizerpage.moc"
