// Doccamera page: camera life cycle, area modes, rotation, colour and the options pop-up.
#include "../../testtime.h"
#include "app/iappstate.h"
#include "doccameratest.h"
#include "service/iconfigureservice.h"

#include "board/iboard.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/components/iviewimglist.h"
#include "customui/doccamera/idoccameraleftbar.h"
#include "customui/document/idocument.h"

#include <QComboBox>
#include <QImageReader>

using namespace doccameratest;

using Cameras = QMap<QString, QString>;

namespace {

// Takes an RGB pixel to one brightness from 0 (black) to 255 (white), so the page test can tell
// ink and desk from paper with a single threshold.
int luminance(QRgb c)
{
    return qGray(c);
}

// The limits are strict, so the colour accepted is red 198 to 255, green 93 to 171 and blue 0 to
// 64. The slack absorbs blending at the edges of a drawn line.
bool isOrange(QRgb c)
{
    return qAbs(qRed(c) - 237) < 40 && qAbs(qGreen(c) - 132) < 40 && qAbs(qBlue(c) - 15) < 50;
}

// Share of points along the page's true edges with an orange pixel within reach px.
double outlineCover(const QImage &frame, const QVector<QPointF> &corners, int reach = 3)
{
    // Index pairs that walk round the page. Corners 1 and 2 lie opposite each other, so joining
    // the corners in plain order 0, 1, 2, 3 would cut across the page.
    const int edges[4][2] = { { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 } };
    int hit = 0, total = 0;
    for (const auto &e : edges) {
        // Steps 1 to 19 of 20 leave out the corners themselves. That makes 19 points an edge and
        // 76 in total, so a cover above 0.95 needs at least 73 hits and one below 0.05 allows at
        // most 3.
        for (int i = 1; i < 20; ++i) {
            const QPointF p = corners[e[0]] + (corners[e[1]] - corners[e[0]]) * (i / 20.0);
            bool found = false;
            // Searches a square of 2 * reach + 1 pixels a side, 7 by 7 by default, and stops at
            // the first orange one. There is no bounds check, so the edges must lie at least reach
            // pixels inside the frame.
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx)
                    found = isOrange(frame.pixel(qRound(p.x()) + dx, qRound(p.y()) + dy));
            hit += found;
            ++total;
        }
    }
    return double(hit) / total;
}

// Largest deviation (px) of points from their least-squares line v = a + b * u.
double lineResidual(const QVector<QPointF> &points)
{
    double su = 0, sv = 0, suu = 0, suv = 0;
    for (const QPointF &p : points) {
        su += p.x();
        sv += p.y();
        suu += p.x() * p.x();
        suv += p.x() * p.y();
    }
    const double n = points.size();
    // Slope from the normal equations. The divisor is zero when all u are equal or there are fewer
    // than two points, so callers check the point count first. Example: (0,0), (1,0), (2,3) give b
    // = 1.5, a = -0.5 and a result of 1.
    const double b = (n * suv - su * sv) / (n * suu - su * su);
    const double a = (sv - b * su) / n;
    double worst = 0;
    for (const QPointF &p : points)
        worst = qMax(worst, qAbs(p.y() - (a + b * p.x())));
    // The distance is measured along v, not at right angles to the line. A nearly vertical line
    // therefore has to be passed with its axes swapped.
    return worst;
}

// Samples every third pixel of every third row and fails on the first one whose neighbouring
// channels differ by more than 2, which leaves room for JPEG rounding. A null image has nothing to
// sample and counts as grey.
bool isGrey(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 3) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += 3)
            if (qAbs(qRed(line[x]) - qGreen(line[x])) > 2
                || qAbs(qGreen(line[x]) - qBlue(line[x])) > 2)
                return false;
    }
    return true;
}

// Gives a null image if the file can't be read. The reader applies no orientation tag by default,
// so sizes compared in the tests are those of the stored pixels.
QImage decoded(const QString &path)
{
    QImageReader reader(path);
    return reader.read();
}

} // namespace

// Drives the real page through its buttons, addressed by id, and judges the result by the preview
// frames, the shared state and the saved files. The tests share one page and run in the order
// declared, so state left by one reaches the next: the colour test needs a pop-up that was never
// opened, and tests that change the photo folder, rotation or colour put them back at their end.
class TestDoccamera : public QObject
{
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip all the test functions, as none can work without an open
    // page.
    void initTestCase() { QVERIFY(openOn(cameraKeys())); }

    // No usable camera: disabled, a toast on every try (3 s), back within 3 s of a camera.
    void noCamera_data()
    {
        // The alias keeps the comma of the map type out of QFETCH, which would read it as an
        // argument separator.
        QTest::addColumn<Cameras>("cameras");
        QTest::newRow("none") << Cameras();
        QTest::newRow("scanner only") << Cameras { { "a", cameraKeys("type=3\n") } };
    }
    void noCamera()
    {
        QFETCH(Cameras, cameras);
        const QString noDevice = "No device found, please verify the connection of the device...";
        // Leaves the page before the cameras change, so that it is entered afresh with the new
        // set. Clearing the toast ties the message checked next to this entry.
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        pagetest::setCameras(cameras);
        pagetest::clearToast();
        pagetest::switchPage(IBaseFrame::DOCCAMERA);
        QVERIFY(!page()->isEnabled());
        QCOMPARE(pagetest::toast(), noDevice);
        QVERIFY(!ICamera::instance()->isRuning());
        // Emptied again so that the same text can only come from a repeated try, not from the
        // first one.
        pagetest::clearToast();
        QTRY_COMPARE_WITH_TIMEOUT(pagetest::toast(), noDevice, kHangMs);
        QVERIFY(!page()->isEnabled());
        // The camera turns up while the page is open, and the page has to enable itself without
        // being switched to again.
        pagetest::setCameras({ { "a", cameraKeys() } });
        QTRY_VERIFY_WITH_TIMEOUT(page()->isEnabled(), kHangMs);
        QVERIFY(ICamera::instance()->isRuning());
        QVERIFY(pagetest::waitForFrames(2, kHangMs));
    }

    // The page opens its camera at the largest mode, 1920x1080 included, and its title box
    // offers every size of the camera with the one that streams; its captures come out at
    // that size: none is squashed to a size the camera doesn't run.
    void openingSize_data()
    {
        QTest::addColumn<QString>("modes");
        QTest::addColumn<QSize>("runs"); // the camera's frames, the record, the saved picture
        QTest::addColumn<QString>("shown"); // the title's box; empty while hidden
        // 1600x1200 is the taller mode but has fewer pixels, 1,920,000 against 2,073,600, so
        // choosing by height or preferring 4:3 would fail this row.
        QTest::newRow("16:9 largest, 4:3 beside")
            << "MJPG 1920x1080@30, MJPG 1600x1200@30, MJPG 640x480@30" << QSize(1920, 1080)
            << "1920x1080";
        QTest::newRow("4:3 largest")
            << "MJPG 1600x1200@30, MJPG 1280x720@30" << QSize(1600, 1200) << "1600x1200";
        QTest::newRow("no 4:3") << "MJPG 1920x1080@30, MJPG 1280x720@30" << QSize(1920, 1080)
                                << "1920x1080";
    }
    void openingSize()
    {
        QFETCH(QString, modes);
        QFETCH(QSize, runs);
        QFETCH(QString, shown);
        QVERIFY(openOn(QStringLiteral("name=Doc\nmodes=\"%1\"\n").arg(modes)));
        QCOMPARE(pagetest::waitForFrameSize(runs), runs);
        QComboBox *box = pagetest::frame()->title()->resolutionCombo();
        // A hidden box is compared as empty text, so one column covers both its visibility and its
        // content.
        QCOMPARE(box->isHidden() ? QString() : box->currentText(), shown);
        QCOMPARE(appState().camera.resolution.size, runs);
        const Shot shot = capture();
        QVERIFY2(!shot.path.isEmpty(), qPrintable(QString::number(shot.error)));
        // Reads the size from the file itself, which catches a picture scaled on saving even when
        // the stream and the record agree.
        QCOMPARE(QImageReader(shot.path).size(), runs);
    }

    void focusOrCalibration_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("calibration");
        QTest::newRow("type 5") << 5 << true;
        QTest::newRow("type 0") << 0 << false;
    }
    void focusOrCalibration()
    {
        QFETCH(int, type);
        QFETCH(bool, calibration);
        QVERIFY(openOn(cameraKeys(QString("type=%1\n").arg(type))));
        // Exactly one of the two buttons may be on show: 9 for type 5, 8 for type 0.
        QCOMPARE(page()->leftbar->button(9)->isHidden(), !calibration);
        QCOMPARE(page()->leftbar->button(8)->isHidden(), calibration);
    }

    // The first capture of the run: the pop-up was never opened, so colour, all options off.
    void originalIsWholeColourFrame()
    {
        QVERIFY(openOn(cameraKeys()));
        // Holds only while no earlier test has opened the pop-up, so a test that does must stay
        // below this one.
        QVERIFY(!page()->popupbar);
        page()->leftbar->button(1)->click();
        const Shot shot = capture();
        QVERIFY2(!shot.path.isEmpty(), qPrintable(QString::number(shot.error)));
        const QImage picture = decoded(shot.path);
        QCOMPARE(picture.size(), QSize(1920, 1080));
        QVERIFY(!isGrey(picture));
    }

    // The preview outlines the page in orange within 3 px of its true edges, the file is the
    // corrected page; "Original image" draws no outline.
    void autoEdging()
    {
        const QString folder = pagetest::scenarioFolder("doccamera", "edge");
        IConfigureService::instance()->set(&ISettings::photoPath, folder + '/');
        // A page of known shape: A4 turned by 4 degrees, a soft shadow, noise, JPEG.
        const QPolygonF quad = placed(960, 470, 640 / 1.414, 640, 4);
        // The scene has to be in the folder before the camera is opened on it.
        QVERIFY(showScene(folder + "/camera", deskScene(a4Page(), quad, 7)));
        QVERIFY(openOn(cameraKeys("scene=folder\nfolder=" + folder + "/camera\n")));
        const QVector<QPointF> truth = { quad[0], quad[1], quad[2], quad[3] };
        page()->leftbar->button(2)->click();
        // Waiting for the border before attaching the spy means the frame examined was sent after
        // the page had been found.
        QVERIFY(waitForBorder());
        QSignalSpy frames(ICamera::instance(), &ICamera::sgPreviewImage);
        QVERIFY(frames.wait(kHangMs));
        const QImage preview = frames.last().first().value<QImage>();
        preview.save(folder + "/preview.png", "PNG", 80);
        QVERIFY2(outlineCover(preview, truth) > 0.95,
                 qPrintable(QString::number(outlineCover(preview, truth))));
        pagetest::savePng(pagetest::frame()->grab().toImage(),
                          pagetest::galleryFolder() + "/doccamera-outline.png");

        const Shot shot = capture();
        QVERIFY2(!shot.path.isEmpty(), qPrintable(QString::number(shot.error)));
        QVERIFY(shot.path.startsWith(folder));
        const QImage file = decoded(shot.path);
        const double aspect = double(file.width()) / file.height();
        // Allows 2 % either way, so width over height may run from about 0.693 to 0.721.
        QVERIFY2(qAbs(aspect / (1 / 1.414) - 1) < 0.02, qPrintable(QString::number(aspect)));
        // Desk at most in a 2 % border: the ring just inside it is paper all round.
        const QRect inner = file.rect().adjusted(file.width() / 50, file.height() / 50,
                                                 -file.width() / 50, -file.height() / 50);
        int dark = 0, ring = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x) {
                // Skips the inside and leaves a ring two pixels thick. For a file of 452 by 640,
                // inner is 434 by 616 and the ring has 4184 pixels.
                if (y > inner.top() + 1 && y < inner.bottom() - 1 && x > inner.left() + 1
                    && x < inner.right() - 1)
                    continue;
                ++ring;
                dark += luminance(file.pixel(x, y)) < 120;
            }
        // Under 0.5 % may be dark: 20 pixels of a ring of 4184 pass, 21 don't.
        QVERIFY2(dark * 200 < ring,
                 qPrintable(QString("%1 of %2 ring pixels dark").arg(dark).arg(ring)));
        // Printed lines stay straight: the title bar's top edge and the text's left margin.
        const double sx = file.width() / 700.0, sy = file.height() / 990.0;
        QVector<QPointF> top, margin;
        for (int x = int(120 * sx); x < int(460 * sx); x += 2) {
            // Going down the column, the first dark pixel is the bar's top edge.
            for (int y = int(40 * sy); y < int(90 * sy); ++y)
                if (luminance(file.pixel(x, y)) < 128) {
                    top << QPointF(x, y);
                    break;
                }
        }
        // 30 text rows, from 140 to 836. Columns form the outer loop, so the first hit is the
        // leftmost ink of the row; 3 extra pixels above and below allow for a small shift.
        for (int row = 140; row < 860; row += 24) {
            bool found = false;
            for (int x = int(40 * sx); x < int(200 * sx) && !found; ++x)
                for (int y = int(row * sy) - 3; y <= int((row + 9) * sy) + 3 && !found; ++y)
                    if (luminance(file.pixel(x, y)) < 128) {
                        // Stored as (y, x), because the margin is nearly vertical and lineResidual
                        // measures along the second coordinate.
                        margin << QPointF(y, x);
                        found = true;
                    }
        }
        // At least 81 edge points and 26 of the 30 rows must be found, so that the fits below
        // don't pass on a handful of points.
        QVERIFY2(top.size() > 80 && margin.size() > 25,
                 qPrintable(QString("%1 %2").arg(top.size()).arg(margin.size())));
        QVERIFY2(lineResidual(top) <= 3, qPrintable(QString::number(lineResidual(top))));
        QVERIFY2(lineResidual(margin) <= 3, qPrintable(QString::number(lineResidual(margin))));

        page()->leftbar->button(1)->click();
        // Lets frames already under way with the old outline go by before a new one is taken.
        QVERIFY(pagetest::waitForFrames(3, kHangMs));
        QVERIFY(frames.wait(kHangMs));
        QVERIFY(outlineCover(frames.last().first().value<QImage>(), truth) < 0.05);
        IConfigureService::instance()->set(&ISettings::photoPath, pagetest::photoFolder() + '/');
    }

    // Manual mode: the dragged area, scaled to frame pixels; no area is NoImage, number back.
    void manualArea()
    {
        QVERIFY(openOn(cameraKeys()));
        page()->leftbar->button(3)->click();
        QWidget *view = page()->board->viewport();
        const QPoint from(700, 300), to(1100, 650);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        // Qt 5's QTest::mouseMove only moves the cursor: the drag's moves are sent.
        for (int i = 1; i <= 10; ++i) {
            // Ten equal steps of (40, 35): the first lands on (740, 335), the last exactly on the
            // release point.
            const QPoint p = from + (to - from) * i / 10;
            // A move is caused by no button, so the held left button goes only into the second
            // argument, the buttons state.
            QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        const QRectF area = page()->board->doccameraArea().boundingRect();
        QVERIFY2(qAbs(area.width() - 400) <= 2 && qAbs(area.height() - 350) <= 2,
                 qPrintable(QString("%1x%2").arg(area.width()).arg(area.height())));
        pagetest::savePng(pagetest::frame()->grab().toImage(),
                          pagetest::galleryFolder() + "/doccamera-area.png");
        const QSizeF v = page()->board->videoImageSize();
        // The frame keeps its shape inside the board, so v / f is the number of frame pixels to a
        // screen pixel. If 1920x1080 is shown at 1600x900, the factor is 1.2 and an area of 400 by
        // 350 gives a file of 480 by 420.
        const QSizeF f = v.scaled(page()->board->size(), Qt::KeepAspectRatio);
        const Shot shot = capture();
        QVERIFY(!shot.path.isEmpty());
        const QImage file = decoded(shot.path);
        QVERIFY2(qAbs(file.width() - area.width() * v.width() / f.width()) <= 2
                     && qAbs(file.height() - area.height() * v.height() / f.height()) <= 2,
                 qPrintable(QString("%1x%2").arg(file.width()).arg(file.height())));

        page()->ResetBoard();
        QVERIFY(page()->board->doccameraArea().boundingRect().isEmpty());
        // Read before the failing capture, since a capture without a picture must not use up a
        // file number.
        const int number = IConfigureService::instance()->fileCurrentNum();
        pagetest::clearToast();
        const Shot none = capture();
        QCOMPARE(none.error, int(IImageTansformThread::NoImage));
        QCOMPARE(pagetest::toast(), QString("No image is generated after processing..."));
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), number);
        QVERIFY(page()->button(4)->isEnabled());
        // Leaves manual mode, in which later captures without a dragged area would end in NoImage.
        page()->leftbar->button(1)->click();
    }

    void rotateSwapsSides()
    {
        QVERIFY(openOn(cameraKeys()));
        page()->leftbar->button(1)->click();
        page()->leftbar->button(4)->click();
        QCOMPARE(page()->board->rotateVideoValue(), 90);
        const Shot shot = capture();
        QCOMPARE(decoded(shot.path).size(), QSize(1080, 1920));
        // Three more quarter turns go from 90 through 180 and 270 back to 0, so later tests get an
        // upright picture.
        for (int i = 0; i < 3; ++i)
            page()->leftbar->button(4)->click();
        QCOMPARE(page()->board->rotateVideoValue(), 0);
    }

    // Certificate: area buttons off with detection on; the pop-up hides the barcode box, sits
    // over its button, and any click elsewhere closes it; grey captures are grey.
    void certificateModeAndPopup()
    {
        QVERIFY(openOn(cameraKeys()));
        page()->button(2)->click();
        for (int id : { 1, 2, 3 })
            QVERIFY(!page()->leftbar->button(id)->isEnabled());
        QCOMPARE(page()->leftbar->doccameraMode(), 1);
        QVERIFY(waitForBorder());
        QCOMPARE(page()->certificateStep, 0);

        page()->button(5)->click();
        IDoccameraPopupbar *popup = page()->popupbar;
        QVERIFY(popup && popup->isVisible());
        QVERIFY(popup->button(6)->isHidden());
        // The button's rectangle is moved into page coordinates to be compared with the pop-up's
        // geometry.
        const QRect b5(page()->button(5)->mapTo(page(), QPoint(0, 0)), page()->button(5)->size());
        QVERIFY(qAbs(popup->geometry().center().x() - b5.center().x()) <= 2);
        // QRect::bottom() is the last row inside, so the + 1 asks for no gap and no overlap: with
        // the button's top at 900, the pop-up ends at row 899.
        QCOMPARE(popup->geometry().bottom() + 1, b5.top());
        pagetest::savePng(pagetest::frame()->grab().toImage(),
                          pagetest::galleryFolder() + "/doccamera-popup.png");
        // Buttons 1 to 3 are disabled in this mode and click() does nothing on a disabled button,
        // so another one is used.
        page()->leftbar->button(5)->click();
        QVERIFY(!popup->isVisible());
        QVERIFY(!page()->button(5)->isChecked());

        page()->button(1)->click();
        for (int id : { 1, 2, 3 })
            QVERIFY(page()->leftbar->button(id)->isEnabled());
        QCOMPARE(page()->leftbar->doccameraMode(), 0);
        page()->button(5)->click();
        QVERIFY(!popup->button(6)->isHidden());
        popup->button(3)->click();
        QVERIFY(popup->isVisible()); // clicks inside keep it open
        QCOMPARE(popup->colorMode(), 3);
        // The button is a toggle: a second click on it closes the pop-up, as does the click on
        // button 1 below.
        page()->button(5)->click();
        QVERIFY(!popup->isVisible());
        page()->button(5)->click();
        page()->button(1)->click();
        QVERIFY(!popup->isVisible());

        // Taken with the pop-up closed, which shows that the chosen colour outlasts it.
        const Shot shot = capture();
        QVERIFY(isGrey(decoded(shot.path)));
        page()->button(5)->click();
        // Puts the colour back, as the pop-up and its choice live on for the tests that follow.
        popup->button(0)->click();
        page()->button(5)->click();
    }

    // Leaving: all strip pictures go to the Document page; with an insertion request only the
    // last, and "Screen Recording" and "Continuous shooting" are off until a capture.
    void handOver()
    {
        QVERIFY(openOn(cameraKeys()));
        IImgList *list = pagetest::frame()->document()->imgList();
        // Earlier tests may have left pictures in the document, so only the growth of the list is
        // checked.
        const int before = list->count();
        QVERIFY(!capture().path.isEmpty());
        QVERIFY(!capture().path.isEmpty());
        QCOMPARE(page()->viewImglist->count(), 2);
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), before + 2, kHangMs);
        QCOMPARE(page()->viewImglist->count(), 0);

        // Set before the page opens, because the buttons are expected to be off as soon as it is
        // shown.
        appState().takePhoto = { true, 2, false, pagetest::photoFolder() + "/inserted.jpg" };
        QVERIFY(openOn(cameraKeys()));
        QVERIFY(!page()->button(6)->isEnabled() && !page()->button(7)->isEnabled());
        QVERIFY(!capture().path.isEmpty());
        QVERIFY(page()->button(6)->isEnabled() && page()->button(7)->isEnabled());
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        // Two pictures from the first visit and one from this one. There is no waiting here: the
        // inserted picture has to be in the list when the switch returns.
        QCOMPARE(list->count(), before + 3);
        QVERIFY(!appState().takePhoto.enable);
        QCOMPARE(page()->viewImglist->count(), 0);
        QVERIFY(!ICamera::instance()->isRuning());
    }

    // Runs even after failed tests; leaving the page stops the camera before the program ends.
    void cleanupTestCase() { pagetest::switchPage(IBaseFrame::DOCUMENT); }
};

PAGETEST_MAIN(TestDoccamera)

#include "tst_doccamerapage.moc"
