/*
 * Runs the static calls of IAlgorithmApi on generated pictures: an empty one, a bare noisy desk,
 * and a page photo whose true corners are known. The failure tests put old values into the outputs
 * first and expect them to be cleared, while the found-document test measures results against the
 * true corners within a tolerance. Calls that log are announced with QTest::ignoreMessage
 * beforehand, and since the expected text includes the return code, the log is checked along with
 * the result. Fixed random seeds keep the pictures the same from run to run.
 */
#include "algorithm/ialgorithmapi.h"

#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// A dark, evenly lit desk with a little sensor noise and nothing on it.
cv::Mat emptyDesk()
{
    cv::Mat desk(480, 640, CV_8UC3);
    // A fixed seed repeats the same noise in each run. With a spread of 2 around means of 28 to
    // 34, the values stay far from zero and aren't clipped.
    cv::RNG rng(7);
    rng.fill(desk, cv::RNG::NORMAL, cv::Scalar(28, 30, 34), cv::Scalar::all(2));
    cv::GaussianBlur(desk, desk, cv::Size(3, 3), 0);
    return desk;
}

// A photographed page: a printed sheet seen in perspective on a darker desk, with uneven
// light, sensor noise and JPEG compression. corners: the page's true corners.
cv::Mat pagePhoto(std::vector<cv::Point2f> &corners)
{
    const cv::Size size(1280, 960);
    cv::Mat desk(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        auto *row = desk.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x) {
            // A slanted wave that repeats about every 126 columns. It stays within -8 and 8, so
            // the channels below lie between 37 and 93 and the uchar casts can't wrap.
            const int grain = int(8 * std::sin(x * 0.05 + y * 0.013));
            row[x] = cv::Vec3b(uchar(45 + grain), uchar(60 + grain), uchar(85 + grain));
        }
    }

    // The sheet: A4 proportions with lines of text.
    cv::Mat sheet(1188, 840, CV_8UC3, cv::Scalar(238, 241, 244));
    cv::RNG rng(2024);
    for (int y = 120; y < 1080; y += 36) {
        int x = 90;
        while (x < 740) {
            const int w = rng.uniform(20, 90);
            // Clips the last word at column 750, which leaves the same margin of 90 on both sides.
            // From x = 730 a word of 60 is drawn 20 wide; x then passes 740 and the line ends. As
            // x is below 740 here, the width is at least 11.
            cv::rectangle(sheet, cv::Rect(x, y, std::min(w, 750 - x), 14), cv::Scalar(60, 60, 60),
                          cv::FILLED);
            x += w + rng.uniform(10, 20);
        }
    }
    // Top left, top right, bottom right, bottom left: the order must match sheetCorners, because
    // the transform pairs the points by index.
    corners = { { 402, 118 }, { 905, 160 }, { 948, 842 }, { 338, 812 } };
    const std::vector<cv::Point2f> sheetCorners
        = { { 0, 0 }, { 840, 0 }, { 840, 1188 }, { 0, 1188 } };
    const cv::Mat h = cv::getPerspectiveTransform(sheetCorners, corners);
    cv::Mat mask(sheet.size(), CV_8UC1, cv::Scalar(255)), warpedMask;
    cv::Mat warped;
    cv::warpPerspective(sheet, warped, h, size, cv::INTER_LINEAR);
    cv::warpPerspective(mask, warpedMask, h, size, cv::INTER_LINEAR);
    // Outside the sheet the warped picture is black. The mask, warped the same way, keeps that
    // black off the desk and takes only pixels that the sheet covers by more than half.
    warped.copyTo(desk, warpedMask > 128);

    // Light falling off towards one corner, then noise.
    cv::Mat photo;
    // Float keeps fractions and negative values while light and noise are applied; the conversion
    // back to 8 bits then rounds and clips once.
    desk.convertTo(photo, CV_32FC3);
    for (int y = 0; y < size.height; ++y) {
        // The factor falls from 1 at the top left to about 0.75 at the bottom right; in the
        // middle, at (640, 480), it is 1 - 0.25 * 1120 / 2240 = 0.875.
        auto *row = photo.ptr<cv::Vec3f>(y);
        for (int x = 0; x < size.width; ++x)
            row[x] *= float(1.0 - 0.25 * (x + y) / double(size.width + size.height));
    }
    cv::Mat noise(size, CV_32FC3);
    // The same generator has already drawn the word widths, so a change to the text loop changes
    // this noise too.
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(5));
    photo += noise;
    photo.convertTo(photo, CV_8UC3);

    std::vector<uchar> jpeg;
    cv::imencode(".jpg", photo, jpeg, { cv::IMWRITE_JPEG_QUALITY, 80 });
    return cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

// Distance from p to the nearest of the points.
double nearest(cv::Point2f p, const std::vector<cv::Point2f> &points)
{
    // Larger than any distance in these pictures; it is also the answer for an empty list, which
    // then fails a tolerance check.
    double best = 1e9;
    for (const auto &q : points)
        best = std::min(best, double(cv::norm(p - q)));
    return best;
}

} // namespace

// Qt Test runs the private slots as tests, in the order declared. The class has no data members,
// so each slot builds its own pictures and can run alone.
class TestIAlgorithmApi : public QObject
{
    Q_OBJECT
private slots:
    void placeholders();
    void version();
    void emptyPicture();
    void noDocument();
    void nullArguments();
    void correctQuadLogsAroundTheCall();
    void foundDocument();
    void colourModes();
};

void TestIAlgorithmApi::placeholders()
{
    const cv::Mat m(4, 4, CV_8UC3, cv::Scalar::all(3));
    // Equal addresses show that the picture comes back as it went in, with the same buffer and no
    // copy.
    QCOMPARE(IAlgorithmApi::cvAncientBookinpain(m).data, m.data);
    QCOMPARE(IAlgorithmApi::cvBillHoleFill(m).data, m.data);
    QCOMPARE(IAlgorithmApi::usbGetPagesizeStatus(), -1);
    QCOMPARE(IAlgorithmApi::usbLineControl(1), 0);
    QCOMPARE(IAlgorithmApi::usbBridgeControl(1), 0);
    QCOMPARE(IAlgorithmApi::usbCrosslineControl(1), 0);
    IAlgorithmApi::cvTakephotoFinish(1);
    IAlgorithmApi::usbInit();
}

void TestIAlgorithmApi::version()
{
    const QByteArray v(IAlgorithmApi::getVersion());
    // Only the form is checked, eight digits, so a library with another version text of that form
    // passes.
    QCOMPARE(v.size(), 8);
    for (char c : v)
        QVERIFY(c >= '0' && c <= '9');
}

void TestIAlgorithmApi::emptyPicture()
{
    const cv::Mat empty;
    const cv::Mat stale(3, 3, CV_8UC3, cv::Scalar::all(1));
    // Clones give each output its own buffer, so a write into one can't show up in another or in
    // stale.
    cv::Mat whole = stale.clone(), left = stale.clone(), right = stale.clone();
    int info[2] = { 7, 7 };

    QCOMPARE(IAlgorithmApi::cvBookSpreadNoLaser(empty, whole, left, right, 1, info, 0, 1, 0), -1);
    QVERIFY(whole.empty() && left.empty() && right.empty()); // no stale outputs
    // The call before has emptied whole, so it is filled again. The two laser frames are not
    // empty, which leaves the photo as the only reason for -1.
    whole = stale.clone();
    QCOMPARE(IAlgorithmApi::cvBookSpreadWithLaser(empty, stale, stale, whole, left, right, 0, info,
                                                  0, 0, 0),
             -1);
    QVERIFY(whole.empty());

    QVERIFY(IAlgorithmApi::cvImagePattern_BlackWhite(empty).empty());
    QVERIFY(IAlgorithmApi::cvImagePattern_Seal(empty).empty());
    QVERIFY(IAlgorithmApi::cvImagePattern_IDcardBG(empty).empty());
    QVERIFY(IAlgorithmApi::cvInpainBorder(empty).empty());

    float f[9];
    QCOMPARE(IAlgorithmApi::cvFindDOCBorder(empty, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6],
                                            &f[7], &f[8]),
             -1);

    int count = 5;
    float a[9][10];
    QCOMPARE(IAlgorithmApi::cvFindDOCMultiBorder(empty, &count, a[0], a[1], a[2], a[3], a[4], a[5],
                                                 a[6], a[7], a[8]),
             -1);
    // findDOCMultiBorder itself leaves the count alone on an empty picture; through this class it
    // must be 0, so that a caller's loop over count doesn't read the unset arrays.
    QCOMPARE(count, 0);

    cv::Point quad[4] = { { 1, 1 }, { 1, 1 }, { 1, 1 }, { 1, 1 } };
    const int found = IAlgorithmApi::cvFindQuad(empty, quad);
    QVERIFY(found == -1 || found == -2);

    cv::Mat dst = stale.clone();
    // Must come before the call. Qt Test fails the test if an announced message doesn't arrive, so
    // this also proves that the call logs.
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuadAuto--1");
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuadAuto--2 -1");
    QCOMPARE(IAlgorithmApi::cvCorrectQuadAuto(empty, dst), -1);
    QVERIFY(dst.empty());
}

void TestIAlgorithmApi::noDocument()
{
    const cv::Mat desk = emptyDesk();
    const cv::Mat stale(3, 3, CV_8UC3, cv::Scalar::all(1));

    cv::Point quad[4] = {};
    QVERIFY(IAlgorithmApi::cvFindQuad(desk, quad) < 0);

    int count = 3;
    float a[9][10];
    // Finding nothing is a success here, with code 0 and a count of 0, whereas cvFindQuad and
    // cvCorrectQuadAuto report the same desk with a negative code.
    QCOMPARE(IAlgorithmApi::cvFindDOCMultiBorder(desk, &count, a[0], a[1], a[2], a[3], a[4], a[5],
                                                 a[6], a[7], a[8]),
             0);
    QCOMPARE(count, 0);

    cv::Mat dst = stale.clone();
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuadAuto--1");
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuadAuto--2 -2");
    QCOMPARE(IAlgorithmApi::cvCorrectQuadAuto(desk, dst), -2);
    // CorrectQuadAuto itself keeps the old picture on -2; here the caller must get an empty one.
    QVERIFY(dst.empty());

    // No book on the desk: no pages, and no stale pictures left in the outputs.
    cv::Mat whole = stale.clone(), left = stale.clone(), right = stale.clone();
    QCOMPARE(IAlgorithmApi::cvBookSpreadNoLaser(desk, whole, left, right, 1, nullptr, 0, 1, 0), -2);
    QVERIFY(whole.empty() && left.empty() && right.empty());
    // A photo under 2500 columns is only cropped; a wide one runs the laser search, whose
    // -2 (no laser curves) passes through.
    whole = stale.clone();
    cv::Mat wideDesk;
    // Exactly four times the size, so nearest-neighbour scaling repeats each pixel as a 4 x 4
    // block and adds no new values. The width of 2560 is past the 2500 limit.
    cv::resize(desk, wideDesk, cv::Size(2560, 1920), 0, 0, cv::INTER_NEAREST);
    QCOMPARE(IAlgorithmApi::cvBookSpreadWithLaser(wideDesk, desk, desk, whole, left, right, 0,
                                                  nullptr, 0, 1, 0),
             -2);
    QVERIFY(whole.empty());
}

void TestIAlgorithmApi::nullArguments()
{
    const cv::Mat desk = emptyDesk();
    float f[9];
    QCOMPARE(IAlgorithmApi::cvFindDOCBorder(desk, &f[0], nullptr, &f[2], &f[3], &f[4], &f[5], &f[6],
                                            &f[7], &f[8]),
             -1);
    float a[9][10];
    QCOMPARE(IAlgorithmApi::cvFindDOCMultiBorder(desk, nullptr, a[0], a[1], a[2], a[3], a[4], a[5],
                                                 a[6], a[7], a[8]),
             -1);
    int count = 4;
    // One null among the nine arrays is enough for a refusal, and count must still be cleared from
    // 4 to 0.
    QCOMPARE(IAlgorithmApi::cvFindDOCMultiBorder(desk, &count, a[0], a[1], nullptr, a[3], a[4],
                                                 a[5], a[6], a[7], a[8]),
             -1);
    QCOMPARE(count, 0);
    QCOMPARE(IAlgorithmApi::cvFindQuad(desk, nullptr), -6);
}

void TestIAlgorithmApi::correctQuadLogsAroundTheCall()
{
    cv::Mat dst;
    // Four usable corners, so that the -1 below can only come from the empty picture.
    cv::Point quad[4] = { { 10, 10 }, { 100, 10 }, { 100, 80 }, { 10, 80 } };
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuad--1");
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuad--2 -1");
    QCOMPARE(IAlgorithmApi::cvCorrectQuad(cv::Mat(), dst, quad), -1);
    QVERIFY(dst.empty());

    // No corner array: refused as unusable corners, the library isn't called.
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuad--1");
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuad--2 -3");
    QCOMPARE(IAlgorithmApi::cvCorrectQuad(emptyDesk(), dst, nullptr), -3);
}

void TestIAlgorithmApi::foundDocument()
{
    std::vector<cv::Point2f> truth;
    const cv::Mat photo = pagePhoto(truth);
    const double tolerance = 0.03 * std::hypot(photo.cols, photo.rows); // ~48 px

    cv::Point quad[4];
    QCOMPARE(IAlgorithmApi::cvFindQuad(photo, quad), 0);
    // Measuring to the nearest true corner makes the check independent of the corner at which the
    // quad starts.
    for (const cv::Point &p : quad)
        QVERIFY2(nearest(cv::Point2f(p), truth) < tolerance,
                 qPrintable(QStringLiteral("quad corner (%1, %2)").arg(p.x).arg(p.y)));

    cv::Mat page;
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuad--1");
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuad--2 0");
    QCOMPARE(IAlgorithmApi::cvCorrectQuad(photo, page, quad), 0);
    QVERIFY(!page.empty());
    const double aspect = double(page.rows) / page.cols; // A4: 1.414
    // In the photo the edges average about 690 high and 558 wide, a ratio of 1.24. The limits
    // admit that as well as the sheet's own 1.414, but not a page turned on its side.
    QVERIFY2(aspect > 1.2 && aspect < 1.65, qPrintable(QString::number(aspect)));

    // 99 lies outside the accepted range of -90 to 90, so an angle that was never written fails
    // the check.
    float angle = 99.f, c[8];
    QCOMPARE(IAlgorithmApi::cvFindDOCBorder(photo, &angle, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                            &c[6], &c[7]),
             0);
    QVERIFY(std::isfinite(angle) && std::abs(angle) <= 90.f);
    // The page's bounding box: its centre is the page's, each corner near the page.
    cv::Point2f centre, trueCentre;
    for (int i = 0; i < 4; ++i) {
        centre += cv::Point2f(c[2 * i], c[2 * i + 1]) * 0.25f;
        trueCentre += truth[i] * 0.25f;
        // The tolerance is doubled because a box around a tilted page misses its corners: an
        // upright one starts at (338, 118), 64 px from the true corner (402, 118), which is over
        // 48 but under 96.
        QVERIFY(nearest(cv::Point2f(c[2 * i], c[2 * i + 1]), truth) < 2 * tolerance);
    }
    QVERIFY(cv::norm(centre - trueCentre) < tolerance);

    int count = 0;
    float m[9][10];
    QCOMPARE(IAlgorithmApi::cvFindDOCMultiBorder(photo, &count, m[0], m[1], m[2], m[3], m[4], m[5],
                                                 m[6], m[7], m[8]),
             0);
    // On this grained desk the several-document search joins the page to the desk; it then
    // reports nothing rather than the whole picture. Whatever it reports is the page.
    QVERIFY(count >= 0 && count <= 10);
    for (int k = 0; k < count; ++k) {
        // The first index is the output and the second the document: rows 1, 3, 5 and 7 hold x,
        // rows 2, 4, 6 and 8 hold y. The four corners average to the centre, which should be near
        // (648, 483).
        const cv::Point2f boxCentre((m[1][k] + m[3][k] + m[5][k] + m[7][k]) / 4,
                                    (m[2][k] + m[4][k] + m[6][k] + m[8][k]) / 4);
        QVERIFY(cv::norm(boxCentre - trueCentre) < tolerance);
    }

    cv::Mat automatic;
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuadAuto--1");
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuadAuto--2 0");
    QCOMPARE(IAlgorithmApi::cvCorrectQuadAuto(photo, automatic), 0);
    QVERIFY(!automatic.empty());

    const cv::Mat inpainted = IAlgorithmApi::cvInpainBorder(photo);
    QCOMPARE(inpainted.size(), photo.size());
}

void TestIAlgorithmApi::colourModes()
{
    std::vector<cv::Point2f> truth;
    const cv::Mat photo = pagePhoto(truth);
    // The list is built before the loop starts, so all three modes have run by the first check,
    // and it keeps their pictures alive until the loop ends.
    for (const cv::Mat &out : { IAlgorithmApi::cvImagePattern_BlackWhite(photo),
                                IAlgorithmApi::cvImagePattern_Seal(photo),
                                IAlgorithmApi::cvImagePattern_IDcardBG(photo) }) {
        QVERIFY(!out.empty());
        QCOMPARE(out.size(), photo.size());
    }
}

QTEST_GUILESS_MAIN(TestIAlgorithmApi)
#include "tst_ialgorithmapi.moc"
