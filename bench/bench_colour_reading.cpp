// Not a speed figure: the black-and-white and ID-card modes over many document-camera photos
// of real typeset text (tests/ortelio/colour/docphoto.h: a lamp's gradient, low, warm and
// vignetted light, JPEG 60; a page or a card), each read by Tesseract beside a plain
// cv::adaptiveThreshold (Gaussian, 31, 10) of the same photo. A line per photo, then for each
// mode and size the photos that read worse than the plain threshold.
//
//     build/bin/bench_colour_reading [first seed] [last seed] [sizes, e.g. 720,1080,1440]
//
// COLOUR_READING_THREADS: photos read side by side (default 4); COLOUR_READING_MODE: bw or
// idcard, one mode only; COLOUR_READING_DUMP: a folder that receives each worse photo, the
// mode's page, the plain threshold and both readings; COLOUR_READING_YARDSTICK=1: in place of
// black and white, the plain threshold with its mean rounded otherwise, which shows how far
// Tesseract's reading moves between two equally plain pictures.
#include "colour/docphoto.h"
#include "ocrcheck.h"

#include "ortelio/ortelio.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using docphoto::Light;
using docphoto::plainThreshold;

struct Case
{
    bool card; // the ID-card mode (else black and white)
    Light light;
    bool onCard; // a card on the desk
    unsigned seed;
    int height;
    double read = 0.0;
    double plain = 0.0;
};

const char *lightName(Light l)
{
    switch (l) {
    case Light::Lamp:
        return "lamp";
    case Light::Low:
        return "low";
    case Light::Warm:
        return "warm";
    case Light::Vignette:
        return "vignette";
    case Light::Jpeg60:
        return "jpeg60";
    default:
        return "other";
    }
}

std::string name(const Case &c)
{
    std::ostringstream s;
    s << (c.card ? "idcard" : "bw") << '_' << c.height << "p_" << lightName(c.light)
      << (c.onCard ? "_card" : "_page") << '_' << c.seed;
    return s.str();
}

// The plain threshold with its mean from OpenCV's 8-bit Gaussian, which rounds differently
// from the single precision one cv::adaptiveThreshold uses: the same rule, a stroke's edge
// pixels a level apart.
cv::Mat plainRoundedOtherwise(const cv::Mat &photo)
{
    cv::Mat grey, mean, out;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, mean, cv::Size(31, 31), 0, 0, cv::BORDER_REPLICATE);
    cv::subtract(mean, grey, mean);
    cv::compare(mean, 10, out, cv::CMP_LT);
    return out;
}

cv::Rect printBox(const docphoto::Photo &p)
{
    cv::Rect box = cv::boundingRect(p.ink);
    return cv::Rect(box.x - 30, box.y - 30, box.width + 60, box.height + 60);
}

// Tesseract's slack between equally clean pictures, as in the readability test.
constexpr double kSlack = 0.005;

void run(Case &c, const char *dump)
{
    const cv::Size size(c.height * 16 / 9, c.height);
    const docphoto::Photo p
        = docphoto::make(c.light, c.seed, size, docphoto::Extras { c.onCard, false });
    const cv::Mat page = c.card
        ? imagePattern_IDcardBG(p.photo)
        : (std::getenv("COLOUR_READING_YARDSTICK") ? plainRoundedOtherwise(p.photo)
                                                   : imagePattern_BlackWhite(p.photo));
    const cv::Mat plain = plainThreshold(p.photo);
    const cv::Rect box = printBox(p) & cv::Rect(0, 0, size.width, size.height);
    const std::string read = ocrcheck::read(page(box));
    const std::string plainRead = ocrcheck::read(plain(box));
    c.read = ocrcheck::accuracy(read, p.text);
    c.plain = ocrcheck::accuracy(plainRead, p.text);
    if (dump && c.read < c.plain - kSlack) {
        const std::string base = std::string(dump) + "/" + name(c);
        cv::imwrite(base + "_photo.png", p.photo);
        cv::imwrite(base + "_mode.png", page);
        cv::imwrite(base + "_plain.png", plain);
        std::ofstream(base + "_mode.txt") << read;
        std::ofstream(base + "_plain.txt") << plainRead;
        std::ofstream(base + "_truth.txt") << p.text;
        std::ofstream(base + "_box.txt")
            << box.x << ' ' << box.y << ' ' << box.width << ' ' << box.height << '\n';
    }
}

std::vector<int> heights(const char *list)
{
    std::vector<int> out;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::atoi(item.c_str()));
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    const unsigned first = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 700;
    const unsigned last = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 709;
    const std::vector<int> sizes = heights(argc > 3 ? argv[3] : "720,1080");
    const char *threadsText = std::getenv("COLOUR_READING_THREADS");
    const int threads = threadsText ? std::max(1, std::atoi(threadsText)) : 4;
    const char *dump = std::getenv("COLOUR_READING_DUMP");
    const char *modeText = std::getenv("COLOUR_READING_MODE");
    const std::string mode = modeText ? modeText : "";

    const Light lights[] = { Light::Lamp, Light::Low, Light::Warm, Light::Vignette, Light::Jpeg60 };
    std::vector<Case> cases;
    for (int h : sizes)
        for (unsigned seed = first; seed <= last; ++seed)
            for (Light l : lights) {
                if (mode != "idcard") {
                    cases.push_back({ false, l, false, seed, h });
                    cases.push_back({ false, l, true, seed, h });
                }
                if (mode != "bw")
                    cases.push_back({ true, l, true, seed, h });
            }

    std::atomic<std::size_t> next { 0 };
    std::mutex printing;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < cases.size(); i = next++) {
                run(cases[i], dump);
                std::lock_guard<std::mutex> hold(printing);
                std::printf("%-32s %.4f plain %.4f %+.4f%s\n", name(cases[i]).c_str(),
                            cases[i].read, cases[i].plain, cases[i].read - cases[i].plain,
                            cases[i].read < cases[i].plain - kSlack ? "  WORSE" : "");
                std::fflush(stdout);
            }
        });
    for (std::thread &t : pool)
        t.join();

    // Per mode and size: photos, worse ones, mean reading against the plain threshold's.
    struct Tally
    {
        int photos = 0, worse = 0;
        double read = 0.0, plain = 0.0, worst = 0.0;
    };
    std::map<std::string, Tally> tallies;
    for (const Case &c : cases) {
        Tally &t = tallies[std::string(c.card ? "idcard " : "black-and-white ")
                           + std::to_string(c.height) + "p"];
        ++t.photos;
        t.worse += c.read < c.plain - kSlack;
        t.read += c.read;
        t.plain += c.plain;
        t.worst = std::min(t.worst, c.read - c.plain);
    }
    std::printf("\n| mode | photos | worse | mean read / plain | largest deficit |\n"
                "| --- | --- | --- | --- | --- |\n");
    for (const auto &[key, t] : tallies)
        std::printf("| %s | %d | %d | %.3f / %.3f | %.3f |\n", key.c_str(), t.photos, t.worse,
                    t.read / t.photos, t.plain / t.photos, -t.worst);
    return 0;
}
