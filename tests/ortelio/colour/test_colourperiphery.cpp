// The colour operations that no export reaches: reflectance frame, earlier seal variant,
// further seal-pattern operations, retinex and the retinex-based modes.
#include "colour/imagepattern.h"
#include "colour/msrcr1.h"
#include "colour/sealpattern.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Size and type are compared first because cv::norm throws on pictures that do not match. A
// largest difference of 0 then means that no channel of any pixel differs.
bool samePixels(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Only builds the path under gtest's temporary directory; no file is created.
std::string tempPath(const std::string &name)
{
    return (std::filesystem::path(::testing::TempDir()) / name).string();
}

// A light page on a dark table, warped a little.
cv::Mat pageOnTable(cv::Size size, bool seal)
{
    cv::Mat photo(size, CV_8UC3, cv::Scalar(8, 8, 8));
    // The corners go round the outline in order, as fillConvexPoly needs. At 1200 x 900 they are
    // (240, 112), (960, 90), (1020, 810) and (200, 787), so no side is upright or level.
    const std::vector<cv::Point> page = { { size.width / 5, size.height / 8 },
                                          { size.width * 4 / 5, size.height / 10 },
                                          { size.width * 17 / 20, size.height * 9 / 10 },
                                          { size.width / 6, size.height * 7 / 8 } };
    cv::fillConvexPoly(photo, page, cv::Scalar(215, 222, 226));
    // At 1200 x 900 the baselines run from row 180 to 180 + 9 * 900 / 16 = 686, so the text stays
    // on the page.
    for (int line = 0; line < 10; ++line)
        cv::putText(photo, "retinex page text",
                    cv::Point(size.width / 4, size.height / 5 + line * size.height / 16),
                    cv::FONT_HERSHEY_SIMPLEX, size.width / 900.0, cv::Scalar(35, 35, 35), 2);
    // Colours are in BGR order, so this ring is red. It is drawn last and lies over the lower text
    // lines.
    if (seal)
        cv::circle(photo, cv::Point(size.width * 3 / 5, size.height * 3 / 4), size.width / 14,
                   cv::Scalar(40, 40, 200), 8);
    return photo;
}

} // namespace

TEST(Reflectance, LogTransformsAndUpdate)
{
    SealPattern p;
    cv::Mat src(2, 2, CV_8UC1);
    src.at<uchar>(0, 0) = 0;
    src.at<uchar>(0, 1) = 255;
    src.at<uchar>(1, 0) = 100;
    src.at<uchar>(1, 1) = 255;
    cv::Mat dst(2, 2, CV_32FC1);
    // The return value is ln(255 + 1), about 5.545, and dst holds shares of it: black gives 0 and
    // 255 gives 1.
    EXPECT_NEAR(p.imageTransLog(src, dst), std::log(256.0), 1e-3);
    EXPECT_EQ(dst.at<float>(0, 0), 0.0f);
    EXPECT_NEAR(dst.at<float>(0, 1), 1.0f, 1e-6);

    cv::Mat logs(3, 3, CV_32FC1, cv::Scalar(0.3)), bytes(3, 3, CV_8UC1);
    p.imageTransFormLog(logs, bytes, 0.0f);
    EXPECT_EQ(cv::countNonZero(bytes != 1), 0);
    // e to the 50th is far beyond a byte, so the result has to stop at 255.
    logs.setTo(50.0);
    p.imageTransFormLog(logs, bytes, 1.0f);
    EXPECT_EQ(cv::countNonZero(bytes != 255), 0);

    const cv::Mat a(4, 5, CV_32FC1, cv::Scalar(0.2)), c(4, 5, CV_32FC1, cv::Scalar(0.8)),
        d(4, 5, CV_32FC1, cv::Scalar(0.4));
    float weight = 0;
    // With equal first and second pictures, c and d count alike: 0.5 x 0.8 + 0.5 x 0.4 = 0.6.
    cv::Mat r = p.diffTranslate(a, a, c, d, &weight);
    EXPECT_NEAR(r.at<float>(3, 4), 0.6f, 1e-6);
    EXPECT_FLOAT_EQ(weight, 0.5f);
    // A second picture that is 1 higher moves the weight to 0.7 for c and 0.3 for d, and 0.6 comes
    // on top: 0.12 + 0.56 + 0.6 = 1.28.
    r = p.diffTranslate(a, a + 1.0, c, d, &weight);
    EXPECT_NEAR(r.at<float>(0, 0), 0.3f * 0.4f + 0.7f * 0.8f + 0.6f, 1e-5);
    EXPECT_FLOAT_EQ(weight, 0.7f);

    const cv::Mat image(100, 100, CV_32FC1, cv::Scalar(0.5));
    cv::Mat estimate, out(100, 100, CV_32FC1, cv::Scalar(0));
    McannRutine routine;
    p.calImageReflect(image, estimate, out, &routine, 3, cv::Mat());
    // The floats are compared exactly, so a uniform picture has to give 1 with no rounding error.
    EXPECT_EQ(cv::countNonZero(out != 1.0f), 0);
}

TEST(EarlierSealVariant, CodesAndCallerPixels)
{
    SealPattern p;
    cv::Mat grey(100, 100, CV_8UC1, cv::Scalar(128));
    char jpg[] = "unused.jpg";
    // A one-channel picture is refused with -1; the colour pictures below return 0.
    EXPECT_EQ(p.detectO(grey, jpg), -1);

    const cv::Mat photo = pageOnTable(cv::Size(1200, 900), true);
    cv::Mat a = photo.clone();
    EXPECT_EQ(p.detectO(a, nullptr), 0);
    // The picture passed in is itself changed, which is why each call gets its own clone of photo.
    EXPECT_FALSE(samePixels(a, photo));
    cv::Mat b = photo.clone();
    // The library writes no file: a path is not read.
    std::string png = tempPath("earlier_seal_variant.png");
    // A file left by an earlier run would make the existence check below fail; remove does nothing
    // when there is none.
    std::filesystem::remove(png);
    EXPECT_EQ(p.detectO(b, png.data()), 0);
    EXPECT_TRUE(samePixels(a, b));
    EXPECT_FALSE(std::filesystem::exists(png));
}

// The pixels sit on both sides of each limit. For getSealMat red leads the larger of the other
// channels by 21, 20, 55 and 15, and only the leads of 21 and 55 give 255.
TEST(FurtherSealOperations, PixelRules)
{
    SealPattern p;
    // Values below 100 turn white in place, while 100 itself is kept.
    cv::Mat grey = (cv::Mat_<uchar>(1, 3) << 99, 100, 0);
    p.detectBlackPiex(grey);
    EXPECT_TRUE(samePixels(grey, (cv::Mat_<uchar>(1, 3) << 255, 100, 255)));

    // clang-format off
    const cv::Mat colour = (cv::Mat_<cv::Vec3b>(1, 4) << cv::Vec3b(100, 100, 121),
                            cv::Vec3b(100, 100, 120), cv::Vec3b(0, 200, 255),
                            cv::Vec3b(0, 240, 255));
    // clang-format on
    EXPECT_TRUE(samePixels(p.getSealMat(colour), (cv::Mat_<uchar>(1, 4) << 255, 0, 255, 0)));
    cv::Mat target(1, 4, CV_8UC1);
    // Each target pixel gets the largest of its three channels, whichever that is; the caller
    // allocates the target at the picture's size.
    p.getMaxThroughValue(colour, target);
    EXPECT_TRUE(samePixels(target, (cv::Mat_<uchar>(1, 4) << 121, 120, 255, 255)));
}

TEST(FurtherSealOperations, ClearOutRegionWithEmptyMask)
{
    SealPattern p;
    // The pixels are left uninitialised, so the expected result must not depend on them.
    const cv::Mat size(40, 50, CV_8UC1);
    cv::Mat picture(40, 50, CV_8UC3, cv::Scalar(0, 0, 0));
    const cv::Mat mask = cv::Mat::zeros(40, 50, CV_8UC1);
    // The rectangle reaches past the 50 x 40 picture, so the limits have to come from the
    // picture's own borders.
    p.clearOutRegion(size, picture, mask, cvRect(0, 0, 100, 100));
    // left 2, right 47, top 2, bottom 38
    cv::Mat expected(40, 50, CV_8UC3, cv::Scalar(0, 0, 0));
    // Both limits are included: 47 - 2 + 1 = 46 columns and 38 - 2 + 1 = 37 rows.
    expected(cv::Rect(2, 2, 46, 37)).setTo(cv::Scalar(255, 255, 255));
    // The bottom right pixel of the cleared area stays black; at() takes the row first.
    expected.at<cv::Vec3b>(38, 47) = cv::Vec3b(0, 0, 0);
    EXPECT_TRUE(samePixels(picture, expected));
}

TEST(FurtherSealOperations, LargestRegionAndWordEnhance)
{
    SealPattern p;
    cv::Mat mask = cv::Mat::zeros(200, 200, CV_8UC1);
    mask(cv::Rect(10, 10, 40, 40)).setTo(255);
    mask(cv::Rect(100, 100, 60, 60)).setTo(255);
    // The mask is reduced in place to its largest region: 60 x 60 = 3600 pixels win over 40 x 40 =
    // 1600.
    p.counterDetect_Large(mask);
    cv::Mat expected = cv::Mat::zeros(200, 200, CV_8UC1);
    expected(cv::Rect(100, 100, 60, 60)).setTo(255);
    EXPECT_TRUE(samePixels(mask, expected));

    // A picture only 9 rows high makes the call throw, while the 40 x 40 page below goes through.
    // The dark pixel makes a partial change before the throw visible.
    cv::Mat small(9, 30, CV_8UC1, cv::Scalar(200));
    small.at<uchar>(4, 15) = 0;
    const cv::Mat before = small.clone();
    const cv::Mat source(9, 30, CV_8UC1, cv::Scalar(7));
    EXPECT_THROW(p.wordEnhance(small, source, 0, 0), cv::Exception);
    EXPECT_TRUE(samePixels(small, before));

    cv::Mat page(40, 40, CV_8UC1, cv::Scalar(200));
    page(cv::Rect(10, 10, 3, 3)).setTo(20);
    const cv::Mat src(40, 40, CV_8UC1, cv::Scalar(99));
    p.wordEnhance(page, src, 0, 0);
    EXPECT_EQ(page.at<uchar>(11, 11), 13); // trunc(20 x 0.65)
}

TEST(FurtherSealOperations, EnhanceKeepsWhiteAndBlack)
{
    SealPattern p;
    for (int v : { 0, 255 }) {
        cv::Mat pic(60, 80, CV_8UC3, cv::Scalar::all(v));
        p.imageEnhance(pic);
        // countNonZero takes one channel only, so the 80 BGR pixels of a row are viewed as 240
        // single values.
        EXPECT_EQ(cv::countNonZero(pic.reshape(1) != v), 0) << v;
    }
}

TEST(Retinex, Kernels)
{
    Msrcr1 m;
    // The weights are in units of 1/1024, rounded to nearest. At sigma 0.5 the neighbour's share
    // is e^-2 / (1 + 2e^-2) = 0.1065, which gives 109, and the centre's 0.787 gives 806. The
    // caller frees the array with delete[].
    int *fast = m.CreateFastKernel(0.5);
    EXPECT_EQ(fast[0], 109);
    EXPECT_EQ(fast[1], 806);
    EXPECT_EQ(fast[2], 109);
    delete[] fast;
    double *exact = m.CreateKernel(0.5);
    EXPECT_NEAR(exact[0], std::exp(-2.0) / (1 + 2 * std::exp(-2.0)), 1e-12);
    delete[] exact;
    // clang-format off
    const std::pair<double, int> sums[] = {{1.0, 1025}, {11.0, 1029}, {30.0, 1022}, {200.0, 986}};
    // clang-format on
    for (const auto &[sigma, expected] : sums) {
        // The kernel comes back as a bare pointer, so its length is worked out again here: 6 sigma
        // truncated, plus one if even. Sigma 1 gives 7 and sigma 200 gives 1201; a larger count
        // would read past the array.
        const int size = (static_cast<int>(6 * sigma) % 2) ? static_cast<int>(6 * sigma)
                                                           : static_cast<int>(6 * sigma) + 1;
        int *w = m.CreateFastKernel(sigma);
        int sum = 0;
        for (int i = 0; i < size; ++i)
            sum += w[i];
        delete[] w;
        // Each weight is rounded by itself, so the sums miss 1024, by as much as 38 at sigma 200.
        EXPECT_EQ(sum, expected) << sigma;
    }
}

TEST(Retinex, Filters)
{
    Msrcr1 m;
    cv::Mat noise(64, 80, CV_8UC1);
    // The fixed seed gives the same noise on every run; the upper bound 256 is excluded.
    cv::RNG(4).fill(noise, cv::RNG::UNIFORM, 0, 256);

    cv::Mat a = noise.clone();
    // The IplImage header shares the Mat's pixels, so the filter changes a itself.
    IplImage ia = cvIplImage(a);
    // 6 x 0.3 truncates to 1, a single weight, which leaves the picture as it was.
    m.FastFilter(&ia, 0.3);
    EXPECT_TRUE(samePixels(a, noise));
    // clang-format off
    const std::pair<double, int> direct[] = {{0.34, 3}, {1.6, 9}};
    // clang-format on
    for (const auto &[sigma, aperture] : direct) {
        cv::Mat b = noise.clone(), expected;
        IplImage ib = cvIplImage(b);
        m.FastFilter(&ib, sigma);
        // Sigma only picks the aperture: 6 x 0.34 truncates to 2 and becomes 3, and 6 x 1.6
        // truncates to 9. The zeros let OpenCV derive the blur's own sigma from that aperture.
        cv::GaussianBlur(noise, expected, cv::Size(aperture, aperture), 0, 0, cv::BORDER_REPLICATE);
        EXPECT_TRUE(samePixels(b, expected)) << sigma;
    }
    cv::Mat c = noise.clone(), d = noise.clone();
    IplImage ic = cvIplImage(c), id = cvIplImage(d);
    // Sigma 500 has to act just like 200.
    m.FastFilter(&ic, 500);
    m.FastFilter(&id, 200);
    EXPECT_TRUE(samePixels(c, d));

    cv::Mat white(40, 40, CV_8UC1, cv::Scalar(255));
    IplImage iw = cvIplImage(white);
    // At sigma 11 the weights of CreateFastKernel sum to 1029. Over white such weights make 255 x
    // 1029 / 1024, about 256.2, which no byte holds, yet the result must stay 255.
    m.FilterGaussian(&iw, 11);
    EXPECT_EQ(cv::countNonZero(white != 255), 0);
}

TEST(Retinex, MultiScale)
{
    Msrcr1 m;
    double one[] = { 1.0 }, sigma[] = { 30.0 };
    cv::Mat flat(120, 160, CV_8UC1, cv::Scalar(90));
    IplImage f = cvIplImage(flat);
    // A flat picture does not differ from its surroundings, so only the last argument, 270,
    // remains, and it is held at 255.
    m.MultiScaleRetinex(&f, 1, one, sigma, 270, 270);
    EXPECT_EQ(cv::countNonZero(flat != 255), 0);

    cv::Mat some(30, 30, CV_8UC1, cv::Scalar(77));
    IplImage s = cvIplImage(some);
    // With no scales the picture's 77 plays no part and the last argument, 40, fills it.
    m.MultiScaleRetinex(&s, 0, one, sigma, 1, 40);
    EXPECT_EQ(cv::countNonZero(some != 40), 0);

    cv::Mat ramp(60, 60, CV_8UC1);
    for (int r = 0; r < 60; ++r)
        ramp.row(r).setTo(r * 4 + 10);
    cv::Mat halves = ramp.clone(), whole = ramp.clone();
    // Two half weights at the same sigma must add up to one full weight. The second call passes a
    // count of 1 and so needs only the first sigma.
    double two[] = { 0.5, 0.5 }, sigmas[] = { 10.0, 10.0 };
    IplImage h = cvIplImage(halves), w = cvIplImage(whole);
    m.MultiScaleRetinex(&h, 2, two, sigmas, 100, 128);
    m.MultiScaleRetinex(&w, 1, one, sigmas, 100, 128);
    EXPECT_TRUE(samePixels(halves, whole));

    cv::Mat colour(50, 50, CV_8UC3, cv::Scalar(40, 90, 160));
    colour(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(0, 0, 0));
    IplImage cc = cvIplImage(colour);
    m.MultiScaleRetinexCR(&cc, 1, one, sigma, 128, 128, 125.0, 1.0);
    EXPECT_EQ(colour.at<cv::Vec3b>(5, 5), cv::Vec3b(0, 0, 0)); // black stays black
}

TEST(RetinexModes, ChannelChecksAndPixelRules)
{
    ImagePattern ip;
    cv::Mat grey(50, 50, CV_8UC1, cv::Scalar(100));
    const cv::Mat before = grey.clone();
    char path[] = "unused.jpg";
    // One-channel input is refused: this mode returns an empty picture, and sealPattern leaves its
    // argument untouched.
    EXPECT_TRUE(ip.binaryPatternN(grey, path).empty());
    ip.sealPattern(grey, path);
    EXPECT_TRUE(samePixels(grey, before));

    const cv::Mat red
        = (cv::Mat_<cv::Vec3b>(1, 2) << cv::Vec3b(30, 30, 200), cv::Vec3b(255, 255, 255));
    // The usual grey of the red pixel would be 0.114 x 30 + 0.587 x 30 + 0.299 x 200, about 81.
    // Here it comes out lighter, at 129, and white stays white.
    EXPECT_TRUE(samePixels(ip.enHanceRed_Gray(red), (cv::Mat_<uchar>(1, 2) << 129, 255)));

    cv::Mat maxTarget(1, 1, CV_8UC1);
    ip.getMaxThroughValue((cv::Mat_<cv::Vec3b>(1, 1) << cv::Vec3b(10, 200, 30)), maxTarget);
    EXPECT_EQ(maxTarget.at<uchar>(0, 0), 200);

    // Compositions inside the rectangle where the document mask is 0 (and is not).
    cv::Mat y = (cv::Mat_<uchar>(1, 4) << 54, 55, 0, 54);
    const cv::Mat e(1, 4, CV_8UC1, cv::Scalar(123));
    // A pixel turns white only where d is 0 and y is at most 54. The second has y = 55 and the
    // third has d = 255, so both keep the 123 of e.
    const cv::Mat d = (cv::Mat_<uchar>(1, 4) << 0, 0, 255, 0);
    CvRect all = cvRect(0, 0, 4, 1);
    EXPECT_TRUE(samePixels(ip.addOutRect_grayPattern(y, e, &all, d),
                           (cv::Mat_<uchar>(1, 4) << 255, 123, 123, 255)));
    const cv::Mat colour(1, 4, CV_8UC3, cv::Scalar(60, 60, 60));
    const cv::Mat out = ip.addColor_sealPattern(colour, y, e, cv::Mat(), &all, d);
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
    // The colour picture is a neutral 60, so the kept pixel takes the 123 of e in all three
    // channels.
    EXPECT_EQ(out.at<cv::Vec3b>(0, 2), cv::Vec3b::all(123));
}

TEST(RetinexModes, BoxClearingAndWorkRegion)
{
    ImagePattern ip;
    cv::Mat picture(200, 300, CV_8UC3, cv::Scalar(100, 100, 100));
    cv::Mat grey(200, 300, CV_8UC1, cv::Scalar(100));
    // Inside the box the grey is set to 0 only where all three channels are below 30. This pixel
    // qualifies; the next, with a blue of 30, keeps its 17.
    picture.at<cv::Vec3b>(100, 200) = cv::Vec3b(29, 29, 29);
    grey.at<uchar>(100, 200) = 17;
    picture.at<cv::Vec3b>(101, 200) = cv::Vec3b(30, 29, 29);
    grey.at<uchar>(101, 200) = 17;
    // The box is in coordinates of the half-size copy. Divided by 0.5 it is centred on (200, 100)
    // and measures 80 x 40, so it covers columns 160 to 240 and rows 80 to 120, both ends
    // included.
    const CvBox2D box = cvBox2D(cvPoint2D32f(100, 50), cvSize2D32f(40, 20), 0);
    const cv::Mat mask = ip.clearRectOutPiex(picture, grey, cv::Mat(), box, 0.5f, cv::Mat());
    cv::Mat inside = cv::Mat::zeros(200, 300, CV_8UC1);
    inside(cv::Rect(160, 80, 81, 41)).setTo(255);
    EXPECT_TRUE(samePixels(mask, inside));
    EXPECT_EQ(grey.at<uchar>(10, 10), 0);
    EXPECT_EQ(picture.at<cv::Vec3b>(10, 10), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(grey.at<uchar>(100, 200), 0);
    EXPECT_EQ(grey.at<uchar>(101, 200), 17);
    EXPECT_EQ(grey.at<uchar>(90, 170), 100);

    const cv::Mat big(1500, 2000, CV_8UC1, cv::Scalar(9));
    // The rectangle grows by 10 on each side and is cut at the picture: columns 1490 to 2000 give
    // 510, and 600 + 20 rows give 620. The caller's rectangle is updated too.
    CvRect r = cvRect(1500, 100, 600, 600);
    EXPECT_EQ(ip.effectRegionMat(big, &r).size(), cv::Size(510, 620));
    EXPECT_EQ(r.x, 1490);
    // For this rectangle near the corner the whole picture comes back instead of a widened cut.
    r = cvRect(5, 5, 500, 600);
    EXPECT_EQ(ip.effectRegionMat(big, &r).size(), big.size());
}

TEST(RetinexModes, PageOnDarkTable)
{
    ImagePattern ip;
    cv::Mat photo = pageOnTable(cv::Size(1600, 1200), false);
    char unused[] = "";
    const cv::Mat page = ip.binaryPatternN(photo, unused);
    // These two are assertions because the at() calls below rely on the size and type.
    ASSERT_EQ(page.size(), photo.size());
    ASSERT_EQ(page.type(), CV_8UC1);
    EXPECT_EQ(photo.at<cv::Vec3b>(5, 5), cv::Vec3b(0, 0, 0)) << "the table is blackened";
    EXPECT_EQ(page.at<uchar>(5, 5), 255);
    EXPECT_EQ(page.at<uchar>(1195, 1595), 255);

    // A new photo is drawn because the call above blackened the table in the first one.
    cv::Mat sealPhoto = pageOnTable(cv::Size(1600, 1200), true);
    ip.sealPattern(sealPhoto, unused);
    EXPECT_EQ(sealPhoto.at<cv::Vec3b>(5, 5), cv::Vec3b(255, 255, 255)) << "result in place";
}

TEST(RetinexModes, UniformLightPicture)
{
    ImagePattern ip;
    cv::Mat photo(2000, 3000, CV_8UC3, cv::Scalar(200, 200, 200));
    // Taken before the call, which receives photo itself and blackens the surroundings when it
    // finds a page, as in the test above.
    const cv::Mat before = photo.clone();
    char unused[] = "";
    const cv::Mat page = ip.binaryPatternN(photo, unused);
    EXPECT_TRUE(samePixels(photo, before));
    EXPECT_EQ(cv::countNonZero(page != 255), 0);
}
