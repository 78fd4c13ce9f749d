// Book scenes from real typeset text: pages set in the installed fonts (Liberation Serif and
// Sans, WenQuanYi Micro Hei) with a running head, a heading, two columns of justified body
// text, small print at the foot and thin blue rules across the page whose straightness the
// tests measure. The spreads are curled and photographed by bookscene::make; the desks
// (grey 20 to 200, a wood grain), the book's place in the frame, single sheets and fingers
// of several sizes are added here. Every scene is drawn once per program (see the callers'
// caches), and every random draw comes from the seed.
#pragma once

#include "bookscene.h"
#include "pagemeasure.h"

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace realtext {

// Height fractions of the rules: between paragraphs, top and bottom halves of the page.
inline std::vector<double> ruleFractions()
{
    return { 0.12, 0.30, 0.70, 0.88 };
}

// A rule's colour: blue ink, told from black text by its blue excess.
const cv::Scalar kRule(170, 60, 10);

inline const char *bodyText()
{
    return "The survey of the northern coast took three summers, and the charts that came of it "
           "were drawn again each winter as the soundings were checked against the old tables. "
           "Where the shore bent inward the boats kept to the deeper channel, and the men at the "
           "lead called the depth every half minute while the clerk wrote it beside the bearing. "
           "Storms closed the harbour twice in the second year; the instruments were dried by the "
           "stove and their errors measured again before the work went on. Of the forty stations "
           "set out along the cliffs, thirty-one were found the next spring, the rest lost to "
           "slips of the soft rock or to farmers who wanted the stones for their walls. Each "
           "station had a number cut into its cap and a copper bolt at its centre, and the "
           "distances between them were measured twice with the chain and once with the wire. ";
}

inline std::vector<std::string> words(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// The fonts, loaded once per program; putText is not safe to share between threads.
class Fonts
{
public:
    static Fonts &instance()
    {
        static Fonts fonts;
        return fonts;
    }
    std::mutex lock;
    cv::Ptr<cv::freetype::FreeType2> serif;
    cv::Ptr<cv::freetype::FreeType2> sans;
    cv::Ptr<cv::freetype::FreeType2> han;
    // Widths of the words set so far by font and size: each word is measured once per
    // program (the glyphs are hinted again on every call). Read and filled under lock.
    std::map<std::tuple<const cv::freetype::FreeType2 *, int, std::string>, int> widths;

private:
    Fonts()
    {
        const std::string dir = "/usr/share/fonts/truetype/";
        serif = cv::freetype::createFreeType2();
        serif->loadFontData(dir + "liberation2/LiberationSerif-Regular.ttf", 0);
        sans = cv::freetype::createFreeType2();
        sans->loadFontData(dir + "liberation2/LiberationSans-Bold.ttf", 0);
        han = cv::freetype::createFreeType2();
        han->loadFontData(dir + "wqy/wqy-microhei.ttc", 0);
    }
};

// The width of text set in font at size; called with Fonts::lock held.
inline int textWidth(cv::freetype::FreeType2 &font, const std::string &text, int size)
{
    auto &widths = Fonts::instance().widths;
    const auto key = std::make_tuple(&font, size, text);
    const auto it = widths.find(key);
    if (it != widths.end())
        return it->second;
    int baseline = 0;
    const int width = font.getTextSize(text, size, -1, &baseline).width;
    widths.emplace(key, width);
    return width;
}

// Sets words into the column [x0, x1) from baseline y on, line height lead; returns the
// baseline after the last line. Stops before yEnd. Each line's words go to set, when given.
inline int setColumn(cv::Mat &page, cv::freetype::FreeType2 &font,
                     const std::vector<std::string> &text, size_t *next, int x0, int x1, int y,
                     int yEnd, int size, int lead, const cv::Scalar &ink,
                     std::vector<std::string> *set = nullptr)
{
    const int space = textWidth(font, " ", size) + size / 6;
    while (y < yEnd) {
        std::vector<std::string> line;
        std::vector<int> widths;
        int used = 0;
        while (true) {
            const std::string &w = text[*next % text.size()];
            const int width = textWidth(font, w, size);
            if (!line.empty() && used + space + width > x1 - x0)
                break;
            used += (line.empty() ? 0 : space) + width;
            line.push_back(w);
            widths.push_back(width);
            ++*next;
        }
        // Justified: the spare width shared between the gaps.
        const double gap
            = line.size() > 1 ? space + double(x1 - x0 - used) / (line.size() - 1) : 0.0;
        double x = x0;
        std::string words;
        for (size_t i = 0; i < line.size(); ++i) {
            font.putText(page, line[i], cv::Point(cvRound(x), y), size, ink, -1, cv::LINE_AA, true);
            x += widths[i] + gap;
            words += (i ? " " : "") + line[i];
        }
        if (set != nullptr)
            set->push_back(words);
        y += lead;
    }
    return y;
}

// What a page holds besides its two columns of text, in a box of its second section's outer
// column (a third of the page's height): nothing, a text block set at an angle, a line
// figure, a photo, a ruled table, or a halftone photo printed to the paper's outer edge (the
// box runs over the outer margin, off the paper).
enum class Content { Text, TiltedBlock, Figure, Photo, Table, BleedPhoto };

// Draws content into box of page (paper already there).
inline void drawContent(cv::Mat &page, cv::Rect box, Content content, int body, unsigned seed)
{
    cv::RNG rng(seed * 31 + 5);
    const cv::Scalar ink(32, 30, 30);
    const int thin = std::max(1, body / 8);
    switch (content) {
    case Content::Text:
        break;
    case Content::TiltedBlock: {
        // A boxed quotation set upright, then turned by 9 degrees about its centre.
        cv::Mat block(box.size(), CV_8UC3, cv::Scalar(226, 231, 235));
        Fonts &fonts = Fonts::instance();
        const std::vector<std::string> text = words(bodyText());
        size_t next = static_cast<size_t>(rng.uniform(0, 40));
        const int margin = box.width / 6;
        cv::rectangle(block,
                      cv::Rect(margin / 2, box.height / 6, box.width - margin, box.height * 2 / 3),
                      ink, thin, cv::LINE_AA);
        setColumn(block, *fonts.serif, text, &next, margin, box.width - margin,
                  box.height / 6 + body * 2, box.height * 5 / 6 - body / 2, body, body * 13 / 10,
                  ink);
        const cv::Mat turn
            = cv::getRotationMatrix2D(cv::Point2f(box.width / 2.0f, box.height / 2.0f), 9.0, 1.0);
        cv::Mat turned;
        cv::warpAffine(block, turned, turn, box.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(226, 231, 235));
        turned.copyTo(page(box));
        break;
    }
    case Content::Figure: {
        // Axes, a curve, a few circles and a dashed line: a line drawing.
        cv::Mat fig = page(box);
        const int w = box.width, h = box.height;
        cv::line(fig, { w / 10, h * 9 / 10 }, { w * 9 / 10, h * 9 / 10 }, ink, thin * 2);
        cv::line(fig, { w / 10, h * 9 / 10 }, { w / 10, h / 10 }, ink, thin * 2);
        std::vector<cv::Point> curve;
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            curve.emplace_back(w / 10 + cvRound(t * w * 0.8),
                               h * 9 / 10 - cvRound(h * 0.7 * (0.5 + 0.4 * std::sin(6.0 * t))));
        }
        cv::polylines(fig, curve, false, ink, thin * 2, cv::LINE_AA);
        for (int i = 0; i < 5; ++i)
            cv::circle(fig, { rng.uniform(w / 5, w * 4 / 5), rng.uniform(h / 5, h * 4 / 5) },
                       rng.uniform(h / 20, h / 8), ink, thin, cv::LINE_AA);
        for (int x = w / 10; x < w * 9 / 10; x += w / 20)
            cv::line(fig, { x, h / 3 + x / 6 }, { x + w / 40, h / 3 + x / 6 + w / 240 }, ink, thin);
        break;
    }
    case Content::BleedPhoto: {
        // A photograph printed as halftone dots (as books print them): a dot of ink per cell
        // of the screen, its area the photo's darkness there.
        cv::Mat small(6, 9, CV_32F);
        rng.fill(small, cv::RNG::UNIFORM, 0.05, 0.95);
        cv::Mat detail(24, 36, CV_32F);
        rng.fill(detail, cv::RNG::UNIFORM, -0.2, 0.2);
        cv::Mat dark, fine;
        cv::resize(small, dark, box.size(), 0, 0, cv::INTER_CUBIC);
        cv::resize(detail, fine, box.size(), 0, 0, cv::INTER_CUBIC);
        dark += fine;
        // The screen at 45 degrees: rows of dots half a step apart.
        cv::Mat fig = page(box);
        const int pitch = std::max(4, body / 3);
        for (int y = 0, k = 0; y < box.height; y += pitch / 2 + 1, ++k)
            for (int x = (k % 2) * pitch / 2; x < box.width; x += pitch) {
                const double d = std::clamp(static_cast<double>(dark.at<float>(y, x)), 0.0, 1.0);
                const double r = pitch * 0.6 * std::sqrt(d);
                if (r >= 0.5)
                    cv::circle(fig, { x, y }, cvRound(r), ink, cv::FILLED, cv::LINE_AA);
            }
        break;
    }
    case Content::Photo: {
        // A halftone-free photograph: smooth shapes in mid greys and colour, with grain.
        cv::Mat small(8, 8, CV_8UC3);
        rng.fill(small, cv::RNG::UNIFORM, 40, 200);
        cv::Mat photo;
        cv::resize(small, photo, box.size(), 0, 0, cv::INTER_CUBIC);
        cv::Mat grain(box.size(), CV_8UC3);
        rng.fill(grain, cv::RNG::NORMAL, 0, 8);
        photo += grain;
        photo.copyTo(page(box));
        break;
    }
    case Content::Table: {
        // Four columns of figures in a ruled grid.
        cv::Mat table = page(box);
        Fonts &fonts = Fonts::instance();
        const int rows = 7, cols = 4;
        const int rh = box.height / rows, cw = box.width / cols;
        for (int r = 0; r <= rows; ++r)
            cv::line(table, { 0, std::min(box.height - 1, r * rh) },
                     { box.width - 1, std::min(box.height - 1, r * rh) }, ink, thin);
        for (int c = 0; c <= cols; ++c)
            cv::line(table, { std::min(box.width - 1, c * cw), 0 },
                     { std::min(box.width - 1, c * cw), rows * rh }, ink, thin);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                fonts.serif->putText(table, std::to_string(rng.uniform(10, 999)),
                                     { c * cw + cw / 5, r * rh + rh * 3 / 4 }, body * 9 / 10, ink,
                                     -1, cv::LINE_AA, true);
        break;
    }
    }
}

// One flat page of text: size in pixels; the left page has its outer margin at column 0.
// content goes into the outer column of the second section; the text set on the page, line
// by line in reading order (running head, heading, each section's columns in turn, the
// footnote; not the Chinese title nor the content's own), goes to set when given.
inline cv::Mat page(cv::Size size, bool leftPage, unsigned seed, Content content = Content::Text,
                    std::vector<std::string> *set = nullptr)
{
    Fonts &fonts = Fonts::instance();
    std::lock_guard<std::mutex> guard(fonts.lock);
    cv::RNG rng(seed);
    cv::Mat tex(size, CV_8UC3, cv::Scalar(226 + rng.uniform(0, 4), 231, 235));
    const cv::Scalar ink(32, 30, 30);
    const int H = size.height;
    const int body = std::max(7, H / 62);
    const int lead = body * 13 / 10;
    const int inner = size.width * 9 / 100;
    const int outer = size.width * 7 / 100;
    const int x0 = leftPage ? outer : inner;
    const int x1 = size.width - (leftPage ? inner : outer);
    const int gutter = std::max(8, size.width / 22);
    const int mid = (x0 + x1) / 2;
    const std::vector<std::string> text = words(bodyText());
    size_t next = rng.uniform(0, static_cast<int>(text.size()));

    // Running head and page number in small print.
    const int small = std::max(6, body * 3 / 4);
    const char *head = leftPage ? "NORTHERN COAST SURVEY" : "CHAPTER THREE";
    const char *number = leftPage ? "112" : "113";
    fonts.serif->putText(tex, head, cv::Point(leftPage ? x0 + 4 * small : x0, H * 5 / 100), small,
                         ink, -1, cv::LINE_AA, true);
    fonts.serif->putText(tex, number, cv::Point(leftPage ? x0 : x1 - 2 * small, H * 5 / 100), small,
                         ink, -1, cv::LINE_AA, true);
    // A heading across both columns, with its Chinese title.
    const std::vector<double> rules = ruleFractions();
    const int headSize = body * 17 / 10;
    const char *heading = leftPage ? "Soundings of the Outer Channel" : "Stations on the Cliffs";
    fonts.sans->putText(tex, heading, cv::Point(x0, static_cast<int>(rules[0] * H) - body / 2),
                        headSize, ink, -1, cv::LINE_AA, true);
    fonts.han->putText(tex, leftPage ? "外航道测深" : "悬崖上的测站",
                       cv::Point(x0, static_cast<int>(0.09 * H) - body / 2), body * 12 / 10, ink,
                       -1, cv::LINE_AA, true);
    if (set != nullptr) {
        set->push_back(leftPage ? std::string(number) + " " + head
                                : std::string(head) + " " + number);
        set->push_back(heading);
    }
    // Two columns between the rules; the rules run across the whole text block.
    for (size_t k = 0; k + 1 < rules.size(); ++k) {
        const int top = static_cast<int>(rules[k] * H) + lead + body / 2;
        const int end = static_cast<int>(rules[k + 1] * H) - body / 2;
        const bool smallPrint = k + 2 == rules.size();
        const int s = smallPrint ? small : body;
        const int l = smallPrint ? small * 13 / 10 : lead;
        const int c0 = x0, c1 = mid - gutter / 2, c2 = mid + gutter / 2, c3 = x1;
        if (k != 1 || content == Content::Text) {
            setColumn(tex, *fonts.serif, text, &next, c0, c1, top, end, s, l, ink, set);
            setColumn(tex, *fonts.serif, text, &next, c2, c3, top, end, s, l, ink, set);
            continue;
        }
        // The outer column's content box, with text above and below it.
        cv::Rect box(leftPage ? c0 : c2, top + (end - top) / 5, leftPage ? c1 - c0 : c3 - c2,
                     (end - top) * 3 / 5);
        if (content == Content::BleedPhoto) {
            const int right = box.x + box.width;
            box.x = leftPage ? 0 : box.x;
            box.width = leftPage ? right : size.width - box.x;
        }
        const auto around = [&](int from, int to) {
            setColumn(tex, *fonts.serif, text, &next, from, to, top, box.y - lead / 2, s, l, ink,
                      set);
            setColumn(tex, *fonts.serif, text, &next, from, to, box.y + box.height + lead, end, s,
                      l, ink, set);
        };
        if (leftPage) {
            around(c0, c1);
            setColumn(tex, *fonts.serif, text, &next, c2, c3, top, end, s, l, ink, set);
        } else {
            setColumn(tex, *fonts.serif, text, &next, c0, c1, top, end, s, l, ink, set);
            around(c2, c3);
        }
        drawContent(tex, box, content, body, seed);
    }
    // Below the last rule: a footnote in small print, one column.
    setColumn(tex, *fonts.serif, text, &next, x0, x1,
              static_cast<int>(rules.back() * H) + small * 2, H * 95 / 100, small, small * 13 / 10,
              ink, set);
    const int thick = std::max(3, H / 240);
    for (double t : rules) {
        const int y = static_cast<int>(t * H);
        cv::rectangle(tex, cv::Point(size.width * 2 / 100, y - thick / 2),
                      cv::Point(size.width * 98 / 100, y - thick / 2 + thick - 1), kRule,
                      cv::FILLED);
    }
    return tex;
}

// --- desks -----------------------------------------------------------------------------------

// A plain desk of grey g with a faint mottle, or (g < 0) a light wood grain.
inline cv::Mat desk(cv::Size size, int g, unsigned seed)
{
    cv::RNG rng(seed);
    cv::Mat field(std::max(2, size.height / 60), std::max(2, size.width / 60), CV_32F);
    rng.fill(field, cv::RNG::UNIFORM, -1.0, 1.0);
    cv::resize(field, field, size, 0, 0, cv::INTER_CUBIC);
    cv::Mat out(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        const float *f = field.ptr<float>(y);
        cv::Vec3b *o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x) {
            if (g >= 0) {
                const int v = cv::saturate_cast<uchar>(g + 3.0f * f[x]);
                o[x] = cv::Vec3b(static_cast<uchar>(v), static_cast<uchar>(v),
                                 static_cast<uchar>(v));
                continue;
            }
            // Grain along x, wavering with the field; light oak.
            const double grain = 0.5 + 0.5 * std::sin(y * 0.09 + 6.0 * f[x] + 0.002 * x);
            const double k = 0.82 + 0.18 * grain;
            o[x] = cv::Vec3b(cv::saturate_cast<uchar>(95 * k), cv::saturate_cast<uchar>(150 * k),
                             cv::saturate_cast<uchar>(196 * k));
        }
    }
    return out;
}

// --- fingers -------------------------------------------------------------------------------

struct Finger
{
    int side = 0; // 0: over the left page's outer edge, 1: the right page's
    double at = 0.0; // height on the page edge, -0.5 (top) .. 0.5
    double reach = 0.06; // tip beyond the edge, fraction of a page width
    double width = 1.0; // finger width, times the usual
    int count = 1; // touching fingers
};

// --- scenes --------------------------------------------------------------------------------

struct Options
{
    cv::Size photo { 1600, 1200 };
    int deskGrey = 25; // -1: light wood
    cv::Point2d shift { 0, 0 }; // book centre from the photo centre, pixels
    double rotation = 0.0; // degrees
    double curl = 0.12;
    double crest = 0.22;
    double size = 1.0; // book size, times the usual
    bool book = true;
    bool singlePage = false; // one flat sheet instead of a spread
    int cover = -1; // grey of the book's cover about the pages; -1: none
    std::vector<Finger> fingers;
    bool cots = false; // the fingers in finger cots
    Content content = Content::Text; // on both pages (the single sheet too)
    bookscene::Options::Edge edge = bookscene::Options::Edge::None; // bright things beside it
    unsigned seed = 1;
};

// Size of the scene's flat pages, as make sets them.
inline cv::Size pageSize(const Options &o)
{
    const double Hp = std::min(0.72 * o.photo.height, 0.55 * o.photo.width) * o.size;
    const double Wp = 0.70 * Hp;
    return o.singlePage ? cv::Size(cvRound(Wp), cvRound(Hp))
                        : cv::Size(static_cast<int>(Wp), static_cast<int>(Hp));
}

// Seed of a scene's page: side 0 the left page, 1 the right one (and the single sheet).
inline unsigned pageSeed(const Options &o, int side)
{
    return o.singlePage ? o.seed : o.seed + static_cast<unsigned>(side);
}

struct Scene
{
    cv::Mat photo;
    bookscene::Truth truth; // spread only; in spread coordinates
    // Every field, for the tests' scene files (scenecache.h).
    template<class A> void fields(A &a) { a(photo, truth); }
};
// A field added to Scene goes into its fields() as well.
static_assert(sizeof(Scene) == 248);

inline Scene make(const Options &o)
{
    Scene s;
    cv::Mat photo = desk(o.photo, o.deskGrey, o.seed);
    const double Hp = std::min(0.72 * o.photo.height, 0.55 * o.photo.width) * o.size;
    const double Wp = 0.70 * Hp;
    cv::RNG rng(o.seed + 7);
    const cv::Point2d centre(o.photo.width / 2.0 + o.shift.x, o.photo.height / 2.0 + o.shift.y);
    if (o.book && o.singlePage) {
        cv::Mat sheet = page(pageSize(o), false, pageSeed(o, 1), o.content);
        cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(sheet.cols / 2.0f, sheet.rows / 2.0f),
                                               o.rotation, 1.0);
        turn.at<double>(0, 2) += centre.x - sheet.cols / 2.0;
        turn.at<double>(1, 2) += centre.y - sheet.rows / 2.0;
        cv::warpAffine(sheet, photo, turn, photo.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    } else if (o.book) {
        bookscene::Options b;
        b.photo = o.photo;
        b.curl = o.curl;
        b.crest = o.crest;
        b.withPhoto = false;
        b.noise = 0.0;
        b.jpegQuality = 0;
        b.seed = o.seed;
        b.pageSize = o.size;
        b.texture = [&](cv::Size size, bool left) {
            return page(size, left, pageSeed(o, left ? 0 : 1), o.content);
        };
        b.deskGrey = 0; // the spread's desk is masked off below
        bookscene::Scene spread = bookscene::make(b);
        s.truth = spread.truth;
        // Spread pixels over the desk where the page covers them (brighter than its desk 0).
        cv::Mat cover;
        cv::cvtColor(spread.spread, cover, cv::COLOR_BGR2GRAY);
        cover = cover > 0;
        const double cx = spread.spread.cols / 2.0;
        const double cy = spread.spread.rows / 2.0;
        cv::Mat turn = cv::getRotationMatrix2D(
            cv::Point2f(static_cast<float>(cx), static_cast<float>(cy)), o.rotation, 1.0);
        turn.at<double>(0, 2) += centre.x - cx;
        turn.at<double>(1, 2) += centre.y - cy;
        if (o.cover >= 0) {
            const float top = *std::min_element(s.truth.right.top.begin(), s.truth.right.top.end());
            const float bottom
                = *std::max_element(s.truth.right.bottom.begin(), s.truth.right.bottom.end());
            const double mx = 0.03 * Wp;
            const double my = 0.03 * Hp;
            std::vector<cv::Point2f> corners
                = { { static_cast<float>(s.truth.left.from - mx), static_cast<float>(top - my) },
                    { static_cast<float>(s.truth.right.to + mx), static_cast<float>(top - my) },
                    { static_cast<float>(s.truth.right.to + mx), static_cast<float>(bottom + my) },
                    { static_cast<float>(s.truth.left.from - mx),
                      static_cast<float>(bottom + my) } };
            cv::transform(corners, corners, turn);
            std::vector<cv::Point> outline(corners.begin(), corners.end());
            cv::fillConvexPoly(photo, outline, cv::Scalar::all(o.cover), cv::LINE_AA);
        }
        cv::Mat warped;
        cv::Mat alpha;
        cv::warpAffine(spread.spread, warped, turn, photo.size(), cv::INTER_LINEAR,
                       cv::BORDER_CONSTANT);
        cv::warpAffine(cover, alpha, turn, photo.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        bookscene::blend(photo, warped, alpha);
        // Fingers over the outer page edges.
        if (!o.fingers.empty()) {
            const auto place = [&](double x, double y) {
                return cv::Point2d(
                    turn.at<double>(0, 0) * x + turn.at<double>(0, 1) * y + turn.at<double>(0, 2),
                    turn.at<double>(1, 0) * x + turn.at<double>(1, 1) * y + turn.at<double>(1, 2));
            };
            cv::Mat hands = cv::Mat::zeros(photo.size(), CV_8UC1);
            cv::Mat cots = cv::Mat::zeros(photo.size(), CV_8UC1);
            for (const Finger &f : o.fingers) {
                const bookscene::PageTruth &pt = f.side == 0 ? s.truth.left : s.truth.right;
                const double edgeX = f.side == 0 ? pt.from : pt.to;
                const cv::Point2d at = place(edgeX, cy + f.at * Hp);
                bookscene::drawHand(hands, cots, at.x, at.y, Hp, Wp, f.reach, f.side == 0 ? 1 : -1,
                                    f.side == 0 ? 0 : photo.cols - 1, f.count, f.width);
            }
            bookscene::paintHands(photo, hands, cots, o.cots, Hp);
        }
    }
    bookscene::drawEdge(photo, o.edge);
    bookscene::noiseAndJpeg(photo, rng, 2.5, 88);
    s.photo = photo;
    return s;
}

// The text set on a scene's page (side 0 the left page, 1 the right one or the single
// sheet), line by line in reading order.
inline std::vector<std::string> setText(const Options &o, int side)
{
    std::vector<std::string> lines;
    page(pageSize(o), side == 0 && !o.singlePage, pageSeed(o, side), o.content, &lines);
    return lines;
}

// --- measures --------------------------------------------------------------------------------

// Centre rows of the rules (blue excess) in 20-column bands over the width less margin on
// each side (5 %); only bands holding exactly `rules` runs count. *bands counts the bands
// looked at; columns, when given, receives the middle column of each band that counts.
inline std::vector<std::vector<double>> ruleCentres(const cv::Mat &page, size_t rules, int *bands,
                                                    double margin = 0.05,
                                                    std::vector<double> *columns = nullptr)
{
    std::vector<std::vector<double>> centres(rules);
    *bands = 0;
    cv::Mat blue(page.size(), CV_32F);
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) {
            const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
            blue.at<float>(y, x) = std::max(0.0f, static_cast<float>(p[0]) - p[2] - 20.0f);
        }
    for (int x = static_cast<int>(margin * page.cols);
         x + 20 <= static_cast<int>((1.0 - margin) * page.cols); x += 20) {
        ++*bands;
        cv::Mat mean;
        cv::reduce(blue.colRange(x, x + 20), mean, 1, cv::REDUCE_AVG, CV_64F);
        std::vector<double> excess(static_cast<size_t>(mean.rows));
        for (int y = 0; y < mean.rows; ++y)
            excess[static_cast<size_t>(y)] = mean.at<double>(y) > 6.0 ? mean.at<double>(y) : 0.0;
        const std::vector<double> found = pagemeasure::runCentres(excess);
        if (found.size() != rules)
            continue;
        for (size_t k = 0; k < rules; ++k)
            centres[k].push_back(found[k]);
        if (columns != nullptr)
            columns->push_back(x + 10.0);
    }
    return centres;
}

} // namespace realtext
