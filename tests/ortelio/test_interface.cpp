/*
 * Calls the exported picture functions of ortelio on generated scenes and checks their return
 * codes, what a failed call does to its outputs, and that the caller's pixels stay as they were.
 * Small wrappers fill in throwaway outputs and fixed options, so that a table row needs little
 * more than a picture and an expected code. Two tables of lambdas feed parameterized tests, one
 * row to a test; the other tests look at outputs, odd sizes and threads. Pictures at namespace
 * scope are shared, and copying a cv::Mat shares its pixels too, so code that writes into one must
 * clone it first.
 */
#include "ortelio/ortelio.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const cv::Mat kEmpty;

// A white page on a dark desk, upright, well inside a 1280 x 960 picture.
cv::Mat pageScene(int type = CV_8UC3)
{
    // The constructor takes rows before columns while points are x before y: the picture is 1280
    // wide, and the corner { 900, 800 } lies 380 columns from the right edge and 160 rows from the
    // bottom.
    cv::Mat scene(960, 1280, CV_8UC3, cv::Scalar(35, 40, 45));
    const cv::Point corners[4] = { { 420, 150 }, { 880, 170 }, { 900, 800 }, { 400, 790 } };
    cv::fillConvexPoly(scene, corners, 4, cv::Scalar(235, 238, 240), cv::LINE_AA);
    if (type == CV_8UC4)
        cv::cvtColor(scene, scene, cv::COLOR_BGR2BGRA);
    return scene;
}

const cv::Mat kGrey(480, 640, CV_8UC1, cv::Scalar(128)); // one channel
const cv::Mat kDeep(480, 640, CV_16UC3, cv::Scalar(9000, 9000, 9000)); // 16 bits
const cv::Mat kDark(480, 640, CV_8UC3, cv::Scalar(30, 30, 30)); // no document
// A photo 2500 columns wide takes the laser path proper (narrower ones may be only cropped).
const cv::Mat kDarkWide(600, 2500, CV_8UC3, cv::Scalar(30, 30, 30));

int border(const cv::Mat &src)
{
    // Nine neighbours in one array serve as the nine separate outputs. They are dropped on return;
    // only the code goes back.
    float f[9];
    return findDOCBorder(src, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]);
}

int multi(const cv::Mat &src)
{
    int count = 0;
    // One row for each of the nine output arrays, with room for ten documents in each. The
    // odd-size test holds the library to a count of at most 10, the most such a row can take.
    float f[9][10];
    return findDOCMultiBorder(src, &count, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
}

int noLaser(const cv::Mat &src)
{
    cv::Mat whole, left, right;
    int info[2] = { 0, 0 };
    return bookSpreadNoLaser(src, whole, left, right, 1, info, 0, 0, 0);
}

int laser(const cv::Mat &photo, const cv::Mat &off, const cv::Mat &on, int splitPages)
{
    cv::Mat whole, left, right;
    int info[2] = { 0, 0 };
    return bookSpreadWithLaser(photo, off, on, whole, left, right, splitPages, info, 0, 0, 0);
}

int blackBorder(const cv::Mat &src)
{
    // The copy shares its pixels with src. A crop that only replaces img leaves the caller alone,
    // but a write into the pixels would reach src, and CallerPicture would see it.
    cv::Mat img = src;
    return tuvo_RL_blackBorderR(img);
}

int correctAuto(const cv::Mat &src)
{
    cv::Mat out;
    return CorrectQuadAuto(src, out);
}

// CorrectQuad gets a bare pointer and no length, so quad must hold four points. Taken by value, it
// also keeps any change made through that pointer away from the caller.
int correct(const cv::Mat &src, std::vector<cv::Point> quad)
{
    cv::Mat out;
    return CorrectQuad(src, out, quad.data());
}

int quad(const cv::Mat &src)
{
    cv::Point q[4];
    return findQuad(src, q);
}

// The corners that pageScene() draws, but starting at the bottom left and going clockwise on the
// screen. Moving the page there means moving these as well.
const std::vector<cv::Point> kPageCorners
    = { { 400, 790 }, { 420, 150 }, { 880, 170 }, { 900, 800 } };

struct CodeCase
{
    const char *name;
    // Holds the call back until its test runs. The table is built before main, and a row that
    // called the library at that point would do so outside any test.
    std::function<int()> call;
    int code;
};

// clang-format off
const CodeCase kCodeCases[] = {
    {"setMachineType_any",          [] { return setMachineType(7); }, 0},
    {"setMachineType_zero",         [] { return setMachineType(0); }, 0},
    {"noLaser_empty",               [] { return noLaser(kEmpty); }, -1},
    {"noLaser_wrongType",           [] { return noLaser(kGrey); }, -2},
    {"noLaser_noOutput",            [] { return noLaser(kDark); }, -2},
    {"laser_emptyPhoto",            [] { return laser(kEmpty, kDark, kDark, 1); }, -1},
    {"laser_emptyLaserFrame",       [] { return laser(kDark, kDark, kEmpty, 1); }, -1},
    {"laser_wrongType",             [] { return laser(kDark, kGrey, kDark, 1); }, -2},
    {"laser_noCombinedPicture",     [] { return laser(kDarkWide, kDark, kDark, 0); }, -2},
    {"laser_noPages",               [] { return laser(kDarkWide, kDark, kDark, 1); }, -2},
    {"laser_otherRequestNothing",   [] { return laser(kDarkWide, kDark, kDark, 2); }, -2},
    // No laser lines: the crop of a narrow photo has the desk in its corners; the photo
    // alone's page has not, and is given (1).
    {"laser_narrowPhotoAlone",      [] { return laser(pageScene(), kDark, kDark, 0); }, 1},
    {"border_empty",                [] { return border(kEmpty); }, -1},
    {"border_wrongType",            [] { return border(kGrey); }, -2},
    {"border_deep",                 [] { return border(kDeep); }, -2},
    {"border_page",                 [] { return border(pageScene()); }, 0},
    {"border_pageBgra",             [] { return border(pageScene(CV_8UC4)); }, 0},
    {"border_nothing",              [] { return border(kDark); }, -3},
    {"multi_empty",                 [] { return multi(kEmpty); }, -1},
    {"multi_wrongType",             [] { return multi(kDeep); }, -2},
    {"multi_page",                  [] { return multi(pageScene()); }, 0},
    {"blackBorder_empty",           [] { return blackBorder(kEmpty); }, -1},
    {"blackBorder_wrongType",       [] { return blackBorder(kGrey); }, -2},
    {"blackBorder_page",            [] { return blackBorder(pageScene()); }, 0},
    {"correctAuto_empty",           [] { return correctAuto(kEmpty); }, -1},
    {"correctAuto_wrongType",       [] { return correctAuto(kGrey); }, -2},
    {"correctAuto_noDocument",      [] { return correctAuto(kDark); }, -2},
    {"correctAuto_page",            [] { return correctAuto(pageScene()); }, 0},
    {"correct_empty",               [] { return correct(kEmpty, kPageCorners); }, -1},
    {"correct_noUsableCorners",     [] { return correct(pageScene(), {{0, 10}, {0, 20}, {-5, 30}, {0, 40}}); }, -3},
    {"correct_noCorners",           [] { cv::Mat out; return CorrectQuad(pageScene(), out, nullptr); }, -3},
    {"correct_degenerate",          [] { return correct(pageScene(), {{1, 10}, {0, 20}, {-5, 30}, {0, 40}}); }, -2},
    {"correct_wrongType",           [] { return correct(kDeep, kPageCorners); }, -2},
    {"correct_page",                [] { return correct(pageScene(), kPageCorners); }, 0},
    {"correct_pageBgra",            [] { return correct(pageScene(CV_8UC4), kPageCorners); }, 0},
    {"quad_noArray",                [] { return findQuad(kEmpty, nullptr); }, -6},
    {"quad_empty",                  [] { return quad(kEmpty); }, -2},
    {"quad_wrongType",              [] { return quad(kGrey); }, -2},
    {"quad_noOutline",              [] { return quad(kDark); }, -3},
    {"quad_page",                   [] { return quad(pageScene()); }, 0},
};
// clang-format on

class ResultCodes : public testing::TestWithParam<CodeCase>
{
};

// The code must match exactly, not just be negative: callers can tell an empty picture (-1) from a
// wrong type (-2), and a change between the two fails here.
TEST_P(ResultCodes, Table)
{
    EXPECT_EQ(GetParam().call(), GetParam().code);
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Exports, ResultCodes, testing::ValuesIn(kCodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OrtelioInterface, VersionText)
{
    // Stops the test on null, since building a std::string from a null pointer is undefined.
    ASSERT_NE(getVesion(), nullptr);
    EXPECT_EQ(std::string(getVesion()), "20251030");
    EXPECT_EQ(getVesion(), getVesion()); // one static text for the life of the library
}

TEST(OrtelioInterface, PictureExportsGiveEmptyForEmptyOrWrongInput)
{
    // These functions return a picture instead of a code, so an empty Mat is how a failure reaches
    // the caller.
    EXPECT_TRUE(imagePattern_BlackWhite(kEmpty).empty());
    EXPECT_TRUE(imagePattern_Seal(kEmpty).empty());
    EXPECT_TRUE(imagePattern_IDcardBG(kEmpty).empty());
    EXPECT_TRUE(inpainBorder(kEmpty).empty());
    EXPECT_TRUE(inpainBorder(kGrey).empty());
    EXPECT_FALSE(inpainBorder(pageScene(CV_8UC4)).empty());
    EXPECT_FALSE(inpainBorder(pageScene()).empty());
}

TEST(OrtelioInterface, FailuresLeaveOutputsAlone)
{
    // Each element starts as its index plus one, so the loop below can tell an untouched output
    // from one that was cleared: f[0] must still be 1 and f[8] still 9.
    float f[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    EXPECT_EQ(findDOCBorder(kEmpty, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]),
              -1);
    EXPECT_EQ(findDOCBorder(kGrey, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]),
              -2);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f[i], i + 1);

    // A nonzero start shows whether a failed call clears the count. The array a is not read, so it
    // needs no start values.
    int count = 4;
    float a[9][10];
    EXPECT_EQ(
        findDOCMultiBorder(kEmpty, &count, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]),
        -1);
    EXPECT_EQ(count, 4);

    const cv::Mat previous(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    // out shares the buffer of previous. Equal data pointers after a failure mean that out was
    // neither released nor given a new picture.
    cv::Mat out = previous;
    EXPECT_EQ(CorrectQuadAuto(kDark, out), -2);
    EXPECT_EQ(out.data, previous.data);
    // No x here is above zero, which gives -3. The correct_degenerate row differs only in its
    // first x, 1 instead of 0, and expects -2.
    std::vector<cv::Point> bad = { { 0, 10 }, { 0, 20 }, { -5, 30 }, { 0, 40 } };
    EXPECT_EQ(CorrectQuad(pageScene(), out, bad.data()), -3);
    EXPECT_EQ(out.data, previous.data);

    cv::Point q[4] = { { 7, 7 }, { 7, 7 }, { 7, 7 }, { 7, 7 } };
    EXPECT_EQ(findQuad(kDark, q), -3);
    EXPECT_EQ(q[3], cv::Point(7, 7));

    // This export takes its picture and gives its result through the same argument, so a refused
    // picture must come back at its old 640 x 480.
    cv::Mat grey = kGrey;
    EXPECT_EQ(tuvo_RL_blackBorderR(grey), -2);
    EXPECT_EQ(grey.size(), kGrey.size());
}

TEST(OrtelioInterface, BookExportsReleaseStaleOutputs)
{
    // Filled outputs, as a caller would have them after an earlier scan. Both book exports must
    // empty them even when they fail, or old pages could pass for new ones.
    cv::Mat whole(4, 4, CV_8UC3), left(4, 4, CV_8UC3), right(4, 4, CV_8UC3);
    int info[2] = { 0, 0 };
    EXPECT_EQ(bookSpreadWithLaser(kDarkWide, kDark, kDark, whole, left, right, 2, info, 0, 0, 0),
              -2);
    EXPECT_TRUE(whole.empty() && left.empty() && right.empty());
    // The call above has already emptied whole, so it needs a new buffer before the second export
    // can show that it releases it.
    whole.create(4, 4, CV_8UC3);
    EXPECT_EQ(bookSpreadNoLaser(kEmpty, whole, left, right, 0, info, 0, 0, 0), -1);
    EXPECT_TRUE(whole.empty());
}

// A page with dark print and a red stamp on a grey desk, so that every export has work to
// do on it; 1600 columns so that the book path goes past its width check.
cv::Mat printedScene(int type)
{
    cv::Mat scene(1200, 1600, CV_8UC3, cv::Scalar(70, 75, 80));
    const cv::Point corners[4] = { { 420, 120 }, { 1180, 140 }, { 1200, 1100 }, { 400, 1090 } };
    cv::fillConvexPoly(scene, corners, 4, cv::Scalar(228, 232, 236), cv::LINE_AA);
    // Baselines run from 200 to 980 in steps of 30, which gives 27 lines of print, all between the
    // page's top and bottom edges.
    for (int y = 200; y < 1000; y += 30)
        cv::putText(scene, "The survey of the northern coast", { 470, y }, cv::FONT_HERSHEY_SIMPLEX,
                    0.9, cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
    cv::circle(scene, { 1000, 950 }, 60, cv::Scalar(40, 40, 200), 6, cv::LINE_AA);
    if (type == CV_8UC4) {
        cv::cvtColor(scene, scene, cv::COLOR_BGR2BGRA);
        // An alpha that differs from 255, so that a write into it shows.
        cv::Mat alpha(scene.size(), CV_8UC1);
        // The upper bound is exclusive, so the values run from 100 to 199.
        cv::randu(alpha, 100, 200);
        // A pair of channel numbers, source then destination: the single channel of alpha goes
        // into channel 3 of scene, and the three colours stay.
        const int fromTo[] = { 0, 3 };
        cv::mixChannels(&alpha, 1, &scene, 1, fromTo, 1);
    }
    return scene;
}

// A row of the unchanged-picture test. The call returns nothing because the outcome doesn't matter
// here: the pixels must survive success and failure alike.
struct KeepCase
{
    const char *name;
    std::function<void(const cv::Mat &)> call;
};

// Every export that takes a picture (getVesion and setMachineType take none).
// clang-format off
const KeepCase kKeepCases[] = {
    {"bookSpreadNoLaser",   [](const cv::Mat &m) { noLaser(m); }},
    {"bookSpreadWithLaser", [](const cv::Mat &m) { laser(m, m, m, 0); }},
    {"inpainBorder",        [](const cv::Mat &m) { inpainBorder(m); }},
    {"BlackWhite",          [](const cv::Mat &m) { imagePattern_BlackWhite(m); }},
    {"Seal",                [](const cv::Mat &m) { imagePattern_Seal(m); }},
    {"IDcardBG",            [](const cv::Mat &m) { imagePattern_IDcardBG(m); }},
    {"findDOCBorder",       [](const cv::Mat &m) { border(m); }},
    {"findDOCMultiBorder",  [](const cv::Mat &m) { multi(m); }},
    {"blackBorderR",        [](const cv::Mat &m) { blackBorder(m); }},
    {"CorrectQuadAuto",     [](const cv::Mat &m) { correctAuto(m); }},
    {"CorrectQuad",         [](const cv::Mat &m) { correct(m, {{400, 1090}, {420, 120}, {1180, 140}, {1200, 1100}}); }},
    {"findQuad",            [](const cv::Mat &m) { quad(m); }},
};
// clang-format on

class CallerPicture : public testing::TestWithParam<KeepCase>
{
};

TEST_P(CallerPicture, StaysByteForByteInBgrAndBgra)
{
    for (const int type : { CV_8UC3, CV_8UC4 }) {
        const cv::Mat source = printedScene(type);
        // A deep copy is needed, because a const cv::Mat guards only its header: a callee can
        // still write to the pixels through a copy of it.
        const cv::Mat before = source.clone();
        GetParam().call(source);
        // cv::norm needs two pictures of the same type, so a changed type has to stop the test
        // first.
        ASSERT_EQ(source.type(), type);
        // NORM_INF is the largest difference over all pixels and channels, so 0 means that not one
        // byte changed, alpha included.
        EXPECT_EQ(cv::norm(source, before, cv::NORM_INF), 0.0)
            << GetParam().name << " channels " << CV_MAT_CN(type);
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, CallerPicture, testing::ValuesIn(kKeepCases),
                         [](const testing::TestParamInfo<KeepCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(OrtelioInterface, TinyAndOddPicturesGiveCodesNotCrashes)
{
    // clang-format off
    const cv::Size sizes[] = {{1, 1}, {2, 3}, {5, 5}, {9, 9}, {13, 11}, {1, 2000}, {2000, 1}, {3000, 4}};
    // clang-format on
    for (const cv::Size &size : sizes) {
        // One flat light colour, so there is no outline to find. The checks below accept a range
        // of codes, since what matters is a defined answer at each size.
        const cv::Mat src(size, CV_8UC3, cv::Scalar(200, 210, 220));
        const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
        float f[9];
        const int b
            = findDOCBorder(src, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]);
        EXPECT_TRUE(b == 0 || b == -2 || b == -3) << at;
        int count = 0;
        float a[9][10];
        const int m
            = findDOCMultiBorder(src, &count, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
        EXPECT_TRUE(m == 0 || m == -2) << at;
        EXPECT_GE(count, 0) << at;
        EXPECT_LE(count, 10) << at;
        cv::Point q[4];
        const int fq = findQuad(src, q);
        // The lower limit of -5 leaves out -6, the code for a null array, which can't apply to q.
        EXPECT_LE(fq, 0) << at;
        EXPECT_GE(fq, -5) << at;
        cv::Mat out;
        EXPECT_LE(CorrectQuadAuto(src, out), 0) << at;
        // The outermost pixels, clockwise from the top left. At 2000 x 1 they fall together in
        // pairs, (0, 0) twice and (1999, 0) twice, and the call must still return a code.
        std::vector<cv::Point> corners = { { 0, 0 },
                                           { size.width - 1, 0 },
                                           { size.width - 1, size.height - 1 },
                                           { 0, size.height - 1 } };
        // In a picture one column wide all four corners have x 0, as in the unusable-corner cases,
        // so 1 x 1 and 1 x 2000 skip this call.
        if (size.width > 1) {
            EXPECT_LE(CorrectQuad(src, out, corners.data()), 0) << at;
        }
        cv::Mat img = src;
        const int bb = tuvo_RL_blackBorderR(img);
        EXPECT_TRUE(bb == 0 || bb == -2) << at;
        // Cut or refused, the caller must still hold a picture afterwards.
        EXPECT_FALSE(img.empty()) << at;
        const cv::Mat painted = inpainBorder(src);
        EXPECT_TRUE(painted.empty() || painted.cols <= size.width) << at;
    }
}

TEST(OrtelioInterface, StatelessExportsShareAPictureAcrossThreads)
{
    // One camera frame read by several threads at once, as the camera threads and the GUI do.
    const cv::Mat frame = pageScene();
    const cv::Mat before = frame.clone();
    // The reference results come from this thread alone, before the others start.
    float want[9];
    ASSERT_EQ(border(frame), 0);
    findDOCBorder(frame, &want[0], &want[1], &want[2], &want[3], &want[4], &want[5], &want[6],
                  &want[7], &want[8]);
    cv::Point wantQuad[4];
    ASSERT_EQ(findQuad(frame, wantQuad), 0);
    const cv::Mat wantPainted = inpainBorder(frame).clone();

    // One counter per thread, so no lock is needed: each thread writes its own element, and the
    // vector keeps its size while they run.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it. The rest is captured by reference,
        // which holds only because the threads are joined before those variables go away.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                float f[9];
                findDOCBorder(frame, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]);
                cv::Point q[4];
                findQuad(frame, q);
                const cv::Mat painted = inpainBorder(frame);
                // Floats are compared exactly on purpose: the same frame must give the same bits
                // in all 20 rounds, and a small drift would point to shared state.
                bool same = std::equal(f, f + 9, want) && std::equal(q, q + 4, wantQuad)
                    && cv::norm(painted, wantPainted, cv::NORM_INF) == 0.0;
                mismatches[t] += same ? 0 : 1;
            }
        });
    }
    // Joining comes before the counters are read, and a std::thread destroyed without it would end
    // the program.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    EXPECT_EQ(cv::norm(frame, before, cv::NORM_INF), 0.0);
}

TEST(OrtelioInterface, DarkPictureKeepsItsBlackBorder)
{
    // No light region at all: nothing to measure the border against, nothing is cut.
    cv::Mat img = kDark.clone();
    // The clone has its own buffer. An unchanged address afterwards rules out a new picture of the
    // same size, which the size check alone would let through.
    const uchar *data = img.data;
    EXPECT_EQ(tuvo_RL_blackBorderR(img), 0);
    EXPECT_EQ(img.size(), kDark.size());
    EXPECT_EQ(img.data, data);
}

} // namespace
