// The Visualizer page end to end: camera pictures on the board, a stroke drawn with the
// mouse, Space, the saved JPEG with the stroke where it was drawn, the strip, the hand-over
// to the Document page.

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

// Each data row opens the page in one camera situation, turns the board, draws a horizontal green
// line through the middle of the view and takes a picture with Space. The JPEG is then probed
// where the line was seen: vtest::pictureAt maps view points to picture pixels from the row's
// frame size and rotation, so a wrong scale, turn or offset shows as missing green. The camera and
// the board service are single instances that outlive a row, so the board and its tool are put
// back before the page is left.
class TestVisualizerE2EStroke : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        // The recorded size is global state and a row may change it; without this a row after
        // "720p title" could start from 1280x720.
        appState().camera.resolution.size = QSize(1920, 1080);
        pagetest::clearToast();
    }
    void cleanup() { vtest::leavePage(); }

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
        // Has to come before openPage(). This camera has no 1920x1080, although init() recorded
        // that size, so the page must settle on 1600x1200.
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
            // The failure is reported by hand. isRuning() is checked without a wait, so the retry
            // has to happen within this emit.
            emit camera->sgResult(IResult { 2 });
            QVERIFY(camera->isRuning());
            QVERIFY(pagetest::toast().isEmpty());
        } else if (setup == "720p") {
            CameraResolution hd;
            hd.size = hd.realSize = QSize(1280, 720);
            QVERIFY(pagetest::frame()->title()->setResolution(hd));
        }
        // The stroke must not be drawn earlier: pictureAt() below relies on the board already
        // showing a frame of this size.
        QTRY_COMPARE_WITH_TIMEOUT(board->videoImageSize(), QSizeF(size), testWait(kHangMs));
        if (setup == "zoom") {
            QApplication::setActiveWindow(pagetest::frame());
            pagetest::frame()->setFocus();
            // Each key press multiplies the scale by 1.1, so three give 1.1 * 1.1 * 1.1 = 1.331;
            // the check allows for floating-point error.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(pagetest::frame(), Qt::Key_Plus, Qt::NoModifier);
            QVERIFY(qAbs(board->scaleValue() - 1.331) < 1e-9);
        }
        // Frozen: the frames stop; the picture taken is the one last shown.
        std::int64_t frozen = -1;
        if (setup == "freeze") {
            QSignalSpy shown(camera, &ICamera::sgPreviewImage);
            // One frame must have been seen before the freeze, otherwise shown.last() below could
            // be called on an empty list.
            QVERIFY(shown.wait(kHangMs));
            page->leftBar->button(IVisualizerLeftbar::Freeze)->click();
            // Bounded: a freeze that lets frames through fails below instead of hanging here.
            for (int i = 0; i < 20 && shown.wait(500); ++i) { }
            // Frames already under way may still arrive after the click, so the reference is the
            // last one seen once 500 ms passed without another.
            frozen = vtest::frameNumber(shown.last().first().value<QImage>());
            QVERIFY(frozen > 0);
        }
        // The board turns in quarter steps: 270 takes three calls, 0 takes none.
        for (int r = 0; r < rotation; r += 90)
            board->rotatex(90);
        QCOMPARE(board->rotateValue(), rotation);

        // A green pen 10 pixels wide, as the annotation bar's Pencil sets it.
        IBoardService::instance()->switchPencil(QColor(0, 200, 0), 10, 100,
                                                ZK_IBOARD_ENUM::SCENE_NONE);
        const QPoint centre = board->viewport()->rect().center();
        // The line is 300 view pixels long. The probes below stop at 120 from the centre, 30 short
        // of either end, so the exact ends don't matter.
        const QPoint from = centre - QPoint(150, 0), to = centre + QPoint(150, 0);
        vtest::drag(board, from, to);

        // Created before the key press so that the signal can't be missed.
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        QApplication::setActiveWindow(pagetest::frame());
        // The key counts as the page's shortcut only in an active window, and activation is
        // asynchronous.
        QVERIFY(QTest::qWaitForWindowActive(pagetest::frame()));
        QTest::keyClick(pagetest::frame(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), kHangMs);
        const QString path = saved.first().at(1).toString();
        QVERIFY2(path.startsWith(pagetest::photoFolder() + '/'), qPrintable(path));
        QVERIFY(vtest::isCompleteJpeg(path));
        const QImage picture(path);
        const bool turned = rotation == 90 || rotation == 270;
        // A quarter turn swaps the sides: 1600x1200 at 90 is saved as 1200x1600, and 1920x1080 at
        // 270 as 1080x1920.
        QCOMPARE(picture.size(), turned ? size.transposed() : size);
        // Seven probes, from -120 to 120 in steps of 40. One alone could hit by chance; a row of
        // them also catches a wrong scale or turn.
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
            // The number is read from the saved pixels, which proves that the file holds the
            // frozen frame and not a newer one.
            QCOMPARE(vtest::frameNumber(picture), frozen);
            page->leftBar->button(IVisualizerLeftbar::Freeze)->click();
            QVERIFY(pagetest::waitForFrames(2));
        }
        if (!keep.isEmpty()) {
            // The tag becomes part of the folder name, so "zoom x3" gives "stroke-zoom-x3".
            // QFile::copy does not overwrite, so the target must not exist yet.
            const QString out = pagetest::scenarioFolder(
                "visualizer", "stroke-" + QString(QTest::currentDataTag()).replace(' ', '-'));
            QVERIFY(QFile::copy(path, out + '/' + keep));
        }
        // The thumbnail in the strip; leaving hands it to the Document page.
        QTRY_COMPARE_WITH_TIMEOUT(page->imgList->count(), 1, kHangMs);
        QCOMPARE(page->imgList->getAllPath(false, true), QStringList { path });
        // Rotation, zoom, stroke and pen go back before the page is left, so the next row starts
        // on an empty, unturned board.
        board->resetRotatex();
        board->resetScalex();
        IBoardService::instance()->clearCurrentSlidePathItems();
        IBoardService::instance()->switchSelect(ZK_IBOARD_ENUM::SCENE_NONE);
        vtest::leavePage();
        QCOMPARE(page->imgList->count(), 0);
        QVERIFY(!camera->isRuning());
        IImgList *list = pagetest::frame()->document()->imgList();
        // The lambda runs afresh on each poll, because the entry may reach the other list only
        // after leavePage() has returned.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QStringList &entry : list->getAllPath(false))
                    if (entry.contains(path))
                        return true;
                return false;
            }(),
            kHangMs);
    }
};

PAGETEST_MAIN(TestVisualizerE2EStroke)

#include "tst_visualizere2e_stroke.moc"
