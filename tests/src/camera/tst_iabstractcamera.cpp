// Camera records and the camera base: A3-to-A4, mirror, rotation, enlarged resolutions, the
// page-turn trigger and live document edging on drawn synthetic pages.

#include "../testhome.h"
#include "../testtime.h"
#include "app/iappstate.h"
#include "camera/avfoundation/iavfoundationthread.h"
#include "camera/synthetic/syntheticscene.h"
#include "cameratesthelpers.h"
#include "service/iconfigureservice.h"

#include <QSignalSpy>
#include <QTest>

#include <opencv2/imgproc.hpp>

using namespace CameraTest;

namespace {

// The base class's protected state, for checks.
class ProbeCamera : public IAVFoundationThread
{
public:
    // The accessors take the base class's mutex because the back end reads and writes these fields
    // from other threads too; a bare read here would be a data race.
    bool edge()
    {
        QMutexLocker l(&mutex);
        return autoEdgeFlag;
    }
    bool multi()
    {
        QMutexLocker l(&mutex);
        return multiDocumentFlag;
    }
    bool armed()
    {
        QMutexLocker l(&mutex);
        return autoScannerFlag;
    }
    // Writes the fields directly, past setAutoEdgeFlag and setAutoScannerFlag, which derive some
    // flags from others and from the scanner mode. One lock covers all four, so a detection never
    // sees half of a new state. The count matters in multi-document mode, where it decides whether
    // the next frame detects or redraws.
    void setFlags(bool edgeOn, bool multiOn, bool armedOn, int count)
    {
        QMutexLocker l(&mutex);
        autoEdgeFlag = edgeOn;
        multiDocumentFlag = multiOn;
        autoScannerFlag = armedOn;
        frameCount = count;
    }
    int frames()
    {
        QMutexLocker l(&mutex);
        return frameCount;
    }
    // Puts a list where the back end would keep its last detection, since findDOCBorder returns
    // its result and a redraw frame takes what is stored here.
    void setList(const QList<AutoEdgeData> &list)
    {
        QMutexLocker l(&mutex);
        autoEdgeList = list;
    }
};

// Builds records whose size and realSize are equal, as for a camera without enlarged sizes; a test
// can then tell that a differing realSize came from the code it calls.
QList<CameraResolution> sizes(const QList<QSize> &list, int fps = 15)
{
    QList<CameraResolution> out;
    for (const QSize &s : list)
        out.append({ s, s, fps });
    return out;
}

// A synthetic frame as the back end hands it to the detection: blue-green-red-alpha.
cv::Mat syntheticFrame(const QString &motion, const QSize &size, int frame)
{
    // The frame number is an argument and no clock is read, so a test can ask pageCorners for the
    // true corners of the very frame it drew. The conversion sets alpha to 255, which the pixel
    // comparison in multiDocumentAlternates relies on.
    SyntheticScene scene(QStringLiteral("document"), QString(), SyntheticMotion::parse(motion));
    cv::Mat bgr, bgra;
    scene.render(size, std::uint64_t(frame), SyntheticLook(), bgr);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    return bgra;
}

} // namespace

// QTest::addColumn and QFETCH carry this list through the metatype system, so the type must be
// declared at global scope before the test class uses it.
Q_DECLARE_METATYPE(QList<CameraResolution>)

class TestAbstractCamera : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The temporary home comes first: the next line already reads the settings, and they must
        // not come from the user's own home.
        useTemporaryHome(m_home);
        initAppState(appSettings().langId);
    }

    void recordDefaults()
    {
        const ICameraInfo info;
        QCOMPARE(info.index, -1);
        QVERIFY(info.pid.isEmpty() && info.vid.isEmpty() && info.deviceId.isEmpty()
                && info.name.isEmpty());
        QCOMPARE(info.type, 0);
        QVERIFY(!info.isScanner && !info.hasLaser);
        QCOMPARE(info.resolution.size, QSize(1920, 1080));
        QCOMPARE(info.resolution.realSize, QSize(0, 0));
        QCOMPARE(info.resolution.fps, 30);
        QVERIFY(info.resolutions.isEmpty());
        QVERIFY(info.parameter.exposure.minimum.isNull() && info.parameter.focus.current.isNull());
        // A bare CameraResolution is all zeros, so the 1920x1080 at 30 above is set by ICameraInfo
        // itself, while realSize stays 0x0 until something fills it.
        const CameraResolution r;
        QCOMPARE(r.size, QSize(0, 0));
        QCOMPARE(r.fps, 0);
    }

    // A camera record rides in a QVariant; an IResult crosses a queued connection.
    void recordsTravel()
    {
        ICameraInfo info;
        info.index = 2;
        info.pid = "0001";
        info.vid = "ffff";
        info.tablePid = "0001";
        info.type = 3;
        info.isScanner = true;
        info.hasLaser = true;
        info.deviceId = "0001:ffff";
        info.name = "Synthetic";
        // size and realSize differ on purpose, so a copy that mixed them up would fail the
        // realSize check after the round trip.
        info.resolution = { QSize(3648, 2736), QSize(3264, 2448), 15 };
        info.resolutions = sizes({ { 640, 480 }, { 3648, 2736 } });
        info.parameter.exposure.defaultValue = 2099.58;
        info.parameter.brightness.current = -3;
        const ICameraInfo back = QVariant::fromValue(info).value<ICameraInfo>();
        QCOMPARE(back.index, 2);
        QCOMPARE(back.deviceId, info.deviceId);
        QCOMPARE(back.type, 3);
        QVERIFY(back.isScanner && back.hasLaser);
        QCOMPARE(back.resolution.realSize, QSize(3264, 2448));
        QCOMPARE(back.resolutions.size(), 2);
        QCOMPARE(back.resolutions[1].size, QSize(3648, 2736));
        QCOMPARE(back.parameter.exposure.defaultValue.toDouble(), 2099.58);
        QCOMPARE(back.parameter.brightness.current.toInt(), -3);

        ProbeCamera camera;
        QObject receiver;
        // Starts at a value the signal does not send, so the check right after the emit can tell
        // "not delivered yet" from "delivered".
        int code = -1;
        connect(
            &camera, &IAbstractCamera::sgResult, &receiver,
            [&](const IResult &r) { code = r.code; }, Qt::QueuedConnection);
        emit camera.sgResult(IResult { 1 });
        // A queued connection copies the IResult into an event, even on the same thread, and runs
        // the slot only when the event loop turns. The code is therefore still -1 here and becomes
        // 1 while the next line processes events.
        QCOMPARE(code, -1);
        QTRY_COMPARE_WITH_TIMEOUT(code, 1, kHangMs);
    }

    void a3ConvertA4_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("converted");
        // With the flag on, only 3648x2736 of the sizes tried here is converted; 3264x2448 passes
        // through although it has the same 4:3 shape.
        QTest::newRow("3264x2448 itself") << true << QSize(3264, 2448) << false;
        QTest::newRow("3648x2736") << true << QSize(3648, 2736) << true;
        QTest::newRow("1920x1080") << true << QSize(1920, 1080) << false;
        QTest::newRow("flag off") << false << QSize(3648, 2736) << false;
    }
    void a3ConvertA4()
    {
        QFETCH(bool, on);
        QFETCH(QSize, size);
        QFETCH(bool, converted);
        // Red grows with x and green with y, so a pixel's colour tells which source position it
        // came from. Column 534 of 3648, for example, is painted with red 534 * 255 / 3648 = 37.
        QImage frame(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(frame.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                row[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), 0);
        }
        ProbeCamera camera;
        camera.synDeviceA3A4Info(on);
        const QImage out = camera.a3ConvertA4(frame);
        QCOMPARE(out.size(), size);
        if (!converted) {
            // Compares the two pointers, not the pixels: equal addresses show that the returned
            // image shares the input's data and no copy was made.
            QCOMPARE(out.constBits(), frame.constBits()); // the same picture, untouched
            return;
        }
        // The centre 2579x1934 region from (534, 401), scaled back up.
        const QRgb corner = out.pixel(0, 0),
                   centre = out.pixel(size.width() / 2, size.height() / 2);
        // The output's corner should show source column 534, red 37, and on the next line source
        // row 401, green 401 * 255 / 2736 = 37. The margin of 2 allows for rounding and
        // interpolation in the scaling.
        QVERIFY(std::abs(qRed(corner) - 534 * 255 / 3648) <= 2);
        QVERIFY(std::abs(qGreen(corner) - 401 * 255 / 2736) <= 2);
        QVERIFY(std::abs(qRed(centre) - 127) <= 2);
        // The right edge comes from source column 534 + 2579 = 3113, red 217. An output that was
        // shifted but not scaled would miss this value even if its left corner were right.
        QVERIFY(std::abs(qRed(out.pixel(size.width() - 1, 0)) - (534 + 2579) * 255 / 3648) <= 2);
    }

    void flipAndRotate()
    {
        ProbeCamera camera;
        QList<int> modes;
        // Starting from a new camera, FlipNext steps through 2, 3 and 4 and then wraps to 1. Any
        // other value, as in the call after the loop, sets the mode directly.
        for (int i = 0; i < 4; ++i) {
            camera.flip(FlipNext);
            modes << camera.flipType();
        }
        QCOMPARE(modes, QList<int>({ 2, 3, 4, 1 }));
        camera.flip(FlipHorizontal);
        QCOMPARE(camera.flipType(), FlipHorizontal);

        // The rows are 1 2 and 3 4, so the top-left value names the flip: 3 when the rows swap, 2
        // when the columns swap, 4 when both do.
        cv::Mat m = (cv::Mat_<uchar>(2, 2) << 1, 2, 3, 4);
        QCOMPARE(int(camera.flipMat(m, FlipVertical).at<uchar>(0, 0)), 3);
        QCOMPARE(int(camera.flipMat(m, FlipHorizontal).at<uchar>(0, 0)), 2);
        QCOMPARE(int(camera.flipMat(m, FlipBoth).at<uchar>(0, 0)), 4);
        // Without a flip the result shares the input's pixels, so drawing into the one changes the
        // other.
        QCOMPARE(camera.flipMat(m, FlipNone).data, m.data);

        // Angles add up: 350 and 10 make a full turn, which counts as 0. A negative sum keeps its
        // sign, so -10 is not turned into 350.
        camera.rotate(350);
        camera.rotate(10);
        QCOMPARE(camera.rotateAngle(), 0.0);
        camera.rotate(-10);
        QCOMPARE(camera.rotateAngle(), -10.0);
    }

    void virtualResolution_data()
    {
        QTest::addColumn<bool>("virtualSizes");
        QTest::addColumn<QList<CameraResolution>>("list");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QList<QSize>>("expected");
        // The last entry is the one that matters: with virtual sizes on, 3264x2448 is offered as
        // 3648x2736, while 1920x1080 stays as it is in every row.
        const QList<CameraResolution> a3 = sizes({ { 1920, 1080 }, { 3264, 2448 } });
        QTest::newRow("device sizes only")
            << false << a3 << "0001" << 1500 << QList<QSize> { { 1920, 1080 }, { 3264, 2448 } };
        // The capacity table is keyed by both ids, and an unknown pair only loses the extra sizes:
        // the last entry is still enlarged, just as with no ids at all.
        QTest::newRow("unknown key")
            << true << a3 << "0002" << 1500 << QList<QSize> { { 1920, 1080 }, { 3648, 2736 } };
        QTest::newRow("no ids") << true << a3 << "" << 1500
                                << QList<QSize> { { 1920, 1080 }, { 3648, 2736 } };
        QTest::newRow("capacity 1500")
            << true << a3 << "0001" << 1500
            << QList<QSize> {
                   { 1920, 1080 }, { 3648, 2736 }, { 3678, 2736 }, { 4320, 3420 }, { 4608, 3456 }
               };
        // A known key whose capacity is too small adds nothing beyond the enlarged last entry, the
        // same result as an unknown key.
        QTest::newRow("capacity below base")
            << true << a3 << "0001" << 800 << QList<QSize> { { 1920, 1080 }, { 3648, 2736 } };
        // With no last entry to enlarge the result stays empty, even though the key is known and
        // its capacity would allow more sizes.
        QTest::newRow("empty") << true << QList<CameraResolution>() << "0001" << 1500
                               << QList<QSize>();
    }
    void virtualResolution()
    {
        QFETCH(bool, virtualSizes);
        QFETCH(QList<CameraResolution>, list);
        QFETCH(QString, pid);
        QFETCH(int, capacity);
        QFETCH(QList<QSize>, expected);
        ProbeCamera camera;
        camera.setVirtualSizes(virtualSizes);
        // The key is vendor id, then product id, joined by "&", while the call below passes the
        // product id first. Swapping either order would make the "capacity 1500" row behave like
        // an unknown key.
        camera.setCapacities({ { QStringLiteral("ffff&0001"), capacity } });
        const QList<CameraResolution> out = camera.getVirtualResolution(
            list, pid, pid.isEmpty() ? QString() : QStringLiteral("ffff"));
        QList<QSize> got;
        for (const CameraResolution &r : out)
            got << r.size;
        QCOMPARE(got, expected);
        for (const CameraResolution &r : out) {
            // The size offered is larger than what the device delivers, so realSize keeps the
            // 3264x2448 to request from it. The sizes above 4000 wide refer to the enlarged
            // 3648x2736 entry instead.
            if (r.size == QSize(3648, 2736) && virtualSizes)
                QCOMPARE(r.realSize, QSize(3264, 2448));
            if (r.size.width() > 4000)
                QCOMPARE(r.realSize, QSize(3648, 2736)); // the last entry's size
        }
    }

    void virtualResolutionByModel()
    {
        ProbeCamera camera;
        camera.setVirtualSizes(true);
        // This overload goes by the model name instead of the two ids, and no capacity table is
        // set up for it. A name without such a marking, as "Cam1" below, adds no entry.
        const QList<CameraResolution> out
            = camera.getVirtualResolution(sizes({ { 3264, 2448 } }), QStringLiteral("15M.X"));
        QCOMPARE(out.size(), 2); // cap 1650: 4320x3240 only
        QCOMPARE(out[1].size, QSize(4320, 3240));
        QCOMPARE(
            camera.getVirtualResolution(sizes({ { 3264, 2448 } }), QStringLiteral("Cam1")).size(),
            1);
    }

    // Angles fed to the trigger: the index at which it fires (-1 never).
    void trigger_data()
    {
        QTest::addColumn<int>("sensitivity");
        QTest::addColumn<QList<float>>("angles");
        QTest::addColumn<int>("fires");
        auto same = [](int n, float v) { return QVector<float>(n, v).toList(); };
        // n angles swinging between a and b, then rest angles at c.
        auto swing = [&](int n, float a, float b, int rest, float c) {
            // Even positions give a and odd ones b, so any two neighbours in the swing differ by
            // the full range; the rest angles follow directly after it.
            QList<float> out;
            for (int i = 0; i < n; ++i)
                out << (i % 2 ? b : a);
            return out + same(rest, c);
        };
        QTest::newRow("still window never arms") << 9 << same(60, 10.0f) << -1;
        // The swing fills indexes 0 to 29. The first 30 angles all at rest are 30 to 59, so the
        // trigger fires at index 59. Rest alone, as in the row above, never fires: a movement must
        // come first.
        QTest::newRow("moved then still fires once")
            << 9 << swing(30, 10.0f, 13.0f, 40, 10.0f) << 59;
        // The angles span 11.5 - 10 = 1.5, which still counts as still; a movement has to exceed
        // it.
        QTest::newRow("range exactly 1.5") << 9 << swing(30, 10.0f, 11.5f, 40, 10.0f) << -1;
        // A higher sensitivity setting lengthens the window to 40 angles: the swing ends at index
        // 39, and the rest from 40 to 79 completes the window at 79.
        QTest::newRow("sensitivity 20: window 40")
            << 20 << swing(40, 10.0f, 13.0f, 50, 10.0f) << 79;
        // An upright page's box angle jitters across the 0/90 seam: still, not moved.
        QTest::newRow("still across the seam never arms")
            << 9 << swing(30, 0.3f, 89.8f, 40, 0.3f) << -1;
        // Box angles repeat every 90 degrees, so 88.0 lies at -2.0 and is 2.4 away from 0.4, over
        // the limit. In the row above 89.8 lies at -0.2, only 0.5 away from 0.3, although the
        // plain difference is 89.5.
        QTest::newRow("moved across the seam fires") << 9 << swing(30, 0.4f, 88.0f, 40, 0.2f) << 59;
    }
    void trigger()
    {
        QFETCH(int, sensitivity);
        QFETCH(QList<float>, angles);
        QFETCH(int, fires);
        // The configuration is a single shared instance that keeps its values from row to row, so
        // every row sets both before it builds and arms its camera.
        IConfigureService::instance()->setScannerSensitivity(sensitivity);
        IConfigureService::instance()->setScannerMode(SCANNER_MODE_BOOK);
        ProbeCamera camera;
        QSignalSpy spy(&camera, &IAbstractCamera::sgAutoScanner);
        camera.setAutoScannerFlag(true);
        // Arming also switches edging on, because the trigger lives on the angles that the
        // detection finds.
        QVERIFY(camera.armed() && camera.edge());
        int firedAt = -1;
        for (int i = 0; i < angles.size(); ++i) {
            if (camera.armed()) // as the detection feeds it
                camera.doAutoScanner(angles[i]);
            // Only the first index is kept. The rows that fire go on with ten more rest angles, so
            // a second signal would show up in the count checked after the loop.
            if (spy.count() == 1 && firedAt < 0)
                firedAt = i;
        }
        QCOMPARE(firedAt, fires);
        QCOMPARE(spy.count(), fires < 0 ? 0 : 1); // once per arming
        // Firing disarms the camera and also stops edging and multi-document mode; another page
        // turn needs setAutoScannerFlag(true) again.
        if (fires >= 0)
            QVERIFY(!camera.armed() && !camera.edge() && !camera.multi());
    }

    void scanModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("edge");
        QTest::addColumn<bool>("multi");
        // Disarming does not always end edging: mode 4 keeps it on, while mode 5 in the last row
        // drops it.
        QTest::newRow("document disarmed keeps edging") << 4 << false << false << true << false;
        // In mode 7 the merge setting decides how many documents are sought: unmerged turns
        // multi-document detection on, merged leaves it off.
        QTest::newRow("certificate unmerged") << 7 << false << true << true << true;
        QTest::newRow("certificate merged") << 7 << true << true << true << false;
        QTest::newRow("book disarmed") << 5 << false << false << false << false;
    }
    void scanModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, merge);
        QFETCH(bool, on);
        QFETCH(bool, edge);
        QFETCH(bool, multi);
        // Mode and merge must be set before setAutoScannerFlag, whose resulting edge and multi
        // flags depend on them.
        IConfigureService::instance()->setScannerMode(IScannerMode(mode));
        IConfigureService::instance()->setScannerCertificatesMerge(merge);
        ProbeCamera camera;
        camera.setAutoScannerFlag(on);
        QCOMPARE(camera.edge(), edge);
        QCOMPARE(camera.multi(), multi);
        QCOMPARE(camera.armed(), on);
    }

    // While the trigger is armed it needs the detection, so a request to switch edging off is
    // accepted but leaves it on. The multi flag is still taken over, and the frame count goes back
    // from 5 to 0.
    void autoEdgeFlagWhileArmed()
    {
        ProbeCamera camera;
        camera.setFlags(true, false, true, 5);
        QVERIFY(camera.setAutoEdgeFlag(false, true));
        QVERIFY(camera.edge());
        QVERIFY(camera.multi());
        QCOMPARE(camera.frames(), 0);
    }

    // Detection on drawn pages: each detector's record in corner order 0, 1, 3, 2.
    void detection_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("motion");
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("armed");
        QTest::newRow("640x480 quad") << QSize(640, 480) << "still" << 0 << false;
        QTest::newRow("1280x720 quad drift") << QSize(1280, 720) << "drift" << 200 << false;
        // The same picture as in the first row, but armed: the flag alone switches from the quad
        // finder to the border finder.
        QTest::newRow("640x480 border box") << QSize(640, 480) << "still" << 0 << true;
        QTest::newRow("1024x768 border box turned")
            << QSize(1024, 768) << "turn:10:10" << 5 << true;
    }
    void detection()
    {
        QFETCH(QSize, size);
        QFETCH(QString, motion);
        QFETCH(int, frame);
        QFETCH(bool, armed);
        const cv::Mat mat = syntheticFrame(motion, size, frame);
        // A deep copy is needed because findDOCBorder draws into the pixels of mat. Constness of a
        // cv::Mat does not protect them, and a plain copy would share them and hide the drawing.
        const cv::Mat before = mat.clone();
        const QVector<QPointF> truth = SyntheticScene::pageCorners(
            QStringLiteral("document"), SyntheticMotion::parse(motion), size, std::uint64_t(frame));
        // Tolerances scale with the frame: 1.5 % of the diagonal is 12 pixels at 640x480, whose
        // diagonal is 800.
        const double diagonal = std::hypot(size.width(), size.height());
        ProbeCamera camera;
        camera.setFlags(true, false, armed, 0);
        const QList<AutoEdgeData> found = camera.findDOCBorder(mat);
        QCOMPARE(found.size(), 1);
        if (!armed) {
            // The quad finder reports no turn, so its angle is 0; only the border box carries an
            // angle the trigger can use.
            QCOMPARE(found[0].angle, 0.0);
            QVERIFY2(sameQuad(found[0].points, truth, 0.015 * diagonal), "quad corners off");
        } else {
            // The border box holds the page: every page corner inside it (with tolerance),
            // and it is the page's box, not much larger.
            const QPointF *p = found[0].points.constData();
            // Records hold the corners row by row: top left, top right, bottom left, bottom right.
            // Taking 0, 1, 3, 2 walks around the outline; 0, 1, 2, 3 would give a crossed polygon
            // with wrong area and containment.
            QPolygonF box({ p[0], p[1], p[3], p[2] });
            QPolygonF page({ truth[0], truth[1], truth[3], truth[2] });
            // The shoelace formula: the cross products of neighbouring corners add up to twice the
            // area, with a sign that depends on the direction of the walk, hence the absolute
            // value.
            auto area = [](const QPolygonF &q) {
                double a = 0;
                for (int i = 0; i < 4; ++i)
                    a += q[i].x() * q[(i + 1) % 4].y() - q[(i + 1) % 4].x() * q[i].y();
                return std::abs(a) / 2;
            };
            for (const QPointF &c : truth) {
                double nearest = 1e9;
                for (int i = 0; i < 4; ++i) {
                    // Finds the distance from the page corner to this side by projecting the
                    // corner onto it. Limiting t to 0..1 keeps the foot point on the side itself:
                    // for a side from (0, 0) to (10, 0) and the point (12, 3), t is cut from 1.2
                    // to 1, and the distance is measured to (10, 0), about 3.6.
                    const QLineF edge(box[i], box[(i + 1) % 4]);
                    const QPointF d = edge.p2() - edge.p1();
                    const double t = qBound(
                        0.0, QPointF::dotProduct(c - edge.p1(), d) / QPointF::dotProduct(d, d),
                        1.0);
                    nearest = std::min(nearest, QLineF(c, edge.p1() + d * t).length());
                }
                QVERIFY(box.containsPoint(c, Qt::OddEvenFill) || nearest < 0.015 * diagonal);
            }
            // Containment alone would also accept a box around the whole frame; the area limit
            // rules that out.
            QVERIFY(area(box) < 1.25 * area(page));
            // The range excludes 0 and includes 90, so an upright box may come as 90 or as a value
            // just above 0. This is the seam that the trigger rows cover.
            QVERIFY(found[0].angle > 0.0 && found[0].angle <= 90.0);
        }
        // The outline was drawn into the given frame.
        QVERIFY(cv::norm(mat, before, cv::NORM_L1) > 0);
    }

    void noDocumentOnUniformFrame_data()
    {
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("multi");
        QTest::newRow("quad finder") << false << false;
        QTest::newRow("border finder") << true << false;
        QTest::newRow("multi") << false << true;
    }
    void noDocumentOnUniformFrame()
    {
        QFETCH(bool, armed);
        QFETCH(bool, multi);
        cv::Mat mat(480, 640, CV_8UC4, cv::Scalar(90, 90, 90, 255));
        const cv::Mat before = mat.clone();
        ProbeCamera camera;
        // Multi-document mode redraws on the first call from count 0 and detects on the next.
        // Starting at 1 makes the "multi" row run a detection; from 0 it would only redraw an
        // empty list.
        camera.setFlags(true, multi, armed, 1);
        QSignalSpy spy(&camera, &IAbstractCamera::sgAutoScanner);
        QVERIFY(camera.findDOCBorder(mat).isEmpty());
        QCOMPARE(cv::norm(mat, before, cv::NORM_L1), 0.0); // nothing drawn
    }

    // Multi-document mode alternates detection and redraw frames.
    void multiDocumentAlternates()
    {
        const cv::Mat page = syntheticFrame("still", QSize(640, 480), 0);
        ProbeCamera camera;
        // This record lies in the frame's upper left, away from the page, and has an angle of its
        // own, so a redraw of it cannot be mistaken for a fresh detection.
        AutoEdgeData old;
        old.angle = 12;
        old.points = { QPointF(10, 10), QPointF(100, 10), QPointF(10, 100), QPointF(100, 100) };
        camera.setList({ old });
        camera.setFlags(true, true, false, 0);
        cv::Mat first = page.clone();
        const QList<AutoEdgeData> redrawn = camera.findDOCBorder(first);
        QCOMPARE(redrawn.size(), 1);
        QCOMPARE(redrawn[0].angle, 12.0);
        // at() takes row, then column: row 10, column 50 lies on the upper side of the old record,
        // which runs from (10, 10) to (100, 10). The value is the outline's orange in
        // blue-green-red-alpha order.
        QCOMPARE(first.at<cv::Vec4b>(10, 50), cv::Vec4b(15, 132, 237, 255));
        // Each call gets its own clone, because the outlines drawn by the call before would
        // otherwise be in the picture that is searched.
        cv::Mat second = page.clone();
        const QList<AutoEdgeData> detected = camera.findDOCBorder(second);
        // The library also takes the bright bars of the band for a document; the page is
        // among the records, as a border box near its corners.
        const QVector<QPointF> truth
            = SyntheticScene::pageCorners("document", SyntheticMotion(), QSize(640, 480), 0);
        // The limit is 0.04 * 800 = 32 pixels, wider than the 12 used for the quad finder, since a
        // border box only lies near the page's corners.
        QVERIFY(std::any_of(detected.cbegin(), detected.cend(), [&](const AutoEdgeData &r) {
            return sameQuad(r.points, truth, 0.04 * 800);
        }));
        // findDOCBorder does not store what it found. Without this line the third call would
        // redraw the old record set at the start.
        camera.setList(detected); // as the back end stores it
        cv::Mat third = page.clone();
        const QList<AutoEdgeData> again = camera.findDOCBorder(third);
        QCOMPARE(again.size(), detected.size()); // a redraw frame: the previous list
        QCOMPARE(again.first().points, detected.first().points);
    }

    // Live frames show the outlines the last search found while a search of a copy runs beside
    // them: a frame never waits for a search, nor has anything drawn by it, and the next
    // frames show what it found.
    void liveBordersSearchBesideTheFrames()
    {
        const cv::Mat page = syntheticFrame("still", QSize(640, 480), 0);
        const QVector<QPointF> truth
            = SyntheticScene::pageCorners("document", SyntheticMotion(), QSize(640, 480), 0);
        ProbeCamera camera;
        camera.setFlags(true, false, false, 0);
        cv::Mat frame = page.clone();
        // This first call has no earlier search to show, but it starts one on a copy of the frame.
        // The frame itself must come back unchanged, which the comparison with page checks.
        QVERIFY(camera.liveBorders(frame).isEmpty()); // nothing found yet
        QCOMPARE(cv::norm(frame, page, cv::NORM_L1), 0.0);
        // No further frame is fed while waiting: the search started by the call above has to
        // publish its result by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!camera.autoEdgeData().isEmpty(), 20000);
        const QList<AutoEdgeData> shown = camera.liveBorders(frame);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(sameQuad(shown[0].points, truth, 0.015 * 800), "quad corners off");

        // Sensor noise and a bright line sweeping across the frame's foot leave it shown.
        cv::Mat busy = page.clone();
        cv::Mat noise(busy.size(), busy.type());
        // The matrix is unsigned, so negative draws are cut to 0 and the noise only brightens
        // pixels. Alpha has a deviation of 0 and stays as it was.
        cv::randn(noise, cv::Scalar::all(0), cv::Scalar(4, 4, 4, 0));
        busy += noise;
        cv::rectangle(busy, cv::Rect(0, 440, 640, 4), cv::Scalar(255, 255, 255, 255), cv::FILLED);
        QCOMPARE(camera.liveBorders(busy).size(), 1);

        // The page moved: its old outline goes at once (a capture must not take it), and a
        // later search finds the page where it lies now.
        cv::Mat moved;
        const cv::Matx23d shift(1, 0, 40, 0, 1, 30);
        // Moves the picture 40 right and 30 down, 50 pixels in all and far beyond the 12 allowed,
        // so the old outline cannot pass for the new one. Repeating the border pixels avoids a
        // black strip whose edge could be detected, and nearest-neighbour sampling keeps the
        // colours exact.
        cv::warpAffine(page, moved, shift, page.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
        // The very call that brings the moved page must already return nothing and clear the
        // stored list, without waiting for a new search.
        QVERIFY(camera.liveBorders(moved).isEmpty());
        QVERIFY(camera.autoEdgeData().isEmpty());
        QVector<QPointF> there = truth;
        for (QPointF &p : there)
            p += QPointF(40, 30);
        // The macro evaluates its expression again at each poll, so the lambda, called on the
        // spot, feeds one more frame every time. That gives the camera a frame to search and then
        // to show the result on.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<AutoEdgeData> now = camera.liveBorders(moved);
                return now.size() == 1 && sameQuad(now[0].points, there, 0.015 * 800);
            }(),
            20000);

        // A uniform frame's search clears the outline.
        const cv::Mat empty(480, 640, CV_8UC4, cv::Scalar(90, 90, 90, 255));
        // The comma expression feeds a frame and then looks at the stored list; the extra
        // parentheses keep the macro from taking it as two arguments. Polling is needed because
        // the outline goes only once a search of the uniform frame has ended.
        QTRY_VERIFY_WITH_TIMEOUT((camera.liveBorders(empty), camera.autoEdgeData().isEmpty()),
                                 20000);
    }

    void chooseMode_data()
    {
        QTest::addColumn<QSize>("want");
        QTest::addColumn<QSize>("mode");
        QTest::addColumn<bool>("mjpeg");
        QTest::newRow("exact, MJPEG first") << QSize(640, 480) << QSize(640, 480) << true;
        // 1280x720 is wide enough but only 720 high, so it does not cover 768 rows; 1600x1200 is
        // the smallest 4:3 mode that does.
        QTest::newRow("covering") << QSize(1024, 768) << QSize(1600, 1200) << true;
        QTest::newRow("covering, same shape only") << QSize(1280, 960) << QSize(1600, 1200) << true;
        // Shape decides here too: the 16:9 mode 1280x720 is taken, although 1600x1200 would also
        // cover the size.
        QTest::newRow("16:9 covering") << QSize(800, 450) << QSize(1280, 720) << true;
        QTest::newRow("larger than all") << QSize(5000, 4000) << QSize(3264, 2448) << true;
        QTest::newRow("0x0 the largest") << QSize(0, 0) << QSize(3264, 2448) << true;
    }
    void chooseMode()
    {
        QFETCH(QSize, want);
        QFETCH(QSize, mode);
        QFETCH(bool, mjpeg);
        // 640x480 is listed in YUYV before MJPEG, so the "exact" row shows that the format is
        // preferred over the place in the list. The duplicate size also makes resolutionsOf reduce
        // six modes to five entries.
        const QList<VideoMode> modes
            = { { kFourccYuyv, { 640, 480 }, 30 },   { kFourccMjpeg, { 640, 480 }, 30 },
                { kFourccMjpeg, { 1280, 720 }, 30 }, { kFourccMjpeg, { 1600, 1200 }, 30 },
                { kFourccYuyv, { 1920, 1080 }, 5 },  { kFourccMjpeg, { 3264, 2448 }, 15 } };
        const VideoMode m = IAVFoundationThread::chooseMode(modes, want);
        QCOMPARE(m.size, mode);
        QCOMPARE(m.fourcc == kFourccMjpeg, mjpeg);
        const QList<CameraResolution> list = IAVFoundationThread::resolutionsOf(modes);
        QCOMPARE(list.size(), 5); // distinct sizes, ascending, fps 0
        QCOMPARE(list.first().size, QSize(640, 480));
        QCOMPARE(list.last().size, QSize(3264, 2448));
        QCOMPARE(list.last().fps, 0);
    }

    // The size frames come at: the size asked when a mode has it or a mode of its shape covers
    // it, else the largest of its shape at its own size; refused (invalid) for a shape the
    // camera has no mode of.
    void deliverableSize_data()
    {
        QTest::addColumn<QSize>("want");
        QTest::addColumn<QSize>("frames");
        // clang-format off
        QTest::newRow("offered")           << QSize(640, 480)   << QSize(640, 480);
        QTest::newRow("4:3 scaled down")   << QSize(1024, 768)  << QSize(1024, 768);
        QTest::newRow("16:9 scaled down")  << QSize(800, 450)   << QSize(800, 450);
        // 1366 / 768 is 1.7786 against 1.7778 for 16:9: close enough to count as the same shape,
        // so the size is scaled down from 1920x1080.
        QTest::newRow("1366x768, 16:9")    << QSize(1366, 768)  << QSize(1366, 768);
        QTest::newRow("4:3 above all")     << QSize(4000, 3000) << QSize(3264, 2448);
        QTest::newRow("16:9 above all")    << QSize(3840, 2160) << QSize(1920, 1080);
        // Refused although 1600x1200 would cover it: 1.25 is not 1.33, and scaling would distort
        // the picture or need cropping.
        QTest::newRow("5:4 refused")       << QSize(1280, 1024) << QSize();
        QTest::newRow("1:1 refused")       << QSize(1000, 1000) << QSize();
        // Unlike chooseMode, which takes the largest mode for 0x0, this function gives no size.
        // The expected QSize() is -1 by -1 and therefore invalid, whereas QSize(0, 0) would count
        // as valid.
        QTest::newRow("0x0 refused")       << QSize(0, 0)       << QSize();
        // clang-format on
    }
    void deliverableSize()
    {
        QFETCH(QSize, want);
        QFETCH(QSize, frames);
        const QList<VideoMode> modes = { { kFourccMjpeg, { 640, 480 }, 30 },
                                         { kFourccMjpeg, { 1280, 720 }, 30 },
                                         { kFourccMjpeg, { 1600, 1200 }, 30 },
                                         { kFourccYuyv, { 1920, 1080 }, 5 },
                                         { kFourccMjpeg, { 3264, 2448 }, 15 } };
        const QList<CameraResolution> offered = IAVFoundationThread::resolutionsOf(modes);
        const QSize got = IAVFoundationThread::deliverableSize(offered, want);
        QCOMPARE(got, frames);
        if (!got.isValid())
            return;
        // The mode streamed for it has its shape and covers it.
        const VideoMode mode = IAVFoundationThread::chooseMode(modes, got);
        // Ties the two functions together: the mode chosen for a size that deliverableSize accepts
        // must be at least as large both ways, so frames are scaled down and never up.
        QVERIFY(mode.size.width() >= got.width() && mode.size.height() >= got.height());
        // The shapes may differ by 1 % of the wanted ratio. For 1366x768 the difference is about
        // 0.0008 against a limit of 0.0178. Starting the product with 0.01 keeps the division in
        // floating point.
        QVERIFY(qAbs(double(mode.size.width()) / mode.size.height()
                     - double(got.width()) / got.height())
                < 0.01 * got.width() / got.height());
    }

private:
    // A member, so that the directory lasts through all the tests; QTemporaryDir removes it when
    // the test object is destroyed.
    QTemporaryDir m_home;
};

QTEST_MAIN(TestAbstractCamera)
#include "tst_iabstractcamera.moc"
