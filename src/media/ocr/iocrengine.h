#pragma once

#include "ocr/iocrpage.h"

#include <QString>

#include <functional>
#include <memory>

namespace cv {
class Mat;
}
namespace tesseract {
class TessBaseAPI;
}

// One Tesseract instance: a worker makes its own and uses it for every page it reads. One
// thread at a time.
class IOcrEngine
{
public:
    IOcrEngine();
    ~IOcrEngine();
    IOcrEngine(const IOcrEngine &) = delete;
    IOcrEngine &operator=(const IOcrEngine &) = delete;

    // Keeps Tesseract's own OpenMP teams to one thread on the calling thread (its regions
    // would otherwise start a team per worker). Each worker calls it before its first page.
    static void limitThreads();

    // Loads the languages of a Tesseract language string ("chi_sim+eng"); false with why set.
    bool init(const QString &languages, QString *why);
    // Reads an 8-bit grey, BGR or BGRA picture laid out at dpi (0: unknown, Tesseract guesses)
    // into page (paragraphs, lines, words). Lines Tesseract is unsure of and the words of a
    // page that reads as noise are left out. cancelled is asked as the words are read; false
    // when it said so or Tesseract failed.
    bool recognize(const cv::Mat &picture, int dpi, OcrPage &page,
                   const std::function<bool()> &cancelled = {});

    // The clockwise turn (0, 90, 180 or 270 degrees) that sets the text of picture upright,
    // from Tesseract's orientation detection; -1 when the detection's confidence is below
    // minConfidence, it finds too little text or the "osd" data is missing (why set).
    static int uprightTurn(const cv::Mat &picture, float minConfidence, QString *why = nullptr);
    // The confidence uprightTurn asks for by default.
    static constexpr float kOrientationConfidence = 15.0f;

    // Lines whose words average below this confidence are not kept; a page whose kept words
    // average below kPageConfidence counts as holding no text.
    static constexpr float kLineConfidence = 40.0f;
    static constexpr float kPageConfidence = 55.0f;

private:
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString loaded;
};
