// Colour modes at camera resolutions, each beside its dominant step run alone on the same
// data at the same thread count (1 and every core), the step writing into a buffer that
// already exists; and each with its step in turns, whose counter "ratio" is the figure to
// read (mode time / step time). Run: build/bin/bench_colour.
#include "benchbrief.h"
#include "colour/documentfront.h"
#include "colour/regionutil.h"
#include "colour/sealpattern.h"
#include "colour/stripmedian.h"
#include "core/imagedellfun.h"

#include "ortelio/ortelio.h"

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>
#include <vector>

namespace {

// A printed page with a red seal on a dark desk, seen slightly from the side, unevenly lit.
cv::Mat documentPhoto(cv::Size size)
{
    cv::RNG rng(11);
    const cv::Size paper(1000, 1400);
    cv::Mat page(paper, CV_8UC3, cv::Scalar(236, 242, 245));
    for (int line = 0; line < 22; ++line)
        cv::putText(page, "invoice amount contract delivery", cv::Point(70, 110 + line * 55),
                    cv::FONT_HERSHEY_SIMPLEX, 1.1, cv::Scalar(30, 30, 35), 3, cv::LINE_AA);
    cv::circle(page, cv::Point(720, 1120), 150, cv::Scalar(45, 40, 205), 14);
    const cv::Point2f from[4] = { { 0, 0 }, { 1000, 0 }, { 1000, 1400 }, { 0, 1400 } };
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    const cv::Point2f to[4] = { { 0.30f * w, 0.06f * h },
                                { 0.72f * w, 0.09f * h },
                                { 0.76f * w, 0.95f * h },
                                { 0.25f * w, 0.92f * h } };
    cv::Mat photo(size, CV_8UC3, cv::Scalar(24, 20, 18));
    cv::warpPerspective(page, photo, cv::getPerspectiveTransform(from, to), size, cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
    cv::Mat light(size, CV_8UC3);
    for (int r = 0; r < size.height; ++r)
        light.row(r).setTo(cv::Scalar::all(150 + 105 * (size.height - r) / size.height));
    cv::multiply(photo, light, photo, 1.0 / 255.0);
    cv::Mat noise(size, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 8);
    photo += noise;
    return photo;
}

// An ID card on a blue desk; on a dark desk, black print and the desk around it stay
// unlit. Under a lamp the light falls from 100 % at the top to 55 % at the bottom.
cv::Mat cardPhoto(cv::Size size, bool darkDesk = false, bool lamp = false)
{
    cv::Mat photo(size, CV_8UC3, darkDesk ? cv::Scalar(12, 10, 9) : cv::Scalar(160, 110, 40));
    const cv::Rect card(size.width / 5, size.height / 5, size.width * 3 / 5, size.height * 3 / 5);
    photo(card).setTo(cv::Scalar(225, 232, 238));
    for (int line = 0; line < 6; ++line)
        cv::putText(photo, "signature",
                    card.tl() + cv::Point(card.width / 3, (line + 1) * card.height / 8),
                    cv::FONT_HERSHEY_SIMPLEX, size.width / 1200.0,
                    darkDesk ? cv::Scalar(5, 5, 5) : cv::Scalar(40, 40, 40), 3);
    if (lamp) {
        cv::Mat light(size, CV_8UC3);
        for (int r = 0; r < size.height; ++r)
            light.row(r).setTo(cv::Scalar::all(255 - 115 * r / size.height));
        cv::multiply(photo, light, photo, 1.0 / 255.0);
    }
    cv::Mat noise(size, CV_8UC3);
    cv::RNG(5).fill(noise, cv::RNG::UNIFORM, 0, 8);
    return photo + noise;
}

enum class Scene { Document, Card, CardDarkDesk, CardUnderLamp };

const cv::Mat &cached(Scene scene, int w, int h)
{
    static std::map<std::pair<Scene, int>, cv::Mat> photos;
    cv::Mat &m = photos[{ scene, w }];
    if (m.empty())
        m = scene == Scene::Document ? documentPhoto(cv::Size(w, h))
                                     : cardPhoto(cv::Size(w, h), scene == Scene::CardDarkDesk,
                                                 scene == Scene::CardUnderLamp);
    return m;
}

// The part of the grey picture that the normalisation's median filter sees.
cv::Mat medianInput(const cv::Mat &photo)
{
    SealPattern pattern;
    colour::DocumentFront front = colour::findDocumentFront(pattern, photo);
    CvRect rect = front.rect;
    return front.grey(colour::effectRegion(front.grey.size(), &rect)).clone();
}

void BM_BlackWhite(benchmark::State &state)
{
    cv::setNumThreads(static_cast<int>(state.range(2)));
    const cv::Mat &photo = cached(Scene::Document, state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(imagePattern_BlackWhite(photo));
}

void BM_Seal(benchmark::State &state)
{
    cv::setNumThreads(static_cast<int>(state.range(2)));
    const cv::Mat &photo = cached(Scene::Document, state.range(0), state.range(1));
    cv::Mat work;
    for (auto _ : state) {
        state.PauseTiming();
        photo.copyTo(work);
        state.ResumeTiming();
        benchmark::DoNotOptimize(imagePattern_Seal(work));
    }
}

// The dominant step of both document modes: the 151-pixel median, run as the modes run it
// (strips in parallel on OpenCV's threads), into a buffer that already exists.
void BM_Step_Median151(benchmark::State &state)
{
    cv::setNumThreads(static_cast<int>(state.range(2)));
    const cv::Mat grey = medianInput(cached(Scene::Document, state.range(0), state.range(1)));
    cv::Mat out(grey.size(), grey.type());
    for (auto _ : state) {
        colour::medianBlurStrips(grey, out, 151);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_IdCard(benchmark::State &state)
{
    cv::setNumThreads(static_cast<int>(state.range(2)));
    const cv::Mat &photo = cached(Scene::Card, state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(imagePattern_IDcardBG(photo));
}

// For information: the card on a dark desk, where the card's outline has to be filled.
void BM_IdCardDarkDesk(benchmark::State &state)
{
    cv::setNumThreads(static_cast<int>(state.range(2)));
    const cv::Mat &photo = cached(Scene::CardDarkDesk, state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(imagePattern_IDcardBG(photo));
}

// A tone curve's table, as the ID-card mode's step uses one.
cv::Mat curveTable()
{
    cv::Mat table(1, 256, CV_8UC1);
    for (int v = 0; v < 256; ++v)
        table.at<uchar>(0, v) = static_cast<uchar>(255 - v);
    return table;
}

// The dominant step of the ID-card mode: the tone curve over every byte (cv::LUT, parallel
// in OpenCV), into a buffer that already exists.
void BM_Step_IdCardCurve(benchmark::State &state)
{
    cv::setNumThreads(static_cast<int>(state.range(2)));
    const cv::Mat &photo = cached(Scene::Card, state.range(0), state.range(1));
    const cv::Mat table = curveTable();
    cv::Mat out(photo.size(), photo.type());
    for (auto _ : state) {
        cv::LUT(photo, table, out);
        benchmark::DoNotOptimize(out.data);
    }
}

// A mode and its step in turns within one benchmark, so that both meet the machine in the
// same state (on shared machines a core can run slower for seconds at a time, which skews
// a ratio of two benchmarks run one after the other). Counters: each one's median time
// over the turns and the median of the turns' ratios.
// before() runs ahead of each turn, untimed.
template<typename Before, typename Mode, typename Step>
void inTurns(benchmark::State &state, Before &&before, Mode &&mode, Step &&step)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> modeMs, stepMs, ratios;
    for (auto _ : state) {
        before();
        const Clock::time_point t0 = Clock::now();
        mode();
        const Clock::time_point t1 = Clock::now();
        step();
        const Clock::time_point t2 = Clock::now();
        modeMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        stepMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        ratios.push_back(modeMs.back() / stepMs.back());
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["mode_ms"] = median(modeMs);
    state.counters["step_ms"] = median(stepMs);
    state.counters["ratio"] = median(ratios);
}

void BM_Turns_BlackWhite(benchmark::State &state)
{
    cv::setNumThreads(static_cast<int>(state.range(2)));
    const cv::Mat &photo = cached(Scene::Document, state.range(0), state.range(1));
    const cv::Mat grey = medianInput(photo);
    cv::Mat out(grey.size(), grey.type());
    inTurns(
        state, [] {}, [&] { benchmark::DoNotOptimize(imagePattern_BlackWhite(photo)); },
        [&] { colour::medianBlurStrips(grey, out, 151); });
}

void BM_Turns_Seal(benchmark::State &state)
{
    cv::setNumThreads(static_cast<int>(state.range(2)));
    const cv::Mat &photo = cached(Scene::Document, state.range(0), state.range(1));
    const cv::Mat grey = medianInput(photo);
    cv::Mat out(grey.size(), grey.type()), work;
    inTurns(
        state, [&] { photo.copyTo(work); },
        [&] { benchmark::DoNotOptimize(imagePattern_Seal(work)); },
        [&] { colour::medianBlurStrips(grey, out, 151); });
}

void idCardInTurns(benchmark::State &state, Scene scene)
{
    cv::setNumThreads(static_cast<int>(state.range(2)));
    const cv::Mat &photo = cached(scene, state.range(0), state.range(1));
    const cv::Mat table = curveTable();
    cv::Mat out(photo.size(), photo.type());
    inTurns(
        state, [] {}, [&] { benchmark::DoNotOptimize(imagePattern_IDcardBG(photo)); },
        [&] { cv::LUT(photo, table, out); });
}

void BM_Turns_IdCard(benchmark::State &state)
{
    idCardInTurns(state, Scene::Card);
}

// The card under a lamp: the mode also takes the lamp's gradient out, in the same pass as
// its curve.
void BM_Turns_IdCardLamp(benchmark::State &state)
{
    idCardInTurns(state, Scene::CardUnderLamp);
}

// Sizes at 1 thread and at every core; a mode and its step are compared at the same count.
void threadCounts(benchmark::internal::Benchmark *b)
{
    for (int threads : { 1, cv::getNumberOfCPUs() })
        b->Args({ 1920, 1080, threads })->Args({ 4000, 3000, threads });
    b->ArgNames({ "w", "h", "threads" })->Unit(benchmark::kMillisecond);
}

void sizes(benchmark::internal::Benchmark *b)
{
    threadCounts(b);
    b->UseRealTime();
}

// The turns time themselves, for long enough to see a few dozen at every size.
void turnSizes(benchmark::internal::Benchmark *b)
{
    threadCounts(b);
    b->UseManualTime()->MinTime(briefMinTime(3.0));
}

} // namespace

BENCHMARK(BM_BlackWhite)->Apply(sizes);
BENCHMARK(BM_Seal)->Apply(sizes);
BENCHMARK(BM_Step_Median151)->Apply(sizes);
BENCHMARK(BM_Turns_BlackWhite)->Apply(turnSizes);
BENCHMARK(BM_Turns_Seal)->Apply(turnSizes);
BENCHMARK(BM_Turns_IdCard)->Apply(turnSizes);
BENCHMARK(BM_Turns_IdCardLamp)->Apply(turnSizes);
BENCHMARK(BM_IdCard)->Apply(sizes);
BENCHMARK(BM_IdCardDarkDesk)->Apply(sizes);
BENCHMARK(BM_Step_IdCardCurve)->Apply(sizes);
