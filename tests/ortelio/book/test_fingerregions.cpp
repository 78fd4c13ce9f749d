// The skin regions' cut out of the page mask at working size against the step as first
// written (the skin mask's page columns from cv::reduce, each region judged on a whole copy of
// the mask): the same labels, the same mask and count, and each region judged alike, for
// fingers over the page's sides, at the picture's edges, beside the page, in its middle, over
// its top and bottom, in the picture's corners, several, small and none.
#include "book/roughdetect.h"

#include "core/rotatedbox.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <ostream>
#include <vector>

namespace {

using Contours = std::vector<std::vector<cv::Point>>;

Contours externalContours(const cv::Mat &mask)
{
    Contours contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    return contours;
}

std::vector<cv::Point> boxCorners(const cv::RotatedRect &box)
{
    std::vector<cv::Point> corners;
    for (const cv::Point2f &p : RotatedBox::points(box))
        corners.emplace_back(cvRound(p.x), cvRound(p.y));
    return corners;
}

cv::Mat rect(int w, int h)
{
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(w, h));
}

template<typename Rule> int markSkin(const cv::Mat &image, cv::Mat mask, Rule rule)
{
    int count = 0;
    for (int y = 0; y < image.rows; ++y) {
        const cv::Vec3b *p = image.ptr<cv::Vec3b>(y);
        uchar *m = mask.ptr<uchar>(y);
        for (int x = 0; x < image.cols; ++x) {
            const bool skin = rule(p[x][2], p[x][1], p[x][0]);
            m[x] = skin ? 255 : 0;
            count += skin;
        }
    }
    return count;
}

// The judgement and the step as first written.
bool oldLegal(cv::Mat pageMask, const Contours &contours, int contourIndex)
{
    if (contourIndex < 0 || contourIndex >= static_cast<int>(contours.size()) || pageMask.empty())
        return false;
    cv::Mat pageCopy = pageMask.clone();
    cv::drawContours(pageCopy, contours, contourIndex, cv::Scalar(0), cv::FILLED, cv::LINE_8);
    // The region is worked on in its own box and the erosion's reach about it (all 0 there):
    // nothing outside holds a pixel of it.
    const cv::Rect box = (cv::boundingRect(contours[static_cast<size_t>(contourIndex)])
                          + cv::Size(4, 4) - cv::Point(2, 2))
        & cv::Rect(0, 0, pageMask.cols, pageMask.rows);
    if (box.empty()) // a region off the mask has no pixel in the page box
        return false;
    cv::Mat fingerArea = cv::Mat::zeros(box.size(), CV_8UC1);
    cv::drawContours(fingerArea, contours, contourIndex, cv::Scalar(255), cv::FILLED, cv::LINE_8,
                     cv::noArray(), INT_MAX, -box.tl());
    cv::dilate(pageCopy, pageCopy, rect(3, 3));

    const Contours page = externalContours(pageCopy);
    if (page.empty())
        return false;
    size_t largest = 0;
    for (size_t k = 1; k < page.size(); ++k)
        if (page[k].size() > page[largest].size())
            largest = k;
    const std::vector<cv::Point> corners = boxCorners(RotatedBox::minAreaRect(page[largest]));
    pageCopy.setTo(0);
    cv::fillPoly(pageCopy, std::vector<std::vector<cv::Point>> { corners }, cv::Scalar(255),
                 cv::LINE_8);

    const int area = cv::countNonZero(fingerArea == 255);
    cv::bitwise_and(fingerArea, pageCopy(box), fingerArea);
    cv::erode(fingerArea, fingerArea, rect(5, 5));
    const int overlap = cv::countNonZero(fingerArea == 255);
    return overlap > 120 && static_cast<float>(overlap / static_cast<double>(area)) < 0.35;
}

cv::Mat oldTotal(cv::Mat workImage, cv::Mat pageMask, int *fingerCount)
{
    cv::Mat labels = cv::Mat::zeros(pageMask.size(), CV_8UC1);
    if (workImage.type() != CV_8UC3 || pageMask.type() != CV_8UC1
        || workImage.size() != pageMask.size())
        return labels;
    // Bands of rows at once: each writes its own rows.
    cv::parallel_for_(cv::Range(0, workImage.rows), [&](const cv::Range &rows) {
        markSkin(workImage.rowRange(rows), labels.rowRange(rows),
                 [](int r, int g, int b) { return r > 30 && r - g > 25 && r - b > 25; });
    });
    cv::medianBlur(labels, labels, 3);
    cv::dilate(labels, labels, rect(7, 7), cv::Point(3, 3), 2);

    // Page columns: those holding more than 70 % of the fullest column's page pixels.
    const int cols = pageMask.cols;
    cv::Mat columnCount;
    cv::reduce(pageMask != 0, columnCount, 0, cv::REDUCE_SUM, CV_32S);
    columnCount /= 255;
    double maxCount = 0.0;
    cv::minMaxLoc(columnCount, nullptr, &maxCount);
    const int limit = static_cast<int>(0.7 * maxCount);
    const int *count = columnCount.ptr<int>(0);
    int pageLeft = 0;
    for (int x = 1; x < cols; ++x)
        if (count[x] > limit) {
            pageLeft = x;
            break;
        }
    int pageRight = cols;
    for (int x = cols - 2; x >= 2; --x)
        if (count[x] > limit) {
            pageRight = x;
            break;
        }

    const Contours contours = externalContours(labels);
    labels.setTo(0);
    if (contours.empty())
        return labels;

    const int pageWidth = pageRight - pageLeft;
    const int half = static_cast<int>(0.2 * std::abs(pageWidth));
    const int centre = (pageRight + pageLeft) / 2;
    const int bandLow = centre - half;
    const int bandHigh = centre + half;
    // Per region: whether it is large enough to judge, and whether it lies beside the page
    // (cut out of the mask at once). A region is judged on the mask with the regions before it
    // that lie beside the page cut out; the judgements, each on a mask of its own, run at once.
    const int regions = static_cast<int>(contours.size());
    std::vector<char> judged(static_cast<size_t>(regions), 0);
    std::vector<char> beside(static_cast<size_t>(regions), 0);
    std::vector<int> toJudge;
    for (int i = 0; i < regions; ++i) {
        const cv::RotatedRect box = RotatedBox::minAreaRect(contours[static_cast<size_t>(i)]);
        const float w = box.size.width;
        const int boxRight = static_cast<int>(box.center.x + 0.5f * w);
        const int boxLeft = static_cast<int>(box.center.x - 0.5f * w);
        beside[static_cast<size_t>(i)] = boxRight < bandLow || boxLeft > bandHigh || pageWidth < 300
            || boxLeft < 10 || boxRight > cols - 10;
        if (static_cast<int>(w * box.size.height) > 800)
            toJudge.push_back(i);
    }
    cv::parallel_for_(cv::Range(0, static_cast<int>(toJudge.size())), [&](const cv::Range &range) {
        for (int k = range.start; k < range.end; ++k) {
            const int i = toJudge[static_cast<size_t>(k)];
            cv::Mat mask = pageMask;
            for (int j = 0; j < i; ++j) {
                if (!beside[static_cast<size_t>(j)])
                    continue;
                if (mask.data == pageMask.data)
                    mask = pageMask.clone();
                cv::drawContours(mask, contours, j, cv::Scalar(0), cv::FILLED, cv::LINE_8);
            }
            judged[static_cast<size_t>(i)] = oldLegal(mask, contours, i);
        }
    });
    std::vector<int> legal;
    int n = 0;
    for (int i = 0; i < regions; ++i) {
        if (judged[static_cast<size_t>(i)])
            legal.push_back(i);
        if (beside[static_cast<size_t>(i)]) {
            cv::drawContours(pageMask, contours, i, cv::Scalar(0), cv::FILLED, cv::LINE_8);
            ++n;
            cv::drawContours(labels, contours, i, cv::Scalar(std::min(n, 255)), cv::FILLED,
                             cv::LINE_8);
            if (fingerCount != nullptr)
                ++*fingerCount;
        }
    }
    for (int i : legal)
        cv::drawContours(pageMask, contours, i, cv::Scalar(0), cv::FILLED, cv::LINE_8);
    return labels;
}

struct Hand
{
    cv::Point centre;
    cv::Size axes;
    double angle;
};

struct RegionCase
{
    const char *name;
    cv::Size work;
    cv::RotatedRect page;
    std::vector<Hand> hands;
    bool extraBlob = false; // a bright thing beside the book in the page mask too
};

void PrintTo(const RegionCase &c, std::ostream *os)
{
    *os << c.name;
}

const cv::RotatedRect kPage(cv::Point2f(400.0f, 300.0f), cv::Size2f(600.0f, 460.0f), 2.0f);

// clang-format off
const RegionCase kCases[] = {
    { "none",            { 800, 600 }, kPage, {} },
    { "left_and_right",  { 800, 600 }, kPage,
      { { { 105, 240 }, { 45, 22 }, 10.0 }, { { 700, 330 }, { 45, 22 }, -8.0 } } },
    { "frame_edges",     { 800, 600 }, kPage,
      { { { 4, 200 }, { 60, 20 }, 0.0 }, { { 796, 420 }, { 70, 25 }, 5.0 } } },
    { "beside_page",     { 800, 600 }, kPage, { { { 40, 500 }, { 25, 40 }, 30.0 } } },
    { "page_middle",     { 800, 600 }, kPage, { { { 400, 300 }, { 30, 50 }, 0.0 } } },
    { "several",         { 800, 600 }, kPage,
      { { { 100, 150 }, { 40, 18 }, 0.0 }, { { 98, 260 }, { 50, 20 }, 0.0 },
        { { 104, 380 }, { 35, 15 }, 15.0 }, { { 702, 200 }, { 40, 18 }, 0.0 },
        { { 400, 90 }, { 20, 40 }, 0.0 }, { { 300, 520 }, { 6, 6 }, 0.0 } } },
    { "deep_into_page",  { 800, 600 }, kPage, { { { 160, 300 }, { 90, 25 }, 0.0 } } },
    { "small_ones",      { 800, 600 }, kPage,
      { { { 100, 200 }, { 12, 8 }, 0.0 }, { { 700, 400 }, { 14, 9 }, 0.0 } } },
    { "narrow_page",     { 800, 600 },
      cv::RotatedRect(cv::Point2f(400.0f, 300.0f), cv::Size2f(250.0f, 400.0f), -3.0f),
      { { { 275, 300 }, { 40, 20 }, 0.0 } } },
    { "page_off_frame",  { 800, 600 },
      cv::RotatedRect(cv::Point2f(420.0f, 300.0f), cv::Size2f(820.0f, 500.0f), 1.0f),
      { { { 10, 300 }, { 50, 20 }, 0.0 }, { { 790, 250 }, { 50, 20 }, 0.0 } } },
    { "other_size",      { 640, 900 },
      cv::RotatedRect(cv::Point2f(320.0f, 450.0f), cv::Size2f(500.0f, 760.0f), -1.5f),
      { { { 72, 500 }, { 40, 20 }, 0.0 }, { { 570, 300 }, { 40, 20 }, 0.0 } }, true },
    { "over_top_and_bottom", { 800, 600 }, kPage,
      { { { 380, 45 }, { 25, 50 }, 0.0 }, { { 430, 545 }, { 30, 45 }, 10.0 },
        { { 330, 60 }, { 20, 30 }, 0.0 } } },
    { "corners",         { 800, 600 }, kPage,
      { { { 0, 0 }, { 40, 30 }, 0.0 }, { { 799, 599 }, { 50, 20 }, 20.0 },
        { { 799, 0 }, { 3, 3 }, 0.0 } } },
    { "blob_beside",     { 800, 600 }, kPage,
      { { { 105, 240 }, { 45, 22 }, 10.0 } }, true },
};
// clang-format on

void makeScene(const RegionCase &c, cv::Mat &work, cv::Mat &pageMask)
{
    work = cv::Mat(c.work, CV_8UC3, cv::Scalar(40, 42, 44));
    pageMask = cv::Mat::zeros(c.work, CV_8UC1);
    cv::Point2f corners[4];
    c.page.points(corners);
    std::vector<cv::Point> poly;
    for (const cv::Point2f &p : corners)
        poly.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillConvexPoly(work, poly, cv::Scalar(225, 230, 235));
    cv::fillConvexPoly(pageMask, poly, cv::Scalar(255));
    if (c.extraBlob) {
        cv::circle(work, cv::Point(c.work.width - 20, 30), 15, cv::Scalar(220, 220, 220),
                   cv::FILLED);
        cv::circle(pageMask, cv::Point(c.work.width - 20, 30), 15, cv::Scalar(255), cv::FILLED);
    }
    // Skin over the page and the base alike; the page mask keeps what the brightness gives.
    for (const Hand &h : c.hands) {
        cv::ellipse(work, h.centre, h.axes, h.angle, 0.0, 360.0, cv::Scalar(110, 150, 215),
                    cv::FILLED);
        cv::ellipse(pageMask, h.centre, h.axes, h.angle, 0.0, 360.0, cv::Scalar(255), cv::FILLED);
    }
    // A little noise in the colours, and a few specks of skin colour on the paper.
    cv::Mat noise(work.size(), CV_8UC3);
    cv::RNG rng(static_cast<uint64>(c.work.area()));
    rng.fill(noise, cv::RNG::UNIFORM, 0, 6);
    work += noise;
    for (int k = 0; k < 20; ++k)
        work.at<cv::Vec3b>(rng.uniform(0, c.work.height), rng.uniform(0, c.work.width))
            = cv::Vec3b(100, 140, 210);
}

class FingerRegions : public ::testing::TestWithParam<RegionCase>
{
};

TEST_P(FingerRegions, CutAndLabelAsFirstWritten)
{
    const RegionCase &c = GetParam();
    cv::Mat work;
    cv::Mat pageMask;
    makeScene(c, work, pageMask);
    cv::Mat expectedMask = pageMask.clone();
    int expectedCount = 0;
    const cv::Mat expected = oldTotal(work, expectedMask, &expectedCount);

    cv::Mat mask = pageMask.clone();
    int count = 0;
    const cv::Mat labels = RoughDetect().fingerErase_TotalRigion(work, mask, &count);
    EXPECT_EQ(cv::norm(labels, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(mask, expectedMask, cv::NORM_INF), 0.0);
    EXPECT_EQ(count, expectedCount);
}

TEST_P(FingerRegions, EachRegionJudgedAsFirstWritten)
{
    const RegionCase &c = GetParam();
    cv::Mat work;
    cv::Mat pageMask;
    makeScene(c, work, pageMask);
    cv::Mat skin(work.size(), CV_8UC1);
    markSkin(work, skin, [](int r, int g, int b) { return r > 30 && r - g > 25 && r - b > 25; });
    cv::dilate(skin, skin, rect(5, 5));
    const Contours contours = externalContours(skin);
    RoughDetect rd;
    for (int i = 0; i < static_cast<int>(contours.size()); ++i)
        EXPECT_EQ(rd.fingerLegalDetect(pageMask, contours, i), oldLegal(pageMask, contours, i))
            << "region " << i;
    // The page mask with a region's neighbours already cut, as the step judges them.
    if (contours.size() > 1) {
        cv::Mat cut = pageMask.clone();
        cv::drawContours(cut, contours, 0, cv::Scalar(0), cv::FILLED, cv::LINE_8);
        for (int i = 1; i < static_cast<int>(contours.size()); ++i)
            EXPECT_EQ(rd.fingerLegalDetect(cut, contours, i), oldLegal(cut, contours, i))
                << "region " << i << " of the cut mask";
    }
    EXPECT_FALSE(rd.fingerLegalDetect(cv::Mat::zeros(work.size(), CV_8UC1), contours, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, FingerRegions, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
