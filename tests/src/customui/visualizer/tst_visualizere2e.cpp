// The Visualizer page end to end: Space takes a photo, a stroke followed into the comparison
// pane, auto edging; a picture the disk refuses, whose number the next one takes; and the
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
