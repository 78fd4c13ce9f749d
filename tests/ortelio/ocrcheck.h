// Text recognition of a result, for the tests that judge pictures by how well they read:
// Tesseract (Debian's libtesseract and English data) on an 8-bit picture, and the share of
// the set text's characters that the recognised text keeps (1 - edit distance / length, on
// words joined by single spaces). One engine per thread.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <tesseract/baseapi.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ocrcheck {

// Tesseract's OpenMP threads spin while they wait. The OpenMP runtime reads its thread limit
// from the environment once, as it is loaded, before any of the program's own code runs; a
// program started without the limit (directly, not through ctest) starts itself over with
// it, the same arguments and no other change.
inline const bool oneOpenMpThread = [] {
    if (std::getenv("OMP_THREAD_LIMIT"))
        return true;
    if (setenv("OMP_THREAD_LIMIT", "1", 1) != 0)
        return false;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = line.find('\0', at);
        args.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? line.size() : end + 1;
    }
    if (args.empty())
        return false;
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    return false; // still here: runs on with the runtime's own limit
}();

// Words of text joined by one space.
inline std::string words(const std::string &text)
{
    std::istringstream in(text);
    std::string w, out;
    while (in >> w)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

inline std::size_t editDistance(const std::string &a, const std::string &b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min(
                { row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Share of truth's characters read: 1 - distance / length, at least 0.
inline double accuracy(const std::string &read, const std::string &truth)
{
    const std::string a = words(read), b = words(truth);
    if (b.empty())
        return a.empty() ? 1.0 : 0.0;
    const double d = static_cast<double>(editDistance(a, b));
    return std::max(0.0, 1.0 - d / static_cast<double>(b.size()));
}

// The text Tesseract reads in picture (8-bit, 1, 3 or 4 channels).
inline std::string read(const cv::Mat &picture)
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> engine;
    if (!engine) {
        engine = std::make_unique<tesseract::TessBaseAPI>();
        if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
            return std::string();
        engine->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    }
    cv::Mat grey;
    if (picture.channels() == 1)
        grey = picture;
    else
        cv::cvtColor(picture, grey,
                     picture.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    if (!grey.isContinuous())
        grey = grey.clone();
    engine->SetImage(grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step));
    engine->SetSourceResolution(300);
    std::unique_ptr<char[]> text(engine->GetUTF8Text());
    engine->Clear();
    return text ? std::string(text.get()) : std::string();
}

// The accuracy of reading picture within area (the print's box with a margin: the rest
// holds no text and only costs time).
inline double readAccuracy(const cv::Mat &picture, const std::string &truth,
                           const cv::Rect &area = cv::Rect())
{
    const cv::Rect box = area.empty() ? cv::Rect(0, 0, picture.cols, picture.rows)
                                      : (area & cv::Rect(0, 0, picture.cols, picture.rows));
    return accuracy(read(picture(box)), truth);
}

} // namespace ocrcheck
