// Every export at its door: thin, huge, empty and odd-typed pictures are refused before any
// work, and the thinnest pictures each export still takes run to their end. Each call runs
// in a child process held to an address-space limit, with a watchdog, so that a picture let
// through fails the case instead of the machine.

#include "ortelio/ortelio.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DOOR_NO_ADDRESS_LIMIT 1 // the sanitizers reserve terabytes of shadow memory
#endif

namespace {

constexpr unsigned kWatchdogSeconds = 300; // a refusal takes microseconds
constexpr long kMiB = 1024L * 1024;
// Address space a call may add to the child's, and resident memory a refusal may add.
constexpr long kCallBudget = 3072 * kMiB;
constexpr long kRefusalResident = 32 * kMiB;

// A picture whose pixels are never meant to be read: an unwritable mapping that costs no
// memory (all its pages are the one zero page).
cv::Mat claimed(int rows, int cols, int type)
{
    const size_t bytes = size_t(rows) * size_t(cols) * CV_ELEM_SIZE(type);
    void *data
        = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data == MAP_FAILED)
        return cv::Mat();
    return cv::Mat(rows, cols, type, data);
}

// A dark desk with a light page, at any size: something for the exports to work on.
cv::Mat scene(int rows, int cols, int type = CV_8UC3)
{
    cv::Mat m(rows, cols, CV_8UC3, cv::Scalar(30, 32, 35));
    cv::rectangle(m, cv::Rect(cols / 5, rows / 5, cols * 3 / 5, rows * 3 / 5),
                  cv::Scalar(230, 232, 235), cv::FILLED);
    if (type == CV_8UC1)
        cv::cvtColor(m, m, cv::COLOR_BGR2GRAY);
    else if (type == CV_8UC4)
        cv::cvtColor(m, m, cv::COLOR_BGR2BGRA);
    else if (type != CV_8UC3)
        m.convertTo(m, CV_MAKETYPE(CV_MAT_DEPTH(type), 3));
    return m;
}

long statusKiB(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long value = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            value = std::strtol(line + length + 1, nullptr, 10);
    std::fclose(status);
    return value;
}

struct Outcome
{
    bool finished = false; // the child reported (no crash, no watchdog, no allocation failure)
    int code = 0;
    long residentGrowth = 0; // bytes the call added to the child's peak resident set
    std::string death;
};

// Runs call(make()) in a child under the limits.
Outcome inChild(const std::function<cv::Mat()> &make,
                const std::function<int(const cv::Mat &)> &call)
{
    int channel[2];
    if (pipe(channel) != 0)
        return Outcome { false, 0, 0, "no pipe" };
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        alarm(kWatchdogSeconds);
        const cv::Mat picture = make();
#ifndef DOOR_NO_ADDRESS_LIMIT
        const rlim_t limit = rlim_t(statusKiB("VmSize")) * 1024 + rlim_t(kCallBudget);
        const rlimit address = { limit, limit };
        setrlimit(RLIMIT_AS, &address);
#endif
        const long before = statusKiB("VmRSS");
        const long result[2] = { call(picture), (statusKiB("VmHWM") - before) * 1024 };
        if (write(channel[1], result, sizeof result) != long(sizeof result))
            _exit(3);
        _exit(0);
    }
    close(channel[1]);
    Outcome outcome;
    long result[2] = { 0, 0 };
    const bool reported = read(channel[0], result, sizeof result) == long(sizeof result);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (reported && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.finished = true;
        outcome.code = int(result[0]);
        outcome.residentGrowth = result[1];
    } else if (WIFSIGNALED(status)) {
        outcome.death = WTERMSIG(status) == SIGALRM
            ? "the watchdog ended it"
            : std::string("signal ") + strsignal(WTERMSIG(status));
    } else {
        outcome.death = "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return outcome;
}

// Mat results as codes: 0 for a picture, -2 for none.
int picture(const cv::Mat &m)
{
    return m.empty() ? -2 : 0;
}

int border(const cv::Mat &src)
{
    float f[9];
    return findDOCBorder(src, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]);
}

int multi(const cv::Mat &src)
{
    int count = 7;
    float f[9][10];
    const int code
        = findDOCMultiBorder(src, &count, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
    return code == -2 && count != 0 ? -100 : code; // a refusal reports no documents
}

enum Kind { Book, Document, Inpaint, Colour, NoPicture };

struct Export
{
    const char *name;
    Kind kind;
    int emptyCode; // the code of an empty picture
    std::function<int(const cv::Mat &)> call;
};

const cv::Mat &frame()
{
    static const cv::Mat f = scene(480, 640);
    return f;
}

// clang-format off
const Export kExports[] = {
    {"getVesion", NoPicture, 0, [](const cv::Mat &) { return getVesion() && getVesion()[0] ? 0 : -9; }},
    {"setMachineType", NoPicture, 0, [](const cv::Mat &) { return setMachineType(0); }},
    {"bookSpreadNoLaser", Book, -1, [](const cv::Mat &m) {
        cv::Mat w, l, r; int info[2];
        const int code = bookSpreadNoLaser(m, w, l, r, 1, info, 0, 1, 0);
        return code < 0 && !(w.empty() && l.empty() && r.empty()) ? -100 : code; }},
    {"bookSpreadWithLaser_photo", Book, -1, [](const cv::Mat &m) {
        cv::Mat w, l, r; int info[2];
        return bookSpreadWithLaser(m, frame(), frame(), w, l, r, 1, info, 0, 1, 0); }},
    {"bookSpreadWithLaser_frames", Book, -1, [](const cv::Mat &m) {
        cv::Mat w, l, r; int info[2];
        return bookSpreadWithLaser(scene(960, 1280), m, m, w, l, r, 0, info, 0, 1, 0); }},
    {"inpainBorder", Inpaint, -2, [](const cv::Mat &m) { return picture(inpainBorder(m)); }},
    {"imagePattern_BlackWhite", Colour, -2, [](const cv::Mat &m) { return picture(imagePattern_BlackWhite(m)); }},
    {"imagePattern_Seal", Colour, -2, [](const cv::Mat &m) { return picture(imagePattern_Seal(m)); }},
    {"imagePattern_IDcardBG", Colour, -2, [](const cv::Mat &m) { return picture(imagePattern_IDcardBG(m)); }},
    {"findDOCBorder", Document, -1, border},
    {"findDOCMultiBorder", Document, -1, multi},
    {"tuvo_RL_blackBorderR", Document, -1, [](const cv::Mat &m) {
        cv::Mat img = m;
        const int code = tuvo_RL_blackBorderR(img);
        return code < 0 && img.data != m.data ? -100 : code; }},
    {"CorrectQuadAuto", Document, -1, [](const cv::Mat &m) { cv::Mat out; return CorrectQuadAuto(m, out); }},
    {"CorrectQuad", Document, -1, [](const cv::Mat &m) {
        cv::Mat out;
        cv::Point q[4] = {{1, 1}, {std::max(2, m.cols - 2), 1}, {std::max(2, m.cols - 2), std::max(2, m.rows - 2)}, {1, std::max(2, m.rows - 2)}};
        return CorrectQuad(m, out, q); }},
    {"findQuad", Document, -2, [](const cv::Mat &m) { cv::Point q[4]; return findQuad(m, q); }},
};

struct Refused
{
    const char *name;
    std::function<cv::Mat()> make;
    bool greyTaken; // one channel: taken by the colour modes
};

const Refused kRefused[] = {
    {"empty", [] { return cv::Mat(); }, false},
    {"column_1x500", [] { return scene(500, 1, CV_8UC3); }, false},
    {"row_500x1", [] { return scene(1, 500, CV_8UC3); }, false},
    {"thin_3x65535", [] { return scene(65535, 3, CV_8UC3); }, false},
    {"strip_15x4000", [] { return scene(4000, 15, CV_8UC3); }, false},
    {"strip_200x20000", [] { return scene(200, 20000, CV_8UC3); }, false},
    {"pixels_12000x12000", [] { return claimed(12000, 12000, CV_8UC3); }, false},
    {"side_40000x2000", [] { return claimed(2000, 40000, CV_8UC3); }, false},
    {"huge_65535x65535", [] { return claimed(65535, 65535, CV_8UC4); }, false},
    {"deep_16bit", [] { return scene(480, 640, CV_16UC3); }, false},
    {"float", [] { return scene(480, 640, CV_32FC3); }, false},
    {"two_channels", [] { return cv::Mat(480, 640, CV_8UC2, cv::Scalar(100, 100)); }, false},
    {"grey", [] { return scene(480, 640, CV_8UC1); }, true},
    {"three_dimensions", [] { const int sizes[3] = {40, 40, 40}; return cv::Mat(3, sizes, CV_8UC3, cv::Scalar::all(90)); }, false},
};
// clang-format on

// The pairs of an export and an item of table for which taken(export, item) holds.
template<typename Item, size_t N>
std::vector<std::tuple<Export, Item>> pairs(const Item (&table)[N],
                                            bool (*taken)(const Export &, const Item &))
{
    std::vector<std::tuple<Export, Item>> cases;
    for (const Export &e : kExports)
        for (const Item &item : table)
            if (taken(e, item))
                cases.emplace_back(e, item);
    return cases;
}

// Every picture of the table is outside every export's bounds, but for the grey one, which
// the colour modes take.
bool outside(const Export &e, const Refused &r)
{
    return e.kind != NoPicture && !(e.kind == Colour && r.greyTaken);
}

class Door : public testing::TestWithParam<std::tuple<Export, Refused>>
{
};

TEST_P(Door, RefusedBeforeAnyWork)
{
    const Export &e = std::get<0>(GetParam());
    const Refused &r = std::get<1>(GetParam());
    const Outcome o = inChild(r.make, e.call);
    ASSERT_TRUE(o.finished) << o.death;
    EXPECT_EQ(o.code, std::string(r.name) == "empty" ? e.emptyCode : -2);
    EXPECT_LT(o.residentGrowth, kRefusalResident) << "a refusal touches no pixels";
}

INSTANTIATE_TEST_SUITE_P(Exports, Door, testing::ValuesIn(pairs(kRefused, outside)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

// The thinnest and longest pictures each export takes end (with any code) within the
// limits: the work sizes an export derives from the picture's proportions stay bounded.
struct Edge
{
    const char *name;
    Kind kind;
    int rows, cols;
};

// clang-format off
const Edge kEdges[] = {
    {"book_wide", Book, 120, 600}, {"book_tall", Book, 600, 120},
    {"document_wide", Document, 16, 256}, {"document_tall", Document, 256, 16},
    {"inpaint_wide", Inpaint, 16, 64}, {"inpaint_tall", Inpaint, 64, 16},
    {"colour_wide", Colour, 16, 1024}, {"colour_tall", Colour, 1024, 16},
    {"colour_receipt", Colour, 300, 19200},
};
// clang-format on

bool atEdge(const Export &e, const Edge &edge)
{
    return e.kind == edge.kind;
}

class DoorEdge : public testing::TestWithParam<std::tuple<Export, Edge>>
{
};

TEST_P(DoorEdge, TakenAndEnded)
{
    const Export &e = std::get<0>(GetParam());
    const Edge &edge = std::get<1>(GetParam());
    const Outcome o = inChild([&] { return scene(edge.rows, edge.cols); }, e.call);
    ASSERT_TRUE(o.finished) << o.death;
    EXPECT_NE(o.code, -100) << "a refusal left outputs behind";
}

INSTANTIATE_TEST_SUITE_P(Exports, DoorEdge, testing::ValuesIn(pairs(kEdges, atEdge)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

TEST(DoorEdge, PicturelessExportsUnderTheLimits)
{
    for (const Export &e : kExports) {
        if (e.kind != NoPicture)
            continue;
        const Outcome o = inChild([] { return cv::Mat(); }, e.call);
        ASSERT_TRUE(o.finished) << e.name << ": " << o.death;
        EXPECT_EQ(o.code, 0) << e.name;
    }
}

} // namespace
