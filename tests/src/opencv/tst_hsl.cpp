/*
 * Checks the hue, saturation and brightness adjustment of cv::HSL, both directly and through
 * IOpencvApi::cvHSLImage, and the colour model conversions beneath it. Known colours pin the
 * results of single steps, while referencePixel recomputes seeded random pictures pixel by pixel
 * for an exact comparison. Further tests cover the hue windows of the colour channels, clamped
 * indices, empty input and alpha. The last one runs two threads with different values at once,
 * since callers share one adjuster.
 */
#include "opencv/hsl.h"
#include "opencv/iopencvapi.h"

#include <QTest>

#include <opencv2/core.hpp>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// The adjustment written out plainly for one pixel, as a reference for the optimised loop.
cv::Vec3b referencePixel(cv::Vec3b px, const cv::HSL &hsl)
{
    // The pixel is held as hue in degrees and saturation and brightness from 0 to 1, while the
    // adjustments in d are degrees and percent.
    float hsb[3];
    cv::BGR2HSB(&px[0], hsb);
    float d[3] = { 0.f, 0.f, 0.f };
    // The contributions of all channels add up in d before anything is applied, so the clamps
    // below act on the sum and not on each channel. Each channel sees the original hue, cut to a
    // whole degree, not a hue already shifted by another channel.
    for (int i = 0; i < cv::HSL::ChannelCount; ++i) {
        cv::HSLChannel c = hsl.channel(i);
        if (c.calcDefined())
            c.adjust(static_cast<int>(hsb[0]), d);
    }
    // The C++ remainder keeps the sign, so a red at 0 turned by -90 gives -90 and needs the 360
    // added to become 270. HSB2BGR would turn a negative hue black.
    int h = static_cast<int>(hsb[0] + d[0]) % 360;
    if (h < 0)
        h += 360;
    // Steps in double from the float values, results stored as float.
    float s = hsb[1], v = hsb[2];
    // Master -10 plus a full magenta contribution of 120 gives 110, which is held to 100.
    const double ds = std::max(-100.0, std::min(100.0, double(d[1])));
    if (ds < 0) {
        s = float(s * (ds / 100 + 1));
    } else {
        // A rise in saturation lifts brightness as well: 50 takes s from 0.4 to 0.7 and v from 0.6
        // to 0.8. A cut leaves brightness alone.
        s = float(s + (1.0 - s) * ds / 100);
        v = float(v + (1.0 - v) * ds / 100);
    }
    // Brightness comes second and works on the s and v the saturation step left; swapping the two
    // would change the result when both are set.
    const double dv = std::max(-100.0, std::min(100.0, double(d[2])));
    if (dv < 0) {
        v = float(v * (dv / 100 + 1));
    } else {
        // Raising brightness also drains saturation, so colours move towards white: pure red at 50
        // keeps v at 1, s falls to 0.5, and the pixel becomes (255, 127, 127).
        v = float(v + (1.0 - v) * dv / 100);
        s = float(s - s * dv / 100);
    }
    const float out[3] = { float(h), s, v };
    cv::Vec3b result;
    cv::HSB2BGR(out, &result[0]);
    return result;
}

// The same seed gives the same picture on each run, so a reported pixel can be looked up again.
// The upper bound is exclusive: bytes run from 0 to 255.
cv::Mat randomPicture(int rows, int cols, int type, int seed)
{
    cv::Mat m(rows, cols, type);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

} // namespace

// QTest calls each test once per row of the slot with the same name plus _data; the tests without
// such a slot run once.
class TestHsl : public QObject
{
    Q_OBJECT
private slots:
    void primaries_data();
    void primaries();
    void matchesPlainReference_data();
    void matchesPlainReference();
    void greysUnchanged();
    void alphaPassesThrough();
    void redsWindow_data();
    void redsWindow();
    void colorIndexClamped();
    void emptySource();
    void hsbModel();
    void otherColourModels();
    void rgbForms();
    void concurrentCallsKeepTheirOwnValues();
};

void TestHsl::primaries_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("l");
    QTest::addColumn<QColor>("in");
    QTest::addColumn<QColor>("out");

    // Steps of cvHSLImage: hue 18 h degrees, saturation 10 s %, lightness 10 l %.
    // clang-format off
    QTest::newRow("none red")        << 0   << 0   << 0   << QColor(255, 0, 0)     << QColor(255, 0, 0);
    QTest::newRow("none green")      << 0   << 0   << 0   << QColor(0, 255, 0)     << QColor(0, 255, 0);
    QTest::newRow("none blue")       << 0   << 0   << 0   << QColor(0, 0, 255)     << QColor(0, 0, 255);
    QTest::newRow("none grey")       << 0   << 0   << 0   << QColor(77, 77, 77)    << QColor(77, 77, 77);
    // 20 steps are 360 degrees: blue at 240 goes to 600, which wraps back to 240.
    QTest::newRow("hue360 blue")     << 20  << 0   << 0   << QColor(0, 0, 255)     << QColor(0, 0, 255);
    QTest::newRow("hue180 red")      << 10  << 0   << 0   << QColor(255, 0, 0)     << QColor(0, 255, 255);
    QTest::newRow("hue90 red")       << 5   << 0   << 0   << QColor(255, 0, 0)     << QColor(127, 255, 0);
    // -5 steps are -90 degrees, which wraps to 270, between blue and magenta. The half-strength
    // red of 127.5 is expected as 127, so halves go down.
    QTest::newRow("hue-90 red")      << -5  << 0   << 0   << QColor(255, 0, 0)     << QColor(127, 0, 255);
    QTest::newRow("hue180 yellow")   << 10  << 0   << 0   << QColor(255, 255, 0)   << QColor(0, 0, 255);
    // A grey has no hue: it stays grey (the saturation step still lifts its brightness).
    QTest::newRow("sat+10 grey")     << 0   << 10  << 0   << QColor(100, 100, 100) << QColor(255, 255, 255);
    // 128 is 0.502 of full brightness; 60 % of the way to 1 gives 0.801, or 204.
    QTest::newRow("hue+9 sat+6 grey")<< 9   << 6   << 0   << QColor(128, 128, 128) << QColor(204, 204, 204);
    QTest::newRow("sat+10 dark blue")<< 0   << 10  << 0   << QColor(20, 20, 100)   << QColor(0, 0, 255);
    QTest::newRow("sat-10 red")      << 0   << -10 << 0   << QColor(255, 0, 0)     << QColor(255, 255, 255);
    QTest::newRow("sat-5 red")       << 0   << -5  << 0   << QColor(255, 0, 0)     << QColor(255, 127, 127);
    QTest::newRow("light-10 green")  << 0   << 0   << -10 << QColor(0, 255, 0)     << QColor(0, 0, 0);
    QTest::newRow("light-10 white")  << 0   << 0   << -10 << QColor(255, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("light-5 blue")    << 0   << 0   << -5  << QColor(0, 0, 255)     << QColor(0, 0, 127);
    QTest::newRow("light+5 red")     << 0   << 0   << 5   << QColor(255, 0, 0)     << QColor(255, 127, 127);
    QTest::newRow("light+10 blue")   << 0   << 0   << 10  << QColor(0, 0, 255)     << QColor(255, 255, 255);
    QTest::newRow("light+5 black")   << 0   << 0   << 5   << QColor(0, 0, 0)       << QColor(127, 127, 127);
    // clang-format on
}

void TestHsl::primaries()
{
    QFETCH(int, h);
    QFETCH(int, s);
    QFETCH(int, l);
    QFETCH(QColor, in);
    QFETCH(QColor, out);

    // The scalar is in blue, green, red order, the order OpenCV pixels have here.
    const cv::Mat m(3, 5, CV_8UC3, cv::Scalar(in.blue(), in.green(), in.red()));
    const cv::Mat r = IOpencvApi::cvHSLImage(m, h, s, l);
    QCOMPARE(r.type(), m.type());
    QCOMPARE(r.size(), m.size());
    // The last pixel of the last row is the sample, so a loop that stops short shows up in the
    // colour check.
    const cv::Vec3b px = r.at<cv::Vec3b>(2, 4);
    QCOMPARE(QColor(px[2], px[1], px[0]), out);
    // Every pixel the same.
    cv::Mat diff;
    cv::absdiff(r, cv::Scalar(px[0], px[1], px[2]), diff);
    // countNonZero takes a single channel only, so the three channels are laid out as one.
    QCOMPARE(cv::countNonZero(diff.reshape(1)), 0);
}

void TestHsl::matchesPlainReference_data()
{
    QTest::addColumn<int>("channel"); // 0 master only, else that colour channel too
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("v");

    // clang-format off
    QTest::newRow("master zero")    << 0 << 0   << 0   << 0;
    QTest::newRow("master mix")     << 0 << 54  << 30  << -40;
    QTest::newRow("master bright")  << 0 << -90 << -20 << 60;
    QTest::newRow("reds")           << 1 << 40  << 50  << 20;
    QTest::newRow("greens")         << 3 << -30 << -60 << 10;
    QTest::newRow("blues")          << 5 << 100 << 20  << -30;
    QTest::newRow("magentas")       << 6 << 10  << 120 << 130;
    // clang-format on
}

void TestHsl::matchesPlainReference()
{
    QFETCH(int, channel);
    QFETCH(int, h);
    QFETCH(int, s);
    QFETCH(int, v);

    cv::HSL hsl;
    // A colour channel is tested on top of a master that isn't zero, so the sum of both
    // contributions is checked too. These values are plain degrees and percent, not the steps of
    // cvHSLImage: 18 here equals one hue step there.
    if (channel == 0)
        hsl.setChannel(0, h, s, v);
    else {
        hsl.setChannel(0, 18, -10, 5);
        hsl.setChannel(channel, h, s, v);
    }
    // Odd width and a region of interest: rows aren't contiguous.
    const cv::Mat big = randomPicture(67, 131, CV_8UC3, 42 + channel);
    // A row of the region holds 363 bytes, but the next one starts 393 bytes on.
    const cv::Mat src = big(cv::Rect(3, 2, 121, 61));
    cv::Mat dst;
    QCOMPARE(hsl.adjust(src, dst), 0);
    QCOMPARE(dst.size(), src.size());
    for (int y = 0; y < src.rows; ++y) {
        for (int x = 0; x < src.cols; ++x) {
            const cv::Vec3b want = referencePixel(src.at<cv::Vec3b>(y, x), hsl);
            // The match must be exact, so a change of rounding or of float and double steps in
            // either loop can fail this test.
            if (dst.at<cv::Vec3b>(y, x) != want)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
        }
    }
}

void TestHsl::greysUnchanged()
{
    cv::Mat greys(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i)
        greys.at<cv::Vec3b>(0, i) = cv::Vec3b(i, i, i);
    // Even with nothing to adjust, each of the 256 greys must survive unchanged.
    const cv::Mat out = IOpencvApi::cvHSLImage(greys, 0, 0, 0);
    QCOMPARE(cv::norm(out, greys, cv::NORM_INF), 0.0);
}

void TestHsl::alphaPassesThrough()
{
    const cv::Mat src = randomPicture(9, 11, CV_8UC4, 3);
    const cv::Mat out = cv::HSL::instance().adjust(src, 36, 20, -30);
    QCOMPARE(out.type(), CV_8UC4);
    std::vector<cv::Mat> a, b;
    cv::split(src, a);
    cv::split(out, b);
    // NORM_INF is the largest single difference, so 0 means that every alpha byte is equal.
    QCOMPARE(cv::norm(a[3], b[3], cv::NORM_INF), 0.0);
}

void TestHsl::redsWindow_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<float>("fraction");

    // clang-format off
    QTest::newRow("330")  << 330 << 0.5f;
    QTest::newRow("350")  << 350 << 1.0f;
    QTest::newRow("0")    << 0   << 1.0f;
    QTest::newRow("15")   << 15  << 1.0f;
    QTest::newRow("30")   << 30  << 0.5f;
    QTest::newRow("60")   << 60  << 0.0f;
    QTest::newRow("300")  << 300 << 0.0f;
    // clang-format on
}

void TestHsl::redsWindow()
{
    QFETCH(int, hue);
    QFETCH(float, fraction);

    cv::HSLChannel reds;
    reds.setColorIndex(1);
    reds.hue = 40;
    reds.saturation = -20;
    reds.brightness = 60;
    QVERIFY(reds.calcDefined());
    float d[3] = { 1.f, 1.f, 1.f }; // contributions add to what is there
    reds.adjust(hue, d);
    // At hue 330 half of each value is added to the initial 1, giving 21, -9 and 31.
    QCOMPARE(d[0], 1.f + 40 * fraction);
    QCOMPARE(d[1], 1.f - 20 * fraction);
    QCOMPARE(d[2], 1.f + 60 * fraction);
    QCOMPARE(reds.match(float(hue)), hue != 60 && hue != 300); // 45 < 60, 300 < 315
}

void TestHsl::colorIndexClamped()
{
    cv::HSLChannel c;
    QCOMPARE(c.calcDefined(), false);
    // Indices past either end are held to 0 and 6. Channel 6 then spans 255 to 345, which is 45
    // degrees either side of magenta at 300.
    c.setColorIndex(9);
    QCOMPARE(c.colorIndex, 6);
    QCOMPARE(c.left, 255.f);
    QCOMPARE(c.right, 345.f);
    c.setColorIndex(-1);
    QCOMPARE(c.colorIndex, 0);
    QCOMPARE(c.innerRight, 360.f);

    // A master channel applies whatever the hue.
    c.hue = 7;
    float d[3] = {};
    c.adjust(200, d);
    QCOMPARE(d[0], 7.f);

    // Green window: rising edge between 75 and 105.
    cv::HSLChannel greens;
    greens.setColorIndex(3);
    greens.saturation = 30;
    float g[3] = {};
    greens.adjust(90, g);
    // 90 is halfway up the edge, (90 - 75) / 30, so half of 30 arrives.
    QCOMPARE(g[1], 15.f);
    QVERIFY(greens.match(160.f));
    QVERIFY(!greens.match(170.f));
}

void TestHsl::emptySource()
{
    cv::HSL hsl;
    cv::Mat dst(2, 2, CV_8UC3, cv::Scalar::all(9));
    // The form with an output matrix reports empty input as -1 and leaves dst alone; the returning
    // form below hands back an empty matrix.
    QCOMPARE(hsl.adjust(cv::Mat(), dst), -1);
    QCOMPARE(dst.rows, 2); // untouched
    QVERIFY(hsl.adjust(cv::Mat(), 1, 2, 3).empty());
}

void TestHsl::hsbModel()
{
    // clang-format off
    const struct { cv::Vec3b bgr; float h, s, v; } cases[] = {
        { {0, 0, 255},     0.f,   1.f, 1.f },
        { {0, 255, 0},     120.f, 1.f, 1.f },
        { {255, 0, 0},     240.f, 1.f, 1.f },
        { {255, 0, 255},   300.f, 1.f, 1.f },
        { {128, 128, 128}, 0.f,   0.f, float(128 / 255.0) },
        { {0, 0, 0},       0.f,   0.f, 0.f },
    };
    // clang-format on
    for (const auto &c : cases) {
        float hsb[3];
        cv::BGR2HSB(&c.bgr[0], hsb);
        // QCOMPARE allows floats a small relative error, which leaves no room around 0: those
        // values must match exactly.
        QCOMPARE(hsb[0], c.h);
        QCOMPARE(hsb[1], c.s);
        QCOMPARE(hsb[2], c.v);
        cv::Vec3b back;
        cv::HSB2BGR(hsb, &back[0]);
        // The way back must hit the original bytes exactly, greys and black included.
        QVERIFY(back == c.bgr);
    }
    // A negative hue (outside the model) becomes black.
    const float negative[3] = { -70.f, 1.f, 1.f };
    cv::Vec3b black(9, 9, 9);
    cv::HSB2BGR(negative, &black[0]);
    QVERIFY(black == cv::Vec3b(0, 0, 0));
}

void TestHsl::otherColourModels()
{
    const uchar orange[3] = { 0, 128, 255 }; // B, G, R
    float hsl[3];
    cv::BGR2HSL(orange, hsl);
    // 60 * 128 / 255 is 30.12, but 30 is expected: the hue comes in whole degrees. That loss is
    // why green may be off by one on the way back.
    QCOMPARE(hsl[0], 30.f);
    QCOMPARE(hsl[1], 1.f);
    uchar back[3];
    cv::HSL2BGR(hsl, back);
    QVERIFY(std::abs(back[1] - 128) <= 1 && back[0] == 0 && back[2] == 255);

    float cmyk[4];
    cv::BGR2CMYK(orange, cmyk);
    // The fourth value is black, 1 minus the brightest channel: 0 for orange, whose red is full.
    QCOMPARE(cmyk[3], 0.f);
    QCOMPARE(cmyk[0], 0.f);
    cv::CMYK2BGR(cmyk, back);
    QVERIFY(back[0] == 0 && back[1] == 128 && back[2] == 255);
    const uchar black[3] = { 0, 0, 0 };
    cv::BGR2CMYK(black, cmyk);
    QCOMPARE(cmyk[3], 1.f);
    // With black at 1 the usual division by 1 - K would be 0 / 0, so cyan must not come out as
    // NaN.
    QVERIFY(!std::isnan(cmyk[0]));

    float lab[3];
    const uchar white[3] = { 255, 255, 255 };
    cv::BGR2Lab(white, lab);
    // White is lightness 100 with both colour axes near 0; the margins absorb the rounding of the
    // conversion.
    QVERIFY(std::abs(lab[0] - 100.f) < 0.1f);
    QVERIFY(std::abs(lab[1]) < 0.5f && std::abs(lab[2]) < 0.5f);
    cv::Lab2BGR(lab, back);
    QVERIFY(back[0] >= 254 && back[1] >= 254 && back[2] >= 254);
}

// The int-RGB forms of every model: channels saturated to bytes, red first, and the same
// values as the BGR-byte forms.
void TestHsl::rgbForms()
{
    // One row of function pointers per model lets the same loop check all four conversions of
    // each.
    struct Model
    {
        const char *name;
        void (*fromBgr)(const uchar *, float *);
        void (*toBgr)(const float *, uchar *);
        void (*fromRgb)(int, int, int, float *);
        void (*toRgb)(const float *, int &, int &, int &);
    };
    const Model models[] = {
        { "HSB", cv::BGR2HSB, cv::HSB2BGR, cv::RGB2HSB, cv::HSB2RGB },
        { "HSL", cv::BGR2HSL, cv::HSL2BGR, cv::RGB2HSL, cv::HSL2RGB },
        { "CMYK", cv::BGR2CMYK, cv::CMYK2BGR, cv::RGB2CMYK, cv::CMYK2RGB },
        { "Lab", cv::BGR2Lab, cv::Lab2BGR, cv::RGB2Lab, cv::Lab2RGB },
    };
    // The third colour is out of range: 300 and -5 must be held to 255 and 0, which is what the
    // matching row of bgrs contains.
    const int rgbs[][3] = { { 255, 128, 0 }, { 20, 200, 90 }, { 300, -5, 128 } };
    const uchar bgrs[][3] = { { 0, 128, 255 }, { 90, 200, 20 }, { 128, 0, 255 } };
    for (const Model &m : models) {
        for (int i = 0; i < 3; ++i) {
            // Both arrays start at zero, so the fourth value also compares equal for models that
            // fill only three.
            float viaRgb[4] = {}, viaBgr[4] = {};
            m.fromRgb(rgbs[i][0], rgbs[i][1], rgbs[i][2], viaRgb);
            m.fromBgr(bgrs[i], viaBgr);
            for (int k = 0; k < 4; ++k)
                QVERIFY2(viaRgb[k] == viaBgr[k], m.name);
            uchar back[3];
            m.toBgr(viaBgr, back);
            // -1 is no byte value, so a channel left unwritten can't match.
            int red = -1, green = -1, blue = -1;
            m.toRgb(viaBgr, red, green, blue);
            QVERIFY2(red == back[2] && green == back[1] && blue == back[0], m.name);
        }
    }
}

void TestHsl::concurrentCallsKeepTheirOwnValues()
{
    // The GUI thread (previews) and the pipeline thread (batch jobs) share the adjuster.
    const cv::Mat src = randomPicture(40, 50, CV_8UC3, 11);
    const cv::Mat wantA = IOpencvApi::cvHSLImage(src, 3, 4, -2);
    const cv::Mat wantB = IOpencvApi::cvHSLImage(src, -7, -3, 6);
    // If both settings gave the same picture, values mixed up between the threads would go
    // unnoticed.
    QVERIFY(cv::norm(wantA, wantB, cv::NORM_INF) > 0);

    std::atomic<int> wrong { 0 };
    // The worker only counts mismatches: a QTest check in here would return from the lambda, not
    // from the test.
    auto worker = [&](int h, int s, int l, const cv::Mat &want) {
        for (int i = 0; i < 200; ++i) {
            if (cv::norm(IOpencvApi::cvHSLImage(src, h, s, l), want, cv::NORM_INF) != 0)
                ++wrong;
        }
    };
    std::thread a(worker, 3, 4, -2, std::cref(wantA));
    std::thread b(worker, -7, -3, 6, std::cref(wantB));
    // Both joins come before the check, because a failing QCOMPARE returns at once and destroying
    // a running std::thread ends the program.
    a.join();
    b.join();
    QCOMPARE(wrong.load(), 0);
}

// No window system is needed: QColor serves here as a plain value.
QTEST_GUILESS_MAIN(TestHsl)
#include "tst_hsl.moc"
