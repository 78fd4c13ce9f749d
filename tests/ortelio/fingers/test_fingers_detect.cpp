// The four finger detectors on drawn book scenes: book box, finger mask and the painted-out
// pictures against the scene's truth, and the inputs that must change nothing.
#include "../scenecache.h"
#include "fingerscene.h"

#include "core/rotatedbox.h"
#include "fingers/bookdetectfun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

namespace {

enum class Detector { Cot, CotK9Z, Bare, BareK9Z };

const char *name(Detector d)
{
    switch (d) {
    case Detector::Cot:
        return "Cot";
    case Detector::CotK9Z:
        return "CotK9Z";
    case Detector::Bare:
        return "Bare";
    case Detector::BareK9Z:
        return "BareK9Z";
    }
    return "";
}

bool usesCots(Detector d)
{
    return d == Detector::Cot || d == Detector::CotK9Z;
}

cv::RotatedRect detect(BookDetectFun &fun, Detector d, cv::Mat src, cv::Mat small, cv::Mat mask,
                       float scale, int fill)
{
    switch (d) {
    case Detector::Cot:
        return fun.detectFingerCot(src, small, mask, scale, fill);
    case Detector::CotK9Z:
        return fun.detectFingerCot_K9Z(src, small, mask, scale, fill);
    case Detector::Bare:
        return fun.detectFinger(src, small, mask, scale, fill);
    case Detector::BareK9Z:
        return fun.detectFinger_K9Z(src, small, mask, scale, fill);
    }
    return {};
}

auto sceneKey(const fingerscene::Options &o)
{
    return std::make_tuple(o.size.width, o.size.height, static_cast<int>(o.hands), o.cots, o.book,
                           o.tiltDegrees, o.reach, o.rightHandAt, o.fingers, o.seed);
}

// Scenes are costly at camera sizes: each is drawn once per run.
const fingerscene::Scene &scene(const fingerscene::Options &o)
{
    return scenecache::get<fingerscene::Scene>("detect", sceneKey(o),
                                               [&] { return fingerscene::render(o); });
}

// A scene that one test uses: handed to it, not kept.
fingerscene::Scene sceneOnce(const fingerscene::Options &o)
{
    return scenecache::once<fingerscene::Scene>("detect", sceneKey(o),
                                                [&] { return fingerscene::render(o); });
}

struct Outcome
{
    cv::Mat src; // the photo after the call
    cv::Mat small; // the mask-sized picture after the call
    cv::Mat mask; // fingerMask
    cv::RotatedRect box;
    float maskScale;
};

Outcome run(Detector d, const cv::Mat &photo, cv::Size maskSize, int fillMode = 1)
{
    Outcome r;
    r.src = photo.clone();
    cv::resize(photo, r.small, maskSize, 0, 0, cv::INTER_LINEAR);
    r.mask = cv::Mat::zeros(maskSize, CV_8UC1);
    r.maskScale = static_cast<float>(maskSize.width) / static_cast<float>(photo.cols);
    auto fun = std::make_unique<BookDetectFun>();
    r.box = detect(*fun, d, r.src, r.small, r.mask, r.maskScale, fillMode);
    return r;
}

// A box as the region search reads it: width along the deskewed rows.
struct Upright
{
    cv::Point2f centre;
    float width;
    float height;
    float angle;
};

Upright upright(const cv::RotatedRect &b)
{
    if (b.angle < -45.0f)
        return { b.center, b.size.height, b.size.width, b.angle + 90.0f };
    return { b.center, b.size.width, b.size.height, b.angle };
}

cv::Mat resized(const cv::Mat &mask, cv::Size size)
{
    cv::Mat out;
    cv::resize(mask, out, size, 0, 0, cv::INTER_AREA);
    return out > 127;
}

// Share of the mask's pixels that pass the skin or the finger-cot rule.
double fingerColoured(const cv::Mat &picture, const cv::Mat &mask, int *count = nullptr)
{
    int hits = 0;
    int total = 0;
    for (int y = 0; y < picture.rows; ++y) {
        const cv::Vec3b *p = picture.ptr<cv::Vec3b>(y);
        const uchar *m = mask.ptr<uchar>(y);
        for (int x = 0; x < picture.cols; ++x) {
            if (m[x] == 0)
                continue;
            ++total;
            const int b = p[x][0], g = p[x][1], r = p[x][2];
            const bool skin = r > 30 && r - g > 17 && r - b > 17;
            const bool cot = r - g <= 44 && g - b >= 36 && r - b >= 36;
            hits += skin || cot;
        }
    }
    if (count != nullptr)
        *count = hits;
    return total > 0 ? static_cast<double>(hits) / total : 0.0;
}

double meanGrey(const cv::Mat &picture, const cv::Mat &mask)
{
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    return cv::mean(grey, mask)[0];
}

void dump(const std::string &tag, const Outcome &r)
{
    if (std::getenv("FINGER_DUMP") == nullptr)
        return;
    cv::imwrite("/tmp/finger_" + tag + "_small.png", r.small);
    cv::imwrite("/tmp/finger_" + tag + "_mask.png", r.mask);
}

// Pixels of a picture of the given size farther than d working pixels from every pixel
// that mask touches (or nearer than d with near). Measured at the working size, one
// working pixel to spare.
cv::Mat distanceBand(const cv::Mat &mask, cv::Size size, double working, double d, bool near)
{
    const cv::Size work(cvRound(working), cvRound(working * size.height / size.width));
    cv::Mat touched;
    cv::resize(mask, touched, work, 0, 0, cv::INTER_AREA);
    cv::Mat distance;
    cv::distanceTransform(touched == 0, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    cv::Mat band = near ? distance < d - 1 : distance > d + 1;
    cv::resize(band, band, size, 0, 0, cv::INTER_NEAREST);
    return band;
}

// Checks one picture after the fill against the scene; working: working columns of the run.
void checkFilled(const std::string &what, const cv::Mat &before, const cv::Mat &after,
                 const fingerscene::Scene &s, double working)
{
    SCOPED_TRACE(what);
    const cv::Size size = after.size();
    const cv::Mat book = resized(s.book, size);
    const cv::Mat hands = resized(s.hands, size);
    const cv::Mat fingers = resized(s.fingers, size);

    int left = 0;
    const double share = fingerColoured(after, book, &left);
    EXPECT_LE(share, 0.002) << left << " finger-coloured book pixels";

    const cv::Mat beside = distanceBand(s.fingers, size, working, 12, true) & book & ~hands;
    EXPECT_NEAR(meanGrey(after, fingers), meanGrey(after, beside), 25.0);

    const cv::Mat far = distanceBand(s.hands, size, working, 100, false);
    cv::Mat diff;
    cv::absdiff(before, after, diff);
    cv::Mat changed;
    cv::cvtColor(diff, changed, cv::COLOR_BGR2GRAY);
    changed = (changed > 0) & far;
    EXPECT_EQ(cv::countNonZero(changed), 0) << "pixels changed far from every finger";
}

struct Size
{
    const char *name;
    cv::Size photo;
    cv::Size mask;
};

// clang-format off
const Size kSizes[] = {
    {"NoLaser",  {1600, 1200}, {800, 600}},
    {"Laser",    {4000, 3000}, {2304, 1728}},
    {"Portrait", {1200, 1600}, {800, 1067}},   // over 1000 rows: working size keeps the aspect
    {"Wide",     {2560, 1440}, {1920, 1080}},
};
// clang-format on

// Each row runs a detector and its machine-type-2 twin on one scene (camera-sized scenes
// are costly to draw).
class DetectorTable : public ::testing::TestWithParam<std::tuple<bool, Size>>
{
};

TEST_P(DetectorTable, FindsBookAndPaintsFingersOut)
{
    const bool cots = std::get<0>(GetParam());
    const Size sz = std::get<1>(GetParam());
    fingerscene::Options o;
    o.size = sz.photo;
    o.cots = cots;
    o.seed = 7;
    // Scenes of the default size serve the quiet scenes too and are kept; the others only
    // this test uses.
    fingerscene::Scene own;
    const fingerscene::Scene &s
        = sz.photo == fingerscene::Options().size ? scene(o) : (own = sceneOnce(o));
    cv::Mat small;
    cv::resize(s.photo, small, sz.mask, 0, 0, cv::INTER_LINEAR);
    const double working = sz.mask.height > 1000 ? 800.0 : sz.mask.width; // working columns

    for (Detector d : cots ? std::vector<Detector> { Detector::Cot, Detector::CotK9Z }
                           : std::vector<Detector> { Detector::Bare, Detector::BareK9Z }) {
        SCOPED_TRACE(name(d));
        const Outcome r = run(d, s.photo, sz.mask);
        dump(std::string(name(d)) + sz.name, r);

        // Book box against the drawn book, in mask coordinates.
        cv::RotatedRect truthBox = RotatedBox::toLegacy(s.bookBox);
        truthBox.center *= r.maskScale;
        truthBox.size.width *= r.maskScale;
        truthBox.size.height *= r.maskScale;
        const Upright got = upright(r.box);
        const Upright want = upright(truthBox);
        EXPECT_LE(cv::norm(got.centre - want.centre), 0.02 * sz.mask.width);
        EXPECT_NEAR(got.width, want.width, 0.03 * want.width);
        EXPECT_NEAR(got.height, want.height, 0.03 * want.height);
        EXPECT_NEAR(got.angle, want.angle, 1.0);

        // The finger mask is in the deskewed frame of the returned box.
        cv::Mat truth = resized(s.fingers, sz.mask);
        cv::warpAffine(truth, truth, cv::getRotationMatrix2D(got.centre, got.angle, 1.0), sz.mask,
                       cv::INTER_NEAREST);
        const cv::Mat found = r.mask > 127;
        const double iou = static_cast<double>(cv::countNonZero(found & truth))
            / std::max(1, cv::countNonZero(found | truth));
        EXPECT_GE(iou, 0.5);

        checkFilled("smallImage", small, r.small, s, working);
        checkFilled("srcImage", s.photo, r.src, s, working);
    }
}

std::string tableName(const ::testing::TestParamInfo<std::tuple<bool, Size>> &info)
{
    return std::string(std::get<0>(info.param) ? "Cots" : "Bare") + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Fingers, DetectorTable,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kSizes)),
                         tableName);

// Scenes without fingers over the book: nothing is painted, the mask stays empty.
class QuietScenes : public ::testing::TestWithParam<Detector>
{
};

TEST_P(QuietScenes, NoHandsChangeNothing)
{
    fingerscene::Options o;
    o.hands = fingerscene::Hands::None;
    o.seed = 11;
    const fingerscene::Scene &s = scene(o);
    const Outcome r = run(GetParam(), s.photo, cv::Size(800, 600));
    EXPECT_EQ(cv::countNonZero(r.mask), 0);
    EXPECT_EQ(cv::norm(r.src, s.photo, cv::NORM_INF), 0.0);
    cv::Mat small;
    cv::resize(s.photo, small, r.small.size(), 0, 0, cv::INTER_LINEAR);
    EXPECT_EQ(cv::norm(r.small, small, cv::NORM_INF), 0.0);
    EXPECT_LE(cv::norm(r.box.center - s.bookBox.center * 0.5f), 0.02 * 800);
}

TEST_P(QuietScenes, FillModeZeroWritesOnlyTheMask)
{
    fingerscene::Options o;
    o.cots = usesCots(GetParam());
    o.seed = 7;
    const fingerscene::Scene &s = scene(o);
    const Outcome r = run(GetParam(), s.photo, cv::Size(800, 600), 0);
    EXPECT_GT(cv::countNonZero(r.mask), 0);
    EXPECT_EQ(cv::norm(r.src, s.photo, cv::NORM_INF), 0.0);
    cv::Mat small;
    cv::resize(s.photo, small, r.small.size(), 0, 0, cv::INTER_LINEAR);
    EXPECT_EQ(cv::norm(r.small, small, cv::NORM_INF), 0.0);
}

// One hand: the left fingers go, the right page edge is left alone.
TEST_P(QuietScenes, OneHand)
{
    fingerscene::Options o;
    o.hands = fingerscene::Hands::Left;
    o.cots = usesCots(GetParam());
    o.seed = 5;
    const fingerscene::Scene &s = scene(o);
    const Outcome r = run(GetParam(), s.photo, cv::Size(800, 600));
    EXPECT_EQ(cv::countNonZero(r.mask.colRange(400, 800)), 0);
    EXPECT_GT(cv::countNonZero(r.mask.colRange(0, 400)), 0);
    cv::Mat small;
    cv::resize(s.photo, small, r.small.size(), 0, 0, cv::INTER_LINEAR);
    checkFilled("smallImage", small, r.small, s, 800.0);
    checkFilled("srcImage", s.photo, r.src, s, 800.0);
}

// A right hand of four fingers so high that it covers the top of the centre band: only its
// lower corner gap is seen, which opens the right finger window as a single left gap opens
// the left.
TEST(CotCorners, OneRightGap)
{
    fingerscene::Options o;
    o.cots = true;
    o.seed = 9;
    o.rightHandAt = -0.31;
    o.fingers = 4;
    const fingerscene::Scene &s = scene(o);
    for (Detector d : { Detector::Cot, Detector::CotK9Z }) {
        SCOPED_TRACE(name(d));
        const Outcome r = run(d, s.photo, cv::Size(800, 600));
        dump(std::string(name(d)) + "OneRightGap", r);
        EXPECT_GT(cv::countNonZero(r.mask.colRange(400, 800)), 200);
        EXPECT_GT(cv::countNonZero(r.mask.colRange(0, 400)), 200);
    }
}

// Pictures the detectors cannot use: a zero box or the book box of the early exit, no
// pixel painted, no exception.
TEST_P(QuietScenes, BadInput)
{
    const Detector d = GetParam();
    fingerscene::Options o;
    o.cots = usesCots(d);
    o.seed = 7;
    const fingerscene::Scene &s = scene(o);
    fingerscene::Options dark = o;
    dark.book = false;
    dark.hands = fingerscene::Hands::None;
    const fingerscene::Scene &empty = scene(dark);

    struct Case
    {
        const char *what;
        const cv::Mat *photo;
        cv::Size mask;
    };
    // clang-format off
    const Case cases[] = {
        {"no book",      &empty.photo, {800, 600}},
        {"mask 1x1",     &s.photo,     {1, 1}},
        {"mask 19x15",   &s.photo,     {19, 15}},
        {"mask 20x15",   &s.photo,     {20, 15}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r;
        ASSERT_NO_THROW(r = run(d, *c.photo, c.mask));
        EXPECT_EQ(cv::countNonZero(r.mask), 0);
        EXPECT_EQ(cv::norm(r.src, *c.photo, cv::NORM_INF), 0.0);
        // The early box of a tiny mask lies within the mask.
        EXPECT_LE(r.box.size.width, c.mask.width * 1.5f);
        EXPECT_LE(r.box.size.height, c.mask.height * 1.5f);
    }
    {
        SCOPED_TRACE("no book: zero box");
        const Outcome r = run(d, empty.photo, { 800, 600 });
        EXPECT_EQ(r.box.size.width * r.box.size.height, 0.0f);
    }
    {
        SCOPED_TRACE("empty mask and empty photo");
        auto fun = std::make_unique<BookDetectFun>();
        cv::Mat src = s.photo.clone();
        cv::Mat small(600, 800, CV_8UC3, cv::Scalar::all(0));
        cv::Mat none;
        cv::RotatedRect box;
        ASSERT_NO_THROW(box = detect(*fun, d, src, small, none, 0.5f, 1));
        EXPECT_EQ(box.size.area(), 0.0f);
        cv::Mat mask = cv::Mat::zeros(600, 800, CV_8UC1);
        ASSERT_NO_THROW(box = detect(*fun, d, cv::Mat(), small, mask, 0.5f, 1));
        EXPECT_EQ(box.size.area(), 0.0f);
        EXPECT_EQ(cv::norm(src, s.photo, cv::NORM_INF), 0.0);
    }
}

std::string detectorName(const ::testing::TestParamInfo<Detector> &info)
{
    return name(info.param);
}

INSTANTIATE_TEST_SUITE_P(Fingers, QuietScenes,
                         ::testing::Values(Detector::Cot, Detector::CotK9Z, Detector::Bare,
                                           Detector::BareK9Z),
                         detectorName);

} // namespace
