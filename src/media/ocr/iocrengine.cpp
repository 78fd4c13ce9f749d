#include "ocr/iocrengine.h"

#include "ocr/iocrlanguages.h"
#include "ocr/smallprint.h"

#include <QFile>
#include <QLoggingCategory>

#include <opencv2/imgproc.hpp>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcOcr, "pallarix.ocr")

namespace {

// Tesseract writes its warnings ("Estimating resolution ...") to stderr unless told where.
void quieten(tesseract::TessBaseAPI &api)
{
    api.SetVariable("debug_file", "/dev/null");
}

// Grey pixels for Tesseract, which binarises them itself.
cv::Mat greyOf(const cv::Mat &picture)
{
    cv::Mat grey;
    if (picture.channels() == 3)
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    else if (picture.channels() == 4)
        cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
    else
        grey = picture;
    return grey;
}

// The factor small print is enlarged by before it is read (smallprint.h), said in the log.
double enlargement(const cv::Mat &grey)
{
    int height = 0;
    const double factor = smallprint::enlargement(grey, &height);
    if (factor > 1)
        qCDebug(lcOcr) << "small print: glyphs" << height << "pixels tall, read enlarged" << factor
                       << "times";
    return factor;
}

QRect scaledBack(int l, int t, int r, int b, double factor)
{
    return QRect(QPoint(int(std::floor(l / factor)), int(std::floor(t / factor))),
                 QPoint(int(std::ceil(r / factor)) - 1, int(std::ceil(b / factor)) - 1));
}

struct Cancel
{
    const std::function<bool()> *asked = nullptr;
    bool said = false;
};

bool cancelCallback(void *data, int)
{
    auto *cancel = static_cast<Cancel *>(data);
    if (!cancel->said && cancel->asked && *cancel->asked && (*cancel->asked)())
        cancel->said = true;
    return cancel->said;
}

// Tesseract's word boxes can miss part of a word's ink (a lone digit, the last glyph of a CJK
// word): each edge is moved to the ink, through gaps narrower than those between glyphs,
// within the line's rows and never past the neighbouring words.
void fitWordsToInk(const cv::Mat &grey, OcrLine &line)
{
    const cv::Rect rows = cv::Rect(0, line.box.top(), grey.cols, line.box.height())
        & cv::Rect(0, 0, grey.cols, grey.rows);
    if (rows.empty() || line.words.isEmpty())
        return;
    cv::Mat band = grey(rows), dark;
    cv::threshold(band, dark, 0, 1, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    cv::Mat profile;
    cv::reduce(dark, profile, 0, cv::REDUCE_SUM, CV_32S);
    const int *column = profile.ptr<int>(0);
    auto ink = [&](int x) { return x >= 0 && x < grey.cols && column[x] > 0; };
    const int gap = std::max(2, line.box.height() / 8);
    for (int w = 0; w < line.words.size(); ++w) {
        QRect &box = line.words[w].box;
        const int lo = w > 0 ? line.words.at(w - 1).box.right() + 1 : 0;
        const int hi
            = w + 1 < line.words.size() ? line.words.at(w + 1).box.left() - 1 : grey.cols - 1;
        int left = box.left(), right = box.right();
        while (left < right && !ink(left))
            ++left;
        while (right > left && !ink(right))
            --right;
        for (bool grew = true; grew;) {
            grew = false;
            for (int x = left - 1; x >= std::max(lo, left - gap); --x)
                if (ink(x)) {
                    left = x;
                    grew = true;
                    break;
                }
        }
        for (bool grew = true; grew;) {
            grew = false;
            for (int x = right + 1; x <= std::min(hi, right + gap); ++x)
                if (ink(x)) {
                    right = x;
                    grew = true;
                    break;
                }
        }
        if (ink(left))
            box.setLeft(left);
        if (ink(right))
            box.setRight(right);
    }
}

// Characters set in cells one em wide: CJK ideographs, kana, Hangul and the full-width
// punctuation and forms.
bool fullWidth(uint c)
{
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF)
        || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The characters of text when every one is full width; 0 otherwise.
int fullWidthCount(const QString &text)
{
    const QVector<uint> codes = text.toUcs4();
    for (const uint c : codes)
        if (!fullWidth(c))
            return 0;
    return codes.size();
}

// Tesseract can place the characters of a CJK line up to a glyph off. A run of words of
// full-width characters is set in cells of one pitch: the pitch, cell count and bearing before
// the first glyph that put most cell edges in gaps of the run's ink (count characters, or a
// cell or two more where a character went unread). When most edges fall in gaps, each
// character takes a cell in order, the one nearest where Tesseract put it, and each word spans
// the ink of its characters' cells.
void placeFullWidthRun(const std::vector<uchar> &ink, OcrLine &line, int first, int end, int count)
{
    QList<OcrWord> &words = line.words;
    const int lo = first > 0 ? words.at(first - 1).box.right() + 1 : line.box.left();
    const int hi = end < words.size() ? words.at(end).box.left() - 1 : line.box.right();
    const int cols = int(ink.size());
    auto inked = [&](int x) { return x >= 0 && x < cols && ink[size_t(x)]; };
    int x0 = std::max(0, lo), xe = std::min(cols - 1, hi);
    while (x0 < xe && !inked(x0))
        ++x0;
    while (xe > x0 && !inked(xe))
        --xe;
    const double extent = xe - x0 + 1;
    if (count < 2 || extent < count * 4)
        return;
    auto gap = [&](double x) {
        const int c = int(std::lround(x));
        return !inked(c) && (!inked(c - 1) || !inked(c + 1));
    };
    double bestPitch = 0, bestBearing = 0, bestFit = 0;
    int cells = 0;
    for (int m = count; m <= count + 2; ++m) {
        // The last glyph fills at least a fifth of its cell.
        for (double pitch = extent / m; pitch <= extent / (m - 0.8); pitch += 0.05) {
            for (double bearing = 0; bearing <= 0.15 * pitch; bearing += 0.5) {
                int score = 0;
                for (int k = 1; k < m; ++k)
                    score += gap(x0 - bearing + k * pitch);
                // A cell more must earn its place by more than its one edge.
                const double fit = double(score - (m - count)) / (m - 1);
                if (fit > bestFit) {
                    bestFit = fit;
                    bestPitch = pitch;
                    bestBearing = bearing;
                    cells = m;
                }
            }
        }
    }
    if (cells == 0 || bestFit < 0.7)
        return;
    auto edge = [&](int k) { return x0 - bestBearing + k * bestPitch; };

    // Where Tesseract put each character: its word's box shared evenly.
    std::vector<double> at;
    for (int w = first; w < end; ++w) {
        const int n = fullWidthCount(words.at(w).text);
        const QRect &box = words.at(w).box;
        for (int c = 0; c < n; ++c)
            at.push_back(box.left() + (c + 0.5) * box.width() / n);
    }
    // Characters to cells in order from the first, nearest where Tesseract put them less a
    // shift the same along the run (its positions tend to run late by about as much on every
    // character); a cell left over is a character it didn't read.
    const int n = count;
    std::vector<double> cost(size_t((n + 1) * (cells + 1)));
    auto cell = [&](int i, int j) -> double & { return cost[size_t(i * (cells + 1) + j)]; };
    auto assign = [&](double shift) {
        // The run's first ink is its first character's.
        std::fill(cost.begin(), cost.end(), 1e18);
        cell(0, 0) = 0;
        for (int i = 1; i <= n; ++i)
            for (int j = i; j <= cells; ++j)
                cell(i, j) = std::min(
                    cell(i, j - 1),
                    cell(i - 1, j - 1)
                        + std::abs(at[size_t(i - 1)] - shift - (edge(j - 1) + edge(j)) / 2));
        return cell(n, cells);
    };
    double shift = 0;
    if (cells > n) {
        double least = assign(0);
        for (double d = -bestPitch; d <= bestPitch; d += bestPitch / 16) {
            const double total = assign(d);
            if (total < least - 1e-9) {
                least = total;
                shift = d;
            }
        }
    }
    assign(shift);
    std::vector<int> taken(static_cast<size_t>(n));
    for (int i = n, j = cells; i > 0; --j) {
        if (j > i && cell(i, j) == cell(i, j - 1))
            continue;
        taken[size_t(i - 1)] = j - 1;
        --i;
    }
    int c = 0;
    for (int w = first; w < end; ++w) {
        const int chars = fullWidthCount(words.at(w).text);
        int left = std::max(int(std::lround(edge(taken[size_t(c)]))), x0);
        int right = std::min(int(std::lround(edge(taken[size_t(c + chars - 1)] + 1))), xe + 1) - 1;
        while (left < right && !inked(left))
            ++left;
        while (right > left && !inked(right))
            --right;
        if (inked(left) && inked(right)) {
            words[w].box.setLeft(left);
            words[w].box.setRight(right);
        }
        c += chars;
    }
}

void placeFullWidthRuns(const cv::Mat &grey, OcrLine &line)
{
    const cv::Rect rows = cv::Rect(0, line.box.top(), grey.cols, line.box.height())
        & cv::Rect(0, 0, grey.cols, grey.rows);
    if (rows.empty())
        return;
    cv::Mat dark, profile;
    cv::threshold(grey(rows), dark, 0, 1, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    cv::reduce(dark, profile, 0, cv::REDUCE_SUM, CV_32S);
    std::vector<uchar> ink(size_t(grey.cols));
    for (int x = 0; x < grey.cols; ++x)
        ink[size_t(x)] = profile.at<int>(0, x) > 0;
    for (int w = 0; w < line.words.size();) {
        int end = w, count = 0;
        for (int n; end < line.words.size() && (n = fullWidthCount(line.words.at(end).text)) > 0;
             ++end)
            count += n;
        if (end > w)
            placeFullWidthRun(ink, line, w, end, count);
        w = std::max(end, w + 1);
    }
}

QString utf8Of(char *text)
{
    const QString s = text ? QString::fromUtf8(text).trimmed() : QString();
    delete[] text;
    return s;
}

} // namespace

IOcrEngine::IOcrEngine() = default;

IOcrEngine::~IOcrEngine()
{
    if (api)
        api->End();
}

void IOcrEngine::limitThreads()
{
    // libgomp keeps the nesting limit per thread: with no active level allowed, every
    // parallel region of Tesseract runs on the calling thread alone. Absent when Tesseract
    // was built without OpenMP.
    using SetLevels = void (*)(int);
    static const auto setLevels
        = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setLevels)
        setLevels(0);
}

bool IOcrEngine::init(const QString &languages, QString *why)
{
    if (api && loaded == languages)
        return true;
    const QString missing = IOcrLanguages::missingMessage(languages);
    if (languages.isEmpty() || !missing.isEmpty()) {
        if (why)
            *why = languages.isEmpty() ? QStringLiteral("no language was chosen") : missing;
        return false;
    }
    if (api)
        api->End();
    api = std::make_unique<tesseract::TessBaseAPI>();
    const QByteArray folder = QFile::encodeName(IOcrLanguages::dataFolder());
    if (api->Init(folder.constData(), languages.toUtf8().constData(), tesseract::OEM_LSTM_ONLY)
        != 0) {
        api.reset();
        if (why)
            *why = QStringLiteral("Tesseract cannot load the language data \"%1\" from %2")
                       .arg(languages, IOcrLanguages::dataFolder());
        return false;
    }
    quieten(*api);
    api->SetPageSegMode(tesseract::PSM_AUTO);
    loaded = languages;
    return true;
}

bool IOcrEngine::recognize(const cv::Mat &picture, int dpi, OcrPage &page,
                           const std::function<bool()> &cancelled)
{
    page.size = QSize(picture.cols, picture.rows);
    page.paragraphs.clear();
    if (!api || picture.empty() || picture.depth() != CV_8U)
        return false;
    const cv::Mat grey = greyOf(picture);
    // Small print is read from an enlarged copy, laid out at 300 dpi whatever the picture's
    // density (a large one makes Tesseract break the page apart); the boxes come back to
    // the picture's pixels.
    const double factor = enlargement(grey);
    cv::Mat read = grey;
    if (factor > 1)
        cv::resize(grey, read, cv::Size(), factor, factor, cv::INTER_CUBIC);
    api->SetImage(read.data, read.cols, read.rows, 1, int(read.step));
    if (factor > 1)
        api->SetSourceResolution(300);
    else if (dpi > 0)
        api->SetSourceResolution(dpi);
    Cancel cancel { &cancelled, false };
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = cancelCallback;
    monitor.cancel_this = &cancel;
    const int status = api->Recognize(&monitor);
    if (cancel.said || status != 0) {
        api->Clear();
        return false;
    }

    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    double confidenceSum = 0;
    int kept = 0;
    if (it && !it->Empty(tesseract::RIL_WORD)) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_PARA) || page.paragraphs.isEmpty())
                page.paragraphs.append(OcrParagraph());
            OcrParagraph &paragraph = page.paragraphs.last();
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) || paragraph.lines.isEmpty()) {
                OcrLine line;
                int l = 0, t = 0, r = 0, b = 0;
                it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b);
                line.box = scaledBack(l, t, r, b, factor);
                int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                if (it->Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2) && x2 != x1) {
                    line.baselineSlope = double(y2 - y1) / (x2 - x1);
                    line.baselineY0 = (y1 - line.baselineSlope * x1) / factor;
                } else {
                    line.baselineY0 = b / factor;
                }
                paragraph.lines.append(line);
            }
            const float confidence = it->Confidence(tesseract::RIL_WORD);
            const QString text = utf8Of(it->GetUTF8Text(tesseract::RIL_WORD));
            if (text.isEmpty())
                continue;
            int l = 0, t = 0, r = 0, b = 0;
            it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b);
            paragraph.lines.last().words.append(
                OcrWord { text, scaledBack(l, t, r, b, factor), confidence });
        } while (it->Next(tesseract::RIL_WORD));
    }
    it.reset();
    api->Clear();

    for (OcrParagraph &paragraph : page.paragraphs) {
        // A line Tesseract is unsure of as a whole goes; in a sure line every word stays.
        paragraph.lines.erase(std::remove_if(paragraph.lines.begin(), paragraph.lines.end(),
                                             [](const OcrLine &l) {
                                                 double sum = 0;
                                                 for (const OcrWord &word : l.words)
                                                     sum += word.confidence;
                                                 return l.words.isEmpty()
                                                     || sum / l.words.size() < kLineConfidence;
                                             }),
                              paragraph.lines.end());
        for (OcrLine &line : paragraph.lines) {
            // The last glyph of a CJK word can reach over the words after it: a word ends
            // where the next one begins.
            for (int w = 0; w + 1 < line.words.size(); ++w) {
                QRect &box = line.words[w].box;
                const int next = line.words.at(w + 1).box.left();
                if (next > box.left() && box.right() >= next)
                    box.setRight(next - 1);
            }
            fitWordsToInk(grey, line);
            placeFullWidthRuns(grey, line);
            for (const OcrWord &word : line.words)
                confidenceSum += word.confidence;
            kept += line.words.size();
        }
    }
    page.paragraphs.erase(std::remove_if(page.paragraphs.begin(), page.paragraphs.end(),
                                         [](const OcrParagraph &p) { return p.lines.isEmpty(); }),
                          page.paragraphs.end());
    // Noise and photographs read as a scatter of unsure fragments.
    if (kept > 0 && confidenceSum / kept < kPageConfidence) {
        qCInfo(lcOcr) << "no text taken from" << page.source << "page" << page.index + 1 << ":"
                      << kept << "words at a mean confidence of" << confidenceSum / kept;
        page.paragraphs.clear();
    }
    return true;
}

int IOcrEngine::uprightTurn(const cv::Mat &picture, float minConfidence, QString *why)
{
    if (!IOcrLanguages::installed(QStringLiteral("osd"))) {
        if (why)
            *why = IOcrLanguages::missingMessage(QStringLiteral("osd"));
        return -1;
    }
    if (picture.empty() || picture.depth() != CV_8U)
        return -1;
    limitThreads();
    tesseract::TessBaseAPI osd;
    const QByteArray folder = QFile::encodeName(IOcrLanguages::dataFolder());
    if (osd.Init(folder.constData(), "osd", tesseract::OEM_LSTM_ONLY) != 0) {
        if (why)
            *why = QStringLiteral("Tesseract cannot load its orientation data");
        return -1;
    }
    quieten(osd);
    osd.SetPageSegMode(tesseract::PSM_OSD_ONLY);
    const cv::Mat grey = greyOf(picture);
    osd.SetImage(grey.data, grey.cols, grey.rows, 1, int(grey.step));
    int degrees = 0;
    float confidence = 0, scriptConfidence = 0;
    const char *script = nullptr;
    const bool found
        = osd.DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
    osd.End();
    if (!found || confidence < minConfidence) {
        if (why)
            *why = found ? QStringLiteral("orientation confidence %1").arg(confidence)
                         : QStringLiteral("too little text to judge the orientation");
        return -1;
    }
    // Tesseract reports how far the text is turned clockwise... as the turn back to upright,
    // measured counter-clockwise; the clockwise turn is its complement.
    return (360 - degrees) % 360;
}
