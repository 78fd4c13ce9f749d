// The Visualizer page end to end: camera pictures on the board, a stroke drawn with the
// mouse, Space, the saved JPEG with the stroke where it was drawn, the strip, the hand-over
// to the Document page; a picture the disk refuses, whose number the next one takes; and the
// camera pulled out while the page works.

#include "visualizertest.h"

#include "../../pipeline/pipelinetest.h"
#include "../../testtime.h"
#include "../doccamera/doccameratest.h"
#include "app/iappstate.h"
#include "service/iconfigureservice.h"

#include "board/islide.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/document/idocument.h"
#include "customui/visualizer/ivisualizerleftbar.h"

#include <QDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>

class TestVisualizerE2E : public QObject
{
    Q_OBJECT

    // Space on the window once the page takes pictures again, that is once it has handled
    // the pipeline's answer to the last one (a spy hears the pipeline first), with the window
    // active: offscreen, nothing gives the keyboard back to it after a box closes.
    static bool pressSpaceWhenReady()
    {
        IIToolButton *take = vtest::page()->button(1);
        if (!QTest::qWaitFor([take] { return take->isEnabled(); }, testWait(kHangMs)))
            return false;
        QApplication::setActiveWindow(pagetest::frame());
        if (!QTest::qWaitForWindowActive(pagetest::frame()))
            return false;
        QTest::keyClick(pagetest::frame(), Qt::Key_Space);
        return true;
    }

private slots:
    void init()
    {
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        appState().camera.resolution.size = QSize(1920, 1080);
        pagetest::clearToast();
    }
    void cleanup() { vtest::leavePage(); }

    // The space key takes a photo: a complete JPEG is saved.
    void photoBySpaceKey()
    {
        QVERIFY(vtest::openPage());
        QVERIFY(pagetest::waitForFrames(2));
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        QApplication::setActiveWindow(pagetest::frame());
        QVERIFY(QTest::qWaitForWindowActive(pagetest::frame()));
        QTest::keyClick(pagetest::frame(), Qt::Key_Space);
        // The pipeline thread may answer before a wait() would start.
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), kHangMs);
        QVERIFY(vtest::isCompleteJpeg(saved.first().at(1).toString()));
    }

    void strokePhoto_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("size"); // of the frame
        QTest::addColumn<QString>("keep"); // file kept in test-output, or ""
        QTest::newRow("1080p") << "" << 0 << QSize(1920, 1080) << "stroke-1080p.jpg";
        // The fallback's 1600x1200 is one of the camera's sizes: the title's box shows it.
        QTest::newRow("fallback") << "code2" << 90 << QSize(1600, 1200) << "stroke-fallback.jpg";
        QTest::newRow("4:3 camera") << "4:3" << 90 << QSize(1600, 1200) << "stroke-4x3.jpg";
        QTest::newRow("zoom x3") << "zoom" << 270 << QSize(1920, 1080) << "stroke-zoom.jpg";
        QTest::newRow("720p title") << "720p" << 0 << QSize(1280, 720) << "stroke-720p.jpg";
        QTest::newRow("freeze") << "freeze" << 0 << QSize(1920, 1080) << "stroke-freeze.jpg";
    }
    void strokePhoto()
    {
        QFETCH(QString, setup);
        QFETCH(int, rotation);
        QFETCH(QSize, size);
        QFETCH(QString, keep);
        if (setup == "4:3")
            pagetest::setCameras(
                { { pagetest::kDefaultGroup,
                    "name=Default\nmodes=\"MJPG 640x480@10, MJPG 1600x1200@10\"\n" } });
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        IBoard *board = page->board;
        ICamera *camera = ICamera::instance();
        if (setup == "code2") {
            // The camera refuses 1920x1080: the page tries 1600x1200 once, without a toast.
            camera->closeCamera();
            pagetest::clearToast();
            emit camera->sgResult(IResult { 2 });
            QVERIFY(camera->isRuning());
            QVERIFY(pagetest::toast().isEmpty());
        } else if (setup == "720p") {
            CameraResolution hd;
            hd.size = hd.realSize = QSize(1280, 720);
            QVERIFY(pagetest::frame()->title()->setResolution(hd));
        }
        QTRY_COMPARE_WITH_TIMEOUT(board->videoImageSize(), QSizeF(size), testWait(kHangMs));
        if (setup == "zoom") {
            QApplication::setActiveWindow(pagetest::frame());
            pagetest::frame()->setFocus();
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(pagetest::frame(), Qt::Key_Plus, Qt::NoModifier);
            QVERIFY(qAbs(board->scaleValue() - 1.331) < 1e-9);
        }
        // Frozen: the frames stop; the picture taken is the one last shown.
        std::int64_t frozen = -1;
        if (setup == "freeze") {
            QSignalSpy shown(camera, &ICamera::sgPreviewImage);
            QVERIFY(shown.wait(kHangMs));
            page->leftBar->button(IVisualizerLeftbar::Freeze)->click();
            // Bounded: a freeze that lets frames through fails below instead of hanging here.
            for (int i = 0; i < 20 && shown.wait(500); ++i) { }
            frozen = vtest::frameNumber(shown.last().first().value<QImage>());
            QVERIFY(frozen > 0);
        }
        for (int r = 0; r < rotation; r += 90)
            board->rotatex(90);
        QCOMPARE(board->rotateValue(), rotation);

        // A green pen 10 pixels wide, as the annotation bar's Pencil sets it.
        IBoardService::instance()->switchPencil(QColor(0, 200, 0), 10, 100,
                                                ZK_IBOARD_ENUM::SCENE_NONE);
        const QPoint centre = board->viewport()->rect().center();
        const QPoint from = centre - QPoint(150, 0), to = centre + QPoint(150, 0);
        vtest::drag(board, from, to);

        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        QApplication::setActiveWindow(pagetest::frame());
        QVERIFY(QTest::qWaitForWindowActive(pagetest::frame()));
        QTest::keyClick(pagetest::frame(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), kHangMs);
        const QString path = saved.first().at(1).toString();
        QVERIFY2(path.startsWith(pagetest::photoFolder() + '/'), qPrintable(path));
        QVERIFY(vtest::isCompleteJpeg(path));
        const QImage picture(path);
        const bool turned = rotation == 90 || rotation == 270;
        QCOMPARE(picture.size(), turned ? size.transposed() : size);
        for (int dx = -120; dx <= 120; dx += 40) {
            const QPoint at = vtest::pictureAt(board, centre + QPoint(dx, 0), size, rotation);
            QVERIFY2(
                vtest::isGreen(picture.pixel(at)),
                qPrintable(
                    QString("%1,%2 %3").arg(at.x()).arg(at.y()).arg(picture.pixel(at), 0, 16)));
            // Above the line as the view shows it.
            const QPoint above = vtest::pictureAt(board, centre + QPoint(dx, -60), size, rotation);
            QVERIFY(!vtest::isGreen(picture.pixel(above)));
        }
        if (frozen >= 0) {
            QCOMPARE(vtest::frameNumber(picture), frozen);
            page->leftBar->button(IVisualizerLeftbar::Freeze)->click();
            QVERIFY(pagetest::waitForFrames(2));
        }
        if (!keep.isEmpty()) {
            const QString out = pagetest::scenarioFolder(
                "visualizer", "stroke-" + QString(QTest::currentDataTag()).replace(' ', '-'));
            QVERIFY(QFile::copy(path, out + '/' + keep));
        }
        // The thumbnail in the strip; leaving hands it to the Document page.
        QTRY_COMPARE_WITH_TIMEOUT(page->imgList->count(), 1, kHangMs);
        QCOMPARE(page->imgList->getAllPath(false, true), QStringList { path });
        board->resetRotatex();
        board->resetScalex();
        IBoardService::instance()->clearCurrentSlidePathItems();
        IBoardService::instance()->switchSelect(ZK_IBOARD_ENUM::SCENE_NONE);
        vtest::leavePage();
        QCOMPARE(page->imgList->count(), 0);
        QVERIFY(!camera->isRuning());
        IImgList *list = pagetest::frame()->document()->imgList();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QStringList &entry : list->getAllPath(false))
                    if (entry.contains(path))
                        return true;
                return false;
            }(),
            kHangMs);
    }

    // A stroke drawn across the picture, then the comparison pane opened: the live picture
    // shrinks into the left half and the stroke shrinks with it, on the board and in the photo.
    void strokeFollowsComparison()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        IBoard *board = page->board;
        const QSize size(1920, 1080);
        QTRY_COMPARE_WITH_TIMEOUT(board->videoImageSize(), QSizeF(size), testWait(kHangMs));
        IBoardService::instance()->switchPencil(QColor(0, 200, 0), 10, 100,
                                                ZK_IBOARD_ENUM::SCENE_NONE);
        const QPoint centre = board->viewport()->rect().center();
        vtest::drag(board, centre - QPoint(150, 0), centre + QPoint(150, 0));
        // Where the stroke lies on the picture, in frame pixels.
        QList<QPoint> on, above;
        for (int dx = -120; dx <= 120; dx += 40) {
            on << vtest::pictureAt(board, centre + QPoint(dx, 0), size, 0);
            above << vtest::pictureAt(board, centre + QPoint(dx, -60), size, 0);
        }
        const QRectF before = board->videoEleBoundingRect();
        auto *stroke = dynamic_cast<QGraphicsItem *>(board->currentSlide()->elements().value(0));
        QVERIFY(stroke);
        const QRectF drawn = stroke->sceneBoundingRect();

        QTest::mouseClick(page->leftBar->button(IVisualizerLeftbar::Comparison), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(board->videoEleBoundingRect().width() < before.width() * 0.75,
                                 kHangMs);
        const QRectF after = board->videoEleBoundingRect();
        const double k = after.width() / before.width();
        const QRectF moved = stroke->sceneBoundingRect();
        QVERIFY2(
            qAbs(moved.width() - drawn.width() * k) < 2
                && qAbs(moved.center().x() - after.left()
                        - (drawn.center().x() - before.left()) * k)
                    < 2
                && qAbs(moved.center().y() - after.top() - (drawn.center().y() - before.top()) * k)
                    < 2,
            qPrintable(QString("%1,%2 %3")
                           .arg(moved.center().x())
                           .arg(moved.center().y())
                           .arg(moved.width())));

        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        QApplication::setActiveWindow(pagetest::frame());
        QVERIFY(QTest::qWaitForWindowActive(pagetest::frame()));
        QTest::mouseClick(page->button(1), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), kHangMs);
        const QImage picture(saved.first().at(1).toString());
        QCOMPARE(picture.size(), size);
        for (int i = 0; i < on.size(); ++i) {
            QVERIFY2(vtest::isGreen(picture.pixel(on[i])),
                     qPrintable(QString("%1,%2").arg(on[i].x()).arg(on[i].y())));
            QVERIFY(!vtest::isGreen(picture.pixel(above[i])));
        }
        QTest::mouseClick(page->leftBar->button(IVisualizerLeftbar::Comparison), Qt::LeftButton);
        IBoardService::instance()->clearCurrentSlidePathItems();
        IBoardService::instance()->switchSelect(ZK_IBOARD_ENUM::SCENE_NONE);
    }

    // Auto edging: the saved picture is the page corrected to its true proportion, upright,
    // without the detection outline. The page is an A4 sheet seen in true perspective
    // (tilted back, turned), so the proportion to give back is 297 / 210 whatever the view.
    void autoEdging()
    {
        const QString folder = pagetest::scenarioFolder("visualizer", "auto-edging");
        const QPolygonF sheet = vtest::a4InView(22.0, 4.0);
        QVERIFY(doccameratest::showScene(
            folder + "/camera", doccameratest::deskScene(doccameratest::a4Page(), sheet, 35)));
        pagetest::setCameras({ { pagetest::kDefaultGroup,
                                 "name=Default\nscene=folder\nfolder=" + folder + "/camera\n" } });
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->leftBar->button(IVisualizerLeftbar::AutoEdging)->click();
        QVERIFY(page->leftBar->isChecked(IVisualizerLeftbar::AutoEdging));
        QVERIFY(doccameratest::waitForBorder());
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        page->doCaptureImage(false);
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), kHangMs);
        const QString path = saved.first().at(1).toString();
        QVERIFY(QFile::copy(path, folder + "/auto-edging.jpg"));
        const QImage picture(path);
        QVERIFY(!picture.isNull());
        const double aspect = double(picture.height()) / picture.width();
        QVERIFY2(qAbs(aspect / (297.0 / 210.0) - 1.0) < 0.05, qPrintable(QString::number(aspect)));
        // The page, within 5 % as wide as it shows between its far and near edges.
        const double far = QLineF(sheet[0], sheet[1]).length(),
                     near = QLineF(sheet[2], sheet[3]).length();
        QVERIFY2(picture.width() > far * 0.95 && picture.width() < near * 1.05,
                 qPrintable(QString("%1 in %2..%3, aspect %4")
                                .arg(picture.width())
                                .arg(far)
                                .arg(near)
                                .arg(aspect)));
        int orange = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                orange += vtest::isOutline(picture.pixel(x, y)) ? 1 : 0;
        QVERIFY2(orange < 20, qPrintable(QString::number(orange)));
        page->ResetBoard();
        QVERIFY(!page->leftBar->isChecked(IVisualizerLeftbar::AutoEdging));
    }

    // A picture the full disk refuses is said in a box and gives its number back: the next
    // picture takes that number, so the numbering has no gap.
    void refusedPictureLeavesNoGap()
    {
        const QString folder = pagetest::scenarioFolder("visualizer", "full-disk") + '/';
        IConfigureService::instance()->set(&ISettings::photoPath, folder);
        const auto restore = qScopeGuard([] {
            IConfigureService::instance()->set(&ISettings::photoPath,
                                               pagetest::photoFolder() + '/');
        });
        QVERIFY(vtest::openPage());
        IImageTansformThread *pipeline = pagetest::frame()->imageThread();
        QSignalSpy saved(pipeline, &IImageTansformThread::sgVisualizerImage);
        QSignalSpy failed(pipeline, &IImageTansformThread::sgError);
        QVERIFY(pressSpaceWhenReady());
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, testWait(kHangMs));
        const QString first = saved.first().at(1).toString();
        const int next = IConfigureService::instance()->fileCurrentNum();

        QStringList boxes;
        pagetest::answerModal([&boxes](QWidget *box) {
            for (const QLabel *label : box->findChildren<QLabel *>())
                boxes << label->text();
            static_cast<QDialog *>(box)->reject();
        });
        {
            // Half the first picture's size: the next one, of the same scene, can't be written.
            pipelinetest::FileSizeLimit limit(QFileInfo(first).size() / 2);
            QVERIFY(limit.ok);
            QVERIFY(pressSpaceWhenReady());
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, testWait(kHangMs));
        }
        QCOMPARE(failed.first().first().value<IImageTansformThread::ErrorCode>(),
                 IImageTansformThread::NotSaved);
        // Given back by the pipeline before it said so.
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), next);
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), testWait(kHangMs));
        QVERIFY2(boxes.join('\n').contains("The picture could not be saved."),
                 qPrintable(boxes.join('\n')));
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(),
                 next); // the page gave nothing more back

        QVERIFY(pressSpaceWhenReady());
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, testWait(kHangMs));
        const QString third = saved.last().at(1).toString();
        QCOMPARE(QFileInfo(third).fileName(),
                 numberedName(appSettings().fileName, next, appSettings().fileNumLength) + '.'
                     + QFileInfo(first).suffix());
        QCOMPARE(pagetest::filesIn(QFileInfo(first).path()).size(), 2);
    }

    // The camera lost mid-series, then pulled out, twice: the loss ends the series and turns
    // capture off; the unplug disables the page and says so; the camera reopens once it is back.
    void unplugDuringSeries()
    {
        pagetest::setCameras({ { pagetest::kDefaultGroup, "name=Default\nfail=unplug:60\n" } });
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->slButtonClick(true, 2);
        page->popupBar->setCaptureMode(IVisualizerPopupbar::ContinuousCapture);
        pagetest::answerModal([](QWidget *dialog) {
            auto *settings = static_cast<IContinuousCameraSettingFrame *>(dialog);
            settings->countBox()->setText("500");
            settings->intervalBox()->setText("1");
            settings->accept();
        });
        page->button(1)->click();
        QVERIFY(page->imgList->isTimerTakephoto());
        QVERIFY(!page->button(1)->isVisible());
        // The stream is lost after 60 frames, with the series' first picture taken; the loss
        // stops the series, whose end-of-series dialog is answered.
        pagetest::answerModal([](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); },
                              kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(page->imgList->count() >= 1, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->imgList->isTimerTakephoto(), kHangMs);
        QVERIFY(page->button(1)->isVisible());
        // On a loaded machine the series may end on a capture without a fresh frame before
        // the loss is reported; the loss then turns capture off.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isEnable(1), kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!pagetest::modalDialog(), kHangMs);

        // A second removal arrives while the first one still closes the camera.
        QTimer::singleShot(20, [] { pagetest::devices()->raise(false, "ffff", "0001"); });
        pagetest::unplug(pagetest::kDefaultGroup);
        QVERIFY(!ICamera::instance()->isRuning());
        QVERIFY(!page->isEnabled());
        QCOMPARE(pagetest::toast(),
                 QString("No device found, please verify the connection of the device..."));
        QVERIFY(page->button(1)->isVisible());

        // Back: the 3000 ms retry opens it.
        pagetest::plug(pagetest::kDefaultGroup, pagetest::kSlowCamera);
        QTRY_VERIFY_WITH_TIMEOUT(ICamera::instance()->isRuning(), kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kHangMs);
        QVERIFY(pagetest::waitForFrames(2));
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnable(1), kHangMs);
    }

    // An unplug while the continuous-settings dialog is open accept()s it: nothing starts.
    void unplugInSettingsDialog()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->slButtonClick(true, 2);
        page->popupBar->setCaptureMode(IVisualizerPopupbar::ContinuousCapture);
        pagetest::answerModal([](QWidget *) { pagetest::unplug(pagetest::kDefaultGroup); });
        page->button(1)->click();
        QVERIFY(!page->imgList->isTimerTakephoto());
        QVERIFY(page->button(1)->isVisible());
        QVERIFY(!page->button(7)->isVisible());
        QVERIFY(!page->isEnabled());
        page->popupBar->setCaptureMode(IVisualizerPopupbar::Default);
    }
};

PAGETEST_MAIN(TestVisualizerE2E)

#include "tst_visualizere2e.moc"
