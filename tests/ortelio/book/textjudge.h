// Text recognition as the judge of a book page: Tesseract (English) reads a page, and its
// character accuracy is measured against the text set on it (realtext::setText). The same
// measure on the unflattened half of the photo is the yardstick a returned page must meet.
// Beside it, word recall: the set words found in the reading, in any order, so a page whose
// columns Tesseract takes in another order (or reads across as one) loses nothing there.
#pragma once

#include "realtext.h"

#include "ocr/smallprint.h"

#include <tesseract/baseapi.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace textjudge {

// The text's words as ASCII, joined by single spaces: what the measure compares.
inline std::string normalised(const std::string &text)
{
    std::string out;
    bool space = false;
    for (const unsigned char c : text) {
        if (std::isspace(c) || c >= 0x80) {
            space = !out.empty();
            continue;
        }
        if (!std::isprint(c))
            continue;
        if (space)
            out += ' ';
        space = false;
        out += static_cast<char>(c);
    }
    return out;
}

inline std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + '\n';
    return normalised(text);
}

// Edit distance (insertions, deletions, substitutions) between a and b.
inline size_t editDistance(const std::string &a, const std::string &b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min(
                { row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Character accuracy of read against truth (both normalised): 1 - edits / truth's length,
// at least 0.
inline double accuracy(const std::string &read, const std::string &truth)
{
    if (truth.empty())
        return read.empty() ? 1.0 : 0.0;
    const double edits = static_cast<double>(editDistance(read, truth));
    return std::max(0.0, 1.0 - edits / static_cast<double>(truth.size()));
}

// The words of a normalised text, punctuation at their ends left out (a comma read as a
// full stop is not a word lost); words that are only punctuation are dropped.
inline std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        end = end == std::string::npos ? text.size() : end;
        size_t from = at, to = end;
        while (from < to && std::ispunct(static_cast<unsigned char>(text[from])))
            ++from;
        while (to > from && std::ispunct(static_cast<unsigned char>(text[to - 1])))
            --to;
        if (from < to)
            out.push_back(text.substr(from, to - from));
        at = end + 1;
    }
    return out;
}

// Word recall of read against truth (both normalised), order left out: the set words found in
// the reading, each as often as it was set at most, over the set words.
inline double wordRecall(const std::string &read, const std::string &truth)
{
    const std::vector<std::string> set = words(truth);
    if (set.empty())
        return 1.0;
    std::map<std::string, int> found;
    for (const std::string &w : words(read))
        ++found[w];
    size_t hits = 0;
    for (const std::string &w : set) {
        const auto it = found.find(w);
        if (it != found.end() && it->second > 0) {
            --it->second;
            ++hits;
        }
    }
    return static_cast<double>(hits) / static_cast<double>(set.size());
}

// One recogniser a thread (Tesseract's instances are not shared between threads). Its own
// OpenMP threads spin while they wait and are only limited by OMP_THREAD_LIMIT=1 in the
// program's environment when it starts (the tests' and the grid's).
inline tesseract::TessBaseAPI *recogniser()
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> api;
    if (!api) {
        api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
            return nullptr;
        api->SetPageSegMode(tesseract::PSM_AUTO);
    }
    return api.get();
}

// How a page is read: as it is, at 300 dpi, or as the program's text recognition reads it
// (small print enlarged first, bicubic, by the program's rule for that picture).
enum class Scale { AsItIs, AsTheProgramReads };

// Tesseract's text of a page (8-bit BGR or grey), normalised; empty for an empty page.
inline std::string read(const cv::Mat &page, Scale scale = Scale::AsItIs)
{
    if (page.empty())
        return {};
    tesseract::TessBaseAPI *api = recogniser();
    if (api == nullptr)
        return {};
    cv::Mat grey;
    if (page.channels() == 3)
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    else
        grey = page.clone();
    if (scale == Scale::AsTheProgramReads) {
        const double factor = smallprint::enlargement(grey);
        if (factor > 1.0)
            cv::resize(grey.clone(), grey, cv::Size(), factor, factor, cv::INTER_CUBIC);
    }
    api->SetImage(grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step));
    api->SetSourceResolution(300);
    const std::unique_ptr<char[]> text(api->GetUTF8Text());
    api->Clear();
    return normalised(text ? text.get() : "");
}

// Character accuracy of a page against the lines set on it.
inline double pageAccuracy(const cv::Mat &page, const std::vector<std::string> &set)
{
    return accuracy(read(page), joined(set));
}

// A page's reading judged both ways from one pass of Tesseract.
struct Reading
{
    double accuracy = 0.0; // characters, in order
    double recall = 0.0; // words, in any order
};

inline Reading pageReading(const cv::Mat &page, const std::vector<std::string> &set,
                           Scale scale = Scale::AsItIs)
{
    const std::string text = read(page, scale);
    const std::string truth = joined(set);
    return { accuracy(text, truth), wordRecall(text, truth) };
}

// A picture's readings at 0.99 to 1.01 of its size: their means and the standard errors of
// the means. One reading moves by a word or so, and by several points of its characters in
// order, with a rescale of under 1 % (Tesseract's layout takes other lines together).
struct ScaledReading
{
    Reading mean;
    Reading error;
};

inline ScaledReading readOverScales(const cv::Mat &picture, const std::vector<std::string> &set,
                                    Scale scale = Scale::AsTheProgramReads)
{
    constexpr double kScales[] = { 0.99, 0.995, 1.0, 1.005, 1.01 };
    constexpr double kCount = static_cast<double>(std::size(kScales));
    std::vector<Reading> readings;
    ScaledReading out;
    for (const double k : kScales) {
        cv::Mat scaled;
        cv::resize(picture, scaled, cv::Size(), k, k, cv::INTER_CUBIC);
        readings.push_back(pageReading(scaled, set, scale));
        out.mean.accuracy += readings.back().accuracy / kCount;
        out.mean.recall += readings.back().recall / kCount;
    }
    for (const Reading &r : readings) {
        out.error.accuracy += std::pow(r.accuracy - out.mean.accuracy, 2.0);
        out.error.recall += std::pow(r.recall - out.mean.recall, 2.0);
    }
    out.error.accuracy = std::sqrt(out.error.accuracy / (kCount - 1.0) / kCount);
    out.error.recall = std::sqrt(out.error.recall / (kCount - 1.0) / kCount);
    return out;
}

// Whether a page reads under its raw half beyond what the readings scatter: its mean under the
// raw half's by more than the two means' standard errors combined, in the given measure.
inline bool readsUnder(const ScaledReading &page, const ScaledReading &raw,
                       double Reading::*measure)
{
    return page.mean.*measure
        < raw.mean.*measure - std::hypot(page.error.*measure, raw.error.*measure);
}

// Page and raw half as the program reads them, from one reading each; where the page's falls
// short of the raw half's in either measure, both read over five scales.
struct Settled
{
    ScaledReading page;
    ScaledReading raw;
    bool under(double Reading::*measure) const { return readsUnder(page, raw, measure); }
};

inline Settled settle(const cv::Mat &page, const cv::Mat &raw, const std::vector<std::string> &set,
                      const Reading &pageOnce, const Reading &rawOnce)
{
    if (!(pageOnce.accuracy < rawOnce.accuracy || pageOnce.recall < rawOnce.recall))
        return { { pageOnce, {} }, { rawOnce, {} } };
    return { readOverScales(page, set), readOverScales(raw, set) };
}

// The unflattened half of a realtext spread's photo (side 0 the left page, 1 the right one),
// turned upright about the book's centre and cut at the truth's page columns and its page's
// highest and lowest rows; for a single sheet (side 1) the sheet's upright box. Turned
// bicubic: bilinear softens print a few pixels high (shifted by half a pixel both ways, a flat
// page's halves lost 3 and 14 % of their words as the program reads them).
inline cv::Mat rawHalf(const realtext::Scene &scene, const realtext::Options &o, int side)
{
    const cv::Point2d centre(o.photo.width / 2.0 + o.shift.x, o.photo.height / 2.0 + o.shift.y);
    cv::Mat upright;
    const cv::Mat turn = cv::getRotationMatrix2D(
        cv::Point2f(static_cast<float>(centre.x), static_cast<float>(centre.y)), -o.rotation, 1.0);
    cv::warpAffine(scene.photo, upright, turn, scene.photo.size(), cv::INTER_CUBIC,
                   cv::BORDER_REPLICATE);
    cv::Rect2d box;
    if (o.singlePage) {
        const cv::Size size = realtext::pageSize(o);
        box = cv::Rect2d(centre.x - size.width / 2.0, centre.y - size.height / 2.0, size.width,
                         size.height);
    } else {
        const bookscene::PageTruth &page = side == 0 ? scene.truth.left : scene.truth.right;
        const float top = *std::min_element(page.top.begin(), page.top.end());
        const float bottom = *std::max_element(page.bottom.begin(), page.bottom.end());
        // Spread coordinates about the spread's centre: the gutter column, half way between
        // the page's top and bottom rows.
        const double cx = scene.truth.gutter;
        const double cy = (page.top.front() + page.bottom.front()) / 2.0;
        box = cv::Rect2d(centre.x + page.from - cx, centre.y + top - cy, page.to - page.from,
                         bottom - top);
    }
    const cv::Rect cut
        = cv::Rect(cvRound(box.x), cvRound(box.y), cvRound(box.width), cvRound(box.height))
        & cv::Rect(0, 0, upright.cols, upright.rows);
    return upright(cut).clone();
}

} // namespace textjudge
