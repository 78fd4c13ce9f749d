#include "ialgorithmapi.h"

#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// A desk with paper texture and shading but no document on it.
cv::Mat emptyDesk()
{
    cv::Mat desk(480, 640, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(desk, cv::RNG::NORMAL, cv::Scalar::all(150), cv::Scalar::all(6));
    for (int x = 0; x < desk.cols; ++x)
        desk.col(x) += cv::Scalar::all(x / 20);
    cv::GaussianBlur(desk, desk, cv::Size(5, 5), 0);
    return desk;
}

} // namespace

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
};

void TestIAlgorithmApi::placeholders()
{
    const cv::Mat m(4, 4, CV_8UC3, cv::Scalar::all(3));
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
    QCOMPARE(v.size(), 8);
    for (char c : v)
        QVERIFY(c >= '0' && c <= '9');
}

void TestIAlgorithmApi::emptyPicture()
{
    const cv::Mat empty;
    const cv::Mat stale(3, 3, CV_8UC3, cv::Scalar::all(1));
    cv::Mat whole = stale.clone(), left = stale.clone(), right = stale.clone();
    int info[2] = {7, 7};

    QCOMPARE(IAlgorithmApi::cvBookSpreadNoLaser(empty, whole, left, right, 1, info, 0, 1, 0), -1);
    QVERIFY(whole.empty() && left.empty() && right.empty()); // no stale outputs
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
    QCOMPARE(IAlgorithmApi::cvFindDOCMultiBorder(empty, &count, a[0], a[1], a[2], a[3], a[4],
                                                 a[5], a[6], a[7], a[8]),
             -1);
    QCOMPARE(count, 0);

    cv::Point quad[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    const int found = IAlgorithmApi::cvFindQuad(empty, quad);
    QVERIFY(found == -1 || found == -2);

    cv::Mat dst = stale.clone();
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
    QCOMPARE(IAlgorithmApi::cvFindDOCMultiBorder(desk, &count, a[0], a[1], a[2], a[3], a[4], a[5],
                                                 a[6], a[7], a[8]),
             0);
    QCOMPARE(count, 0);

    cv::Mat dst = stale.clone();
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuadAuto--1");
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuadAuto--2 -2");
    QCOMPARE(IAlgorithmApi::cvCorrectQuadAuto(desk, dst), -2);
    QVERIFY(dst.empty());

    // No book on the desk: no pages, and no stale pictures left in the outputs.
    cv::Mat whole = stale.clone(), left = stale.clone(), right = stale.clone();
    QCOMPARE(IAlgorithmApi::cvBookSpreadNoLaser(desk, whole, left, right, 1, nullptr, 0, 1, 0), -2);
    QVERIFY(whole.empty() && left.empty() && right.empty());
    whole = stale.clone();
    QCOMPARE(IAlgorithmApi::cvBookSpreadWithLaser(desk, desk, desk, whole, left, right, 0, nullptr,
                                                  0, 1, 0),
             -3);
    QVERIFY(whole.empty());
}

void TestIAlgorithmApi::nullArguments()
{
    const cv::Mat desk = emptyDesk();
    float f[9];
    QCOMPARE(IAlgorithmApi::cvFindDOCBorder(desk, &f[0], nullptr, &f[2], &f[3], &f[4], &f[5],
                                            &f[6], &f[7], &f[8]),
             -1);
    float a[9][10];
    QCOMPARE(IAlgorithmApi::cvFindDOCMultiBorder(desk, nullptr, a[0], a[1], a[2], a[3], a[4],
                                                 a[5], a[6], a[7], a[8]),
             -1);
    int count = 4;
    QCOMPARE(IAlgorithmApi::cvFindDOCMultiBorder(desk, &count, a[0], a[1], nullptr, a[3], a[4],
                                                 a[5], a[6], a[7], a[8]),
             -1);
    QCOMPARE(count, 0);
    QCOMPARE(IAlgorithmApi::cvFindQuad(desk, nullptr), -6);
}

void TestIAlgorithmApi::correctQuadLogsAroundTheCall()
{
    cv::Mat dst;
    cv::Point quad[4] = {{10, 10}, {100, 10}, {100, 80}, {10, 80}};
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuad--1");
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuad--2 -1");
    QCOMPARE(IAlgorithmApi::cvCorrectQuad(cv::Mat(), dst, quad), -1);
    QVERIFY(dst.empty());

    // No corner array: refused as unusable corners, the library isn't called.
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuad--1");
    QTest::ignoreMessage(QtDebugMsg, "cvCorrectQuad--2 -3");
    QCOMPARE(IAlgorithmApi::cvCorrectQuad(emptyDesk(), dst, nullptr), -3);
}

QTEST_GUILESS_MAIN(TestIAlgorithmApi)
#include "tst_ialgorithmapi.moc"
