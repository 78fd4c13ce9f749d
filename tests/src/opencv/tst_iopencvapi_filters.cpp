/*
 * Runs the filters of IOpencvApi over small matrices built in the code and compares the pixels
 * with values worked out by hand. The table-driven tests take their rows from the slot of the same
 * name ending in _data, which Qt Test calls first; the others carry their inputs themselves.
 * Besides pixel values they pin down the output type, whether a call hands back or draws on the
 * caller's buffer, and what happens on empty or refused input. The last test leaves pixels aside
 * and follows a failure from a filter through the message handler into the log file.
 */
#include "../testhome.h"
#include "app/iapplog.h"
#include "opencv/imageopslog.h"
#include "opencv/iopencvapi.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgproc.hpp>

namespace {

cv::Mat bgr(int rows, int cols, cv::Vec3b colour)
{
    return cv::Mat(rows, cols, CV_8UC3, cv::Scalar(colour[0], colour[1], colour[2]));
}

// Size and type are compared first because cv::norm raises an error on matrices that differ in
// either. NORM_INF is the largest absolute difference, so 0 means every channel of every pixel
// matches.
bool equal(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

class TestIOpencvApiFilters : public QObject
{
    Q_OBJECT
private slots:
    void grey_data();
    void grey();
    void alphaBeta_data();
    void alphaBeta();
    void sharpenStrength_data();
    void sharpenStrength();
    void blur();
    void blackWhite();
    void fixedSharpen();
    void sketch();
    void emboss();
    void autoEdge();
    void rotate();
    void yuv();
    void emptyInputs();
    void failuresReachTheLog();

private:
    // A member, so that the directory outlives the test that uses it; QTemporaryDir deletes it
    // when the test object goes.
    QTemporaryDir m_home;
};

void TestIOpencvApiFilters::grey_data()
{
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("expected");

    // Blue-first matrices: red weighs 0.299, green 0.587, blue 0.114.
    // clang-format off
    QTest::newRow("blue")  << 255 << 0   << 0   << 29;
    QTest::newRow("green") << 0   << 255 << 0   << 150;
    QTest::newRow("red")   << 0   << 0   << 255 << 76;
    QTest::newRow("grey")  << 90  << 90  << 90  << 90;
    // clang-format on
}

void TestIOpencvApiFilters::grey()
{
    QFETCH(int, b);
    QFETCH(int, g);
    QFETCH(int, r);
    QFETCH(int, expected);

    const cv::Mat three = bgr(2, 3, cv::Vec3b(b, g, r));
    cv::Mat out = IOpencvApi::cvGrayscaleImage(three);
    QCOMPARE(out.type(), CV_8UC1);
    QCOMPARE(int(out.at<uchar>(1, 2)), expected);

    // The fourth channel holds 17 yet the expected grey is the same as for three channels: alpha
    // must not enter the sum.
    cv::Mat four(2, 3, CV_8UC4, cv::Scalar(b, g, r, 17));
    out = IOpencvApi::cvGrayscaleImage(four);
    QCOMPARE(out.type(), CV_8UC1);
    QCOMPARE(int(out.at<uchar>(0, 0)), expected);

    // One channel stays as it is.
    const cv::Mat one(2, 2, CV_8UC1, cv::Scalar(expected));
    QVERIFY(equal(IOpencvApi::cvGrayscaleImage(one), one));
}

void TestIOpencvApiFilters::alphaBeta_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");

    // clang-format off
    QTest::newRow("unchanged")    << 0  << 0  << 100 << 100;
    QTest::newRow("double")       << 10 << 0  << 100 << 200;
    QTest::newRow("double-sat")   << 10 << 0  << 200 << 255;
    QTest::newRow("plus30")       << 0  << 3  << 100 << 130;
    QTest::newRow("minus-floor")  << 0  << -5 << 30  << 0;
    QTest::newRow("half-minus10") << -5 << -1 << 100 << 40;
    // clang-format on
}

void TestIOpencvApiFilters::alphaBeta()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, in);
    QFETCH(int, out);

    const cv::Mat m = bgr(3, 4, cv::Vec3b(in, in, in));
    const cv::Mat r = IOpencvApi::cvAlphaBetaImage(m, a, b);
    QCOMPARE(r.type(), m.type());
    QVERIFY(equal(r, bgr(3, 4, cv::Vec3b(out, out, out))));
}

void TestIOpencvApiFilters::sharpenStrength_data()
{
    QTest::addColumn<int>("strength");
    QTest::addColumn<int>("flatResult"); // of a flat picture at 100

    // The kernel sums to 0.8 + 0.1 s.
    // clang-format off
    QTest::newRow("s1")  << 1  << 90;
    // Strength 2 is the neutral point for flat areas: 0.8 + 0.2 = 1. Below it a flat picture
    // darkens, above it brightens, as 5 gives 1.3 * 100 = 130.
    QTest::newRow("s2")  << 2  << 100;
    QTest::newRow("s5")  << 5  << 130;
    QTest::newRow("s10") << 10 << 180;
    // clang-format on
}

void TestIOpencvApiFilters::sharpenStrength()
{
    QFETCH(int, strength);
    QFETCH(int, flatResult);

    // In a flat picture each neighbour is equal, so the result is 100 times the kernel's sum. The
    // border pixels are compared too, so they must be filtered with neighbours taken from the
    // picture, not with zeros.
    const cv::Mat flat = bgr(5, 5, cv::Vec3b(100, 100, 100));
    QVERIFY(equal(IOpencvApi::cvSharpenImage(flat, strength),
                  bgr(5, 5, cv::Vec3b(flatResult, flatResult, flatResult))));

    // A bright dot on strength 2: centre 5 * 100 - 4 * 0 = 500 -> 255, its four
    // neighbours 0 - 100 -> 0, the diagonal ones untouched.
    cv::Mat dot(5, 5, CV_8UC1, cv::Scalar(0));
    dot.at<uchar>(2, 2) = 100;
    const cv::Mat sharp = IOpencvApi::cvSharpenImage(dot, 2);
    QCOMPARE(int(sharp.at<uchar>(2, 2)), 255);
    QCOMPARE(int(sharp.at<uchar>(1, 2)), 0);
}

void TestIOpencvApiFilters::blur()
{
    cv::Mat row = (cv::Mat_<uchar>(2, 5) << 0, 30, 60, 90, 120, 0, 30, 60, 90, 120);
    // 0 returns the same buffer, -1 a picture equal to the input.
    QCOMPARE(IOpencvApi::cvSharpenImage(row, 0).data, row.data);
    QVERIFY(equal(IOpencvApi::cvSharpenImage(row, -1), row));

    // -2: each pixel averaged with its left and right neighbour (reflect-101 at the edges).
    const cv::Mat b2 = IOpencvApi::cvSharpenImage(row, -2);
    // At the left edge the missing neighbour mirrors to 30: (30 + 0 + 30) / 3 = 20. At the right
    // edge (90 + 120 + 90) / 3 = 100. Inside, the even slope averages to itself.
    const cv::Mat expected = (cv::Mat_<uchar>(2, 5) << 20, 30, 60, 90, 100, 20, 30, 60, 90, 100);
    QVERIFY(equal(b2, expected));

    // The blur is horizontal only: a vertical step stays sharp.
    cv::Mat vstep(6, 4, CV_8UC1, cv::Scalar(0));
    vstep.rowRange(3, 6).setTo(200);
    QVERIFY(equal(IOpencvApi::cvSharpenImage(vstep, -10), vstep));
}

void TestIOpencvApiFilters::blackWhite()
{
    // 145 and 146 sit on either side of the threshold: a grey of 145 still turns black, 146 is the
    // first to turn white.
    cv::Mat m(1, 3, CV_8UC3);
    m.at<cv::Vec3b>(0, 0) = cv::Vec3b(145, 145, 145);
    m.at<cv::Vec3b>(0, 1) = cv::Vec3b(146, 146, 146);
    m.at<cv::Vec3b>(0, 2) = cv::Vec3b(0, 0, 255); // red: grey 76
    // A deep copy is needed here: plain assignment of a cv::Mat shares the pixels, and the check
    // for an untouched input would then compare the buffer with itself.
    const cv::Mat before = m.clone();
    const cv::Mat bw = IOpencvApi::cvBlackWhiteImage(m);
    QCOMPARE(bw.type(), CV_8UC1);
    QCOMPARE(int(bw.at<uchar>(0, 0)), 0);
    QCOMPARE(int(bw.at<uchar>(0, 1)), 255);
    QCOMPARE(int(bw.at<uchar>(0, 2)), 0);
    QVERIFY(equal(m, before));
}

void TestIOpencvApiFilters::fixedSharpen()
{
    // The overload without a strength returns one grey channel, whereas the one with a strength
    // keeps the input's channels. A flat area keeps its grey value, 76 for pure red.
    const cv::Mat flat = bgr(4, 4, cv::Vec3b(0, 0, 255)); // grey 76
    const cv::Mat out = IOpencvApi::cvSharpenImage(flat);
    QCOMPARE(out.type(), CV_8UC1);
    QVERIFY(equal(out, cv::Mat(4, 4, CV_8UC1, cv::Scalar(76))));
}

void TestIOpencvApiFilters::sketch()
{
    cv::Mat page = bgr(60, 60, cv::Vec3b(230, 230, 230));
    // A page without edges comes out as pure white, 255, not as its own grey of 230.
    QVERIFY(equal(IOpencvApi::cvSketchImage(page), cv::Mat(60, 60, CV_8UC1, cv::Scalar(255))));

    cv::rectangle(page, cv::Rect(20, 20, 20, 20), cv::Scalar(20, 20, 20), cv::FILLED);
    const cv::Mat s = IOpencvApi::cvSketchImage(page);
    QCOMPARE(s.type(), CV_8UC1);
    // Edges come out dark on white: inside and far outside stay white.
    QCOMPARE(int(s.at<uchar>(30, 30)), 255);
    QCOMPARE(int(s.at<uchar>(5, 5)), 255);
    QVERIFY(cv::countNonZero(s == 0) > 0);
}

void TestIOpencvApiFilters::emboss()
{
    // Columns 10, 20, 30, 40: inner pixels get src(y+1, x+1) - src(y, x-1) + 128 = 148.
    cv::Mat grad(4, 4, CV_8UC3);
    for (int x = 0; x < 4; ++x)
        grad.col(x).setTo(cv::Scalar::all(10 * (x + 1)));
    const cv::Mat e = IOpencvApi::cvEmbossImage(grad);
    QCOMPARE(e.type(), CV_8UC1);
    // At (1, 1) the column to the right holds 30 and the one to the left 10: 30 - 10 + 128 = 148.
    QCOMPARE(int(e.at<uchar>(1, 1)), 148);
    QCOMPARE(int(e.at<uchar>(2, 2)), 148);
    QCOMPARE(int(e.at<uchar>(0, 0)), 128); // outer ring flat

    // Clamped at both ends.
    cv::Mat step(3, 3, CV_8UC3, cv::Scalar::all(0));
    // The centre sees 255 - 0 + 128 = 383, clamped to 255. With the values swapped below it is 0 -
    // 255 + 128 = -127, clamped to 0.
    step.at<cv::Vec3b>(2, 2) = cv::Vec3b(255, 255, 255);
    QCOMPARE(int(IOpencvApi::cvEmbossImage(step).at<uchar>(1, 1)), 255);
    step.setTo(cv::Scalar::all(255));
    step.at<cv::Vec3b>(2, 2) = cv::Vec3b(0, 0, 0);
    QCOMPARE(int(IOpencvApi::cvEmbossImage(step).at<uchar>(1, 1)), 0);
}

void TestIOpencvApiFilters::autoEdge()
{
    // Nothing to find: the picture comes back unchanged.
    cv::Mat blank = bgr(80, 100, cv::Vec3b(200, 200, 200));
    // Cloned because cvAutoEdge may draw on the matrix it is given; a shared copy would change
    // along with it.
    const cv::Mat before = blank.clone();
    QVERIFY(equal(IOpencvApi::cvAutoEdge(blank), before));

    // A dark card on a light desk: the red outline is drawn onto the input itself.
    cv::Mat scene = bgr(200, 240, cv::Vec3b(220, 220, 220));
    cv::rectangle(scene, cv::Rect(60, 50, 100, 80), cv::Scalar(40, 40, 40), cv::FILLED);
    cv::Mat result = IOpencvApi::cvAutoEdge(scene);
    QCOMPARE(result.data, scene.data);
    cv::Mat red;
    // The scene holds only greys, so pixels in this blue-first range of near-pure red can come
    // only from the drawn outline.
    cv::inRange(scene, cv::Scalar(0, 0, 250), cv::Scalar(5, 5, 255), red);
    QVERIFY(cv::countNonZero(red) > 100);

    float f[9] = {};
    cv::Mat second = IOpencvApi::cvAutoEdge(before.clone(), &f[0], &f[1], &f[2], &f[3], &f[4],
                                            &f[5], &f[6], &f[7], &f[8]);
    QVERIFY(equal(second, before));
}

void TestIOpencvApiFilters::rotate()
{
    const cv::Mat m = (cv::Mat_<uchar>(2, 3) << 1, 2, 3, 4, 5, 6);
    // An angle of 45 is not turned: the caller gets the same buffer back.
    QCOMPARE(IOpencvApi::cvMatRotate(m, 45).data, m.data);

    const cv::Mat r90 = IOpencvApi::cvMatRotate(m, 90);
    // Angles count clockwise: the first row, 4 1, is the left column read upwards. For 270 the
    // first row, 3 6, is the right column read downwards. The inner parentheses keep the commas
    // with the matrix initialiser instead of splitting them into arguments of equal().
    QVERIFY(equal(r90, (cv::Mat_<uchar>(3, 2) << 4, 1, 5, 2, 6, 3)));
    const cv::Mat r270 = IOpencvApi::cvMatRotate(m, 270);
    QVERIFY(equal(r270, (cv::Mat_<uchar>(3, 2) << 3, 6, 2, 5, 1, 4)));
    const cv::Mat r180 = IOpencvApi::cvMatRotate(m, 180);
    QVERIFY(equal(r180, (cv::Mat_<uchar>(2, 3) << 6, 5, 4, 3, 2, 1)));
}

void TestIOpencvApiFilters::yuv()
{
    const int w = 4, h = 2;
    // 4:2:0 needs w * h luma bytes plus two chroma planes of a quarter each: 8 + 2 + 2 = 12.
    // Chroma of 128 is neutral, so the picture must come out grey.
    std::vector<uchar> yv12(w * h * 3 / 2, 128);
    std::vector<uchar> out(w * h * 3, 0);
    QVERIFY(!IOpencvApi::cvYuv2Rgb(nullptr, out.data(), w, h));
    QVERIFY(!IOpencvApi::cvYuv2Rgb(yv12.data(), nullptr, w, h));
    QVERIFY(!IOpencvApi::cvYuv2Rgb(yv12.data(), out.data(), 0, h));
    QVERIFY(!IOpencvApi::cvYuv2Rgb(yv12.data(), out.data(), 3, 3)); // odd: not 4:2:0
    // The refused calls must not have written to the output, which still holds its initial zero.
    QCOMPARE(int(out[0]), 0);
    QVERIFY(IOpencvApi::cvYuv2Rgb(yv12.data(), out.data(), w, h));
    for (uchar v : out)
        QVERIFY(std::abs(int(v) - 128) <= 2);

    // Three planes: bright red-ish chroma gives red above blue.
    std::vector<uchar> y(w * h, 120), u(w * h / 4, 90), v(w * h / 4, 200);
    const cv::Mat bgrMat = IOpencvApi::cvYuv2Rgb(y.data(), u.data(), v.data(), w, h);
    QCOMPARE(bgrMat.type(), CV_8UC3);
    QCOMPARE(bgrMat.size(), cv::Size(w, h));
    QVERIFY(bgrMat.at<cv::Vec3b>(0, 0)[2] > bgrMat.at<cv::Vec3b>(0, 0)[0]);
    QVERIFY(IOpencvApi::cvYuv2Rgb(nullptr, u.data(), v.data(), w, h).empty());
}

void TestIOpencvApiFilters::emptyInputs()
{
    // No filter throws on an empty matrix; each gives an empty result.
    cv::Mat empty;
    QVERIFY(IOpencvApi::cvGrayscaleImage(empty).empty());
    QVERIFY(IOpencvApi::cvAlphaBetaImage(empty, 1, 1).empty());
    QVERIFY(IOpencvApi::cvSharpenImage(empty, 3).empty());
    QVERIFY(IOpencvApi::cvSharpenImage(empty, -3).empty());
    QVERIFY(IOpencvApi::cvHSLImage(empty, 1, 1, 1).empty());
    QVERIFY(IOpencvApi::cvBlackWhiteImage(empty).empty());
    QVERIFY(IOpencvApi::cvSharpenImage(empty).empty());
    QVERIFY(IOpencvApi::cvSketchImage(empty).empty());
    QVERIFY(IOpencvApi::cvEmbossImage(empty).empty());
    QVERIFY(IOpencvApi::cvAutoEdge(empty).empty());
    QVERIFY(IOpencvApi::cvBitwise_not(empty).empty());
    QVERIFY(IOpencvApi::cvMatRotate(empty, 90).empty());
    // A path without a file must still give a true result.
    QVERIFY(IOpencvApi::cvShowImage(QStringLiteral("/nonexistent.png")));

    const cv::Mat m = (cv::Mat_<uchar>(1, 2) << 0, 200);
    QVERIFY(equal(IOpencvApi::cvBitwise_not(m), (cv::Mat_<uchar>(1, 2) << 255, 55)));
}

// With the program's own handler installed, a refused picture leaves its line in the day's
// log, with the source path relative to the source tree; Qt's own warnings stay out.
void TestIOpencvApiFilters::failuresReachTheLog()
{
    // Comes before logFilePath, so that the log's path is worked out with the temporary home in
    // place.
    useTemporaryHome(m_home);
    const QString path = logFilePath(QDate::currentDate());
    // Lines left by an earlier run would otherwise satisfy the checks below.
    QFile::remove(path);
    const QLoggingCategory qtCategory("qt.widgets.test");
    qInstallMessageHandler(outputMessage);
    // Sixteen-bit pixels make cvSketchImage fail, which shows as an empty result and a Critical
    // line in the log.
    const cv::Mat deep(40, 40, CV_16UC1, cv::Scalar(1000));
    const bool empty = IOpencvApi::cvSketchImage(deep).empty();
    qCWarning(qtCategory) << "a warning of Qt's own";
    qWarning() << "an uncategorised warning";
    qCWarning(lcImageOps) << "a warning of ours";
    // Qt's default handler returns before the first check, because a failing QVERIFY leaves the
    // function at once and would leave ours installed.
    qInstallMessageHandler(nullptr);
    QVERIFY(empty);

    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QString log = QString::fromUtf8(file.readAll());
    // The file is opened without text translation, so the carriage return ending each line is
    // still there and must be matched. MultilineOption lets ^ and $ match at each line, and the
    // parenthesis straight before src/ rules out an absolute path.
    const QRegularExpression failure("^\\(.{23}\\) Critical: cvSketchImage failed: "
                                     ".+File:\\(src/media/opencv/iopencvapi_filters.cpp\\) "
                                     "Line:\\(\\d+\\) Function\\(.*\\)\r$",
                                     QRegularExpression::MultilineOption);
    QVERIFY2(failure.match(log).hasMatch(), qPrintable(log));
    QVERIFY2(log.contains(" Warning: a warning of ours "), qPrintable(log));
    QVERIFY(!log.contains("of Qt's own"));
    QVERIFY(!log.contains("uncategorised"));
}

// Runs on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestIOpencvApiFilters)
#include "tst_iopencvapi_filters.moc"
