#include "core/codecs.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

cv::Mat drawnPicture()
{
    cv::Mat picture(48, 64, CV_8UC3, cv::Scalar(240, 235, 225));
    cv::rectangle(picture, { 8, 6 }, { 40, 30 }, cv::Scalar(20, 40, 200), cv::FILLED);
    cv::line(picture, { 0, 47 }, { 63, 10 }, cv::Scalar(10, 10, 10), 2);
    return picture;
}

bool samePixels(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

// The library this program was built with: every function is found and works, lossless
// pictures come back as written.
TEST(Codecs, BuiltLibraryReadsAndWrites)
{
    const cv::Mat picture = drawnPicture();
    const std::string path = testing::TempDir() + "codecs-built.png";
    std::filesystem::remove(path);
    ASSERT_TRUE(codecs::imwrite(path, picture));
    EXPECT_TRUE(samePixels(codecs::imread(path, cv::IMREAD_COLOR), picture));
    std::vector<uchar> encoded;
    ASSERT_TRUE(codecs::imencode(".png", picture, encoded));
    EXPECT_TRUE(samePixels(codecs::imdecode(encoded, cv::IMREAD_COLOR), picture));
    EXPECT_EQ(codecs::loadError(), "");
    std::filesystem::remove(path);
}

// A library that isn't there, and one that is but has no codecs: every call fails as OpenCV's
// does on an unreadable or unwritable file, nothing is written, and the message names the
// library and says why (the loader's own words).
TEST(Codecs, MissingLibraryOrFunctionFailsAndSaysWhy)
{
    const cv::Mat picture = drawnPicture();
    const std::string existing = testing::TempDir() + "codecs-existing.png";
    ASSERT_TRUE(codecs::imwrite(existing, picture));
    std::vector<uchar> encoded;
    ASSERT_TRUE(codecs::imencode(".png", picture, encoded));
    // clang-format off
    struct { const char *soname; std::vector<std::string> said; } cases[] = {
        {"libopencv_imgcodecs_absent.so.406",
         {"The OpenCV library libopencv_imgcodecs_absent.so.406 can't be loaded",
          "cannot open shared object file", "install it"}},
        {"libopencv_core.so.406",
         {"The OpenCV library libopencv_core.so.406 has no cv::imread", "undefined symbol",
          "install the version this program was built for"}},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.soname);
        const codecs::Library library(c.soname);
        EXPECT_FALSE(library.ok());
        for (const std::string &words : c.said)
            EXPECT_NE(library.error().find(words), std::string::npos) << library.error();
        EXPECT_TRUE(library.imread(existing, cv::IMREAD_COLOR).empty());
        EXPECT_TRUE(library.imdecode(encoded, cv::IMREAD_COLOR).empty());
        std::vector<uchar> out { 1, 2, 3 };
        EXPECT_FALSE(library.imencode(".png", picture, out, {}));
        const std::string target = testing::TempDir() + "codecs-missing.png";
        std::filesystem::remove(target);
        EXPECT_FALSE(library.imwrite(target, picture, {}));
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    std::filesystem::remove(existing);
}
