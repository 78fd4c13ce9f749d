// The book paths over the evaluation grid (tests/ortelio/book/bookgrid.h): over 100 spreads of
// real typeset text across the classes a user lays on the base, each page judged by its rules,
// its sides and Tesseract's reading beside the unflattened half's (characters in order, and
// words found in any order). One pass (19 minutes on four threads of a loaded machine); the
// figures are counters, a line per case and a table per class go to standard output.
//
//     build/bin/bench_book_grid
//
// BOOK_GRID_THREADS: cases run side by side (default 4); BOOK_GRID_GROUP: one class only;
// BOOK_GRID_MATCH: cases whose name holds this text; BOOK_GRID_READ=0: no text recognition
// (pages and their geometry only, a few times faster); BOOK_GRID_SEED: the first seed (400 by
// default; another draws the same classes with other text, desks and clutter: a held-out
// check); BOOKGRID_DUMP: a folder that receives each case's photo, pages, raw halves and set
// text; BOOK_GRID_ENLARGE=8000x6000: each photo enlarged to that size before the call (the
// laser cases left out), its pages judged scaled back, and the resident peak of each call
// printed (run one case at a time for it).
#include "bookgrid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <unistd.h>

namespace {

struct Tally
{
    int cases = 0;
    int giving = 0;
    int wanting = 0; // cases that should give pages (not a book off the frame)
    int right = 0; // pages where pages are wanted, a refusal where the book is off the frame
    int laserRefused = 0; // laser cases without the laser lines' pages (the photo's, or none)
    int pages = 0;
    int bent = 0; // rules more than 3 px from straight
    int turned = 0; // rules tilted more than 0.5 degrees
    int foreign = 0; // a dark strip along a side, or the other page inside
    int cut = 0;
    int lessReadable = 0; // accuracy under the raw half's (characters, in order)
    int fewerWords = 0; // word recall under the raw half's (any order)
    int worseBoth = 0; // under the raw half both ways
    double accuracy = 0.0;
    double rawAccuracy = 0.0;
    double recall = 0.0;
    double rawRecall = 0.0;
    // The same, page and raw half read as the program's text recognition reads them.
    int lessReadableAsRead = 0; // under the raw half in characters or in words, or both
    double programAccuracy = 0.0;
    double rawProgramAccuracy = 0.0;
    double programRecall = 0.0;
    double rawProgramRecall = 0.0;
    // Settled (as read, both at five scales where one reading falls short): pages whose mean
    // lies under their raw half's by more than the readings scatter, in words, and in
    // characters in order.
    int worseSettled = 0;
    int worseSettledInOrder = 0;
    int shaped = 0; // pages whose print's shape was measured
    int squeezed
        = 0; // of them, the print's width against its height 5 % or more off the set page's
    double shape = 0.0;
};

void add(Tally &t, const bookgrid::Result &r)
{
    ++t.cases;
    t.giving += r.gives();
    t.wanting += !r.offFrame;
    t.right += r.right();
    t.laserRefused += r.laserCode != 99 && r.laserCode != 0;
    for (const bookgrid::PageMeasure &p : r.pages) {
        ++t.pages;
        t.bent += !(p.rulesWorst <= 3.0);
        t.turned += std::fabs(p.turnDegrees) > 0.5;
        t.foreign += p.darkSide || p.otherPage;
        t.cut += p.cutText;
        t.lessReadable += p.accuracy < p.rawAccuracy;
        t.fewerWords += p.recall < p.rawRecall;
        t.worseBoth += p.accuracy < p.rawAccuracy && p.recall < p.rawRecall;
        t.accuracy += p.accuracy;
        t.rawAccuracy += p.rawAccuracy;
        t.recall += p.recall;
        t.rawRecall += p.rawRecall;
        t.lessReadableAsRead
            += p.program.accuracy < p.rawProgram.accuracy || p.program.recall < p.rawProgram.recall;
        t.programAccuracy += p.program.accuracy;
        t.rawProgramAccuracy += p.rawProgram.accuracy;
        t.programRecall += p.program.recall;
        t.rawProgramRecall += p.rawProgram.recall;
        t.worseSettled += p.settled.under(&textjudge::Reading::recall);
        t.worseSettledInOrder += p.settled.under(&textjudge::Reading::accuracy);
        if (p.shape > 0.0) {
            ++t.shaped;
            t.squeezed += std::fabs(p.shape - 1.0) >= 0.05;
            t.shape += p.shape;
        }
    }
}

void BM_BookGrid(benchmark::State &state)
{
    const char *seedEnv = std::getenv("BOOK_GRID_SEED");
    std::vector<bookgrid::Case> cases = bookgrid::grid(
        cv::Size(2000, 1500), seedEnv ? static_cast<unsigned>(std::atoi(seedEnv)) : 400u);
    if (const char *group = std::getenv("BOOK_GRID_GROUP"))
        cases.erase(std::remove_if(cases.begin(), cases.end(),
                                   [&](const bookgrid::Case &c) { return c.group != group; }),
                    cases.end());
    if (const char *match = std::getenv("BOOK_GRID_MATCH"))
        cases.erase(std::remove_if(cases.begin(), cases.end(),
                                   [&](const bookgrid::Case &c) {
                                       return c.name.find(match) == std::string::npos;
                                   }),
                    cases.end());
    if (const char *enlarge = std::getenv("BOOK_GRID_ENLARGE")) {
        // The photos of the largest cameras: the laser cases, whose frames come from their
        // own scene, are left out.
        int cols = 0, rows = 0;
        if (std::sscanf(enlarge, "%dx%d", &cols, &rows) == 2 && cols > 0 && rows > 0) {
            cases.erase(std::remove_if(cases.begin(), cases.end(),
                                       [](const bookgrid::Case &c) { return c.laserType >= 0; }),
                        cases.end());
            for (bookgrid::Case &c : cases)
                c.enlarged = cv::Size(cols, rows);
        }
    }
    const char *readEnv = std::getenv("BOOK_GRID_READ");
    const bool read = readEnv == nullptr || std::atoi(readEnv) != 0;
    std::vector<bookgrid::Result> results;
    const char *env = std::getenv("BOOK_GRID_THREADS");
    const int threads = env ? std::max(1, std::atoi(env)) : 4;
    for (auto _ : state)
        results = bookgrid::runAll(cases, threads,
                                   read ? bookgrid::kReadingAlsoAsTheProgram : bookgrid::kNoReading,
                                   [&](size_t i) {
                                       std::fprintf(stderr, "case %zu of %zu: %s\n", i + 1,
                                                    cases.size(), cases[i].name.c_str());
                                   });
    std::map<std::string, Tally> groups;
    Tally all;
    // acc, raw: characters in the set text's order, the page's and the raw half's; words,
    // raw_w: the set words found in any order. shape: the text block's width over its height
    // against the set page's (and each text column's, the left one first); 0 where not
    // measured. as_read: acc, raw, words, raw_w again with page and raw half read as the
    // program's text recognition reads them (small print enlarged). settled: the same, where one
    // reading of the page falls short of the raw half's, the means over five scales.
    // Settled worse: the page's mean under the raw half's by more than the two means'
    // standard errors combined.
    std::printf("%-36s %4s %5s %8s %6s %5s %5s %4s %6s %6s %6s %6s %6s %11s %27s %28s\n", "case",
                "code", "pages", "rules_px", "turn", "dark", "other", "cut", "acc", "raw", "words",
                "raw_w", "shape", "columns", "as_read: acc raw words raw_w",
                "settled: acc raw words raw_w");
    for (size_t i = 0; i < cases.size(); ++i) {
        const bookgrid::Result &r = results[i];
        add(groups[cases[i].group], r);
        add(all, r);
        if (r.pages.empty())
            std::printf("%-36s %4d %5d  (book size %.3f)\n", cases[i].name.c_str(), r.code, 0,
                        r.bookSize);
        if (!cases[i].enlarged.empty())
            std::printf("%-36s peak %.0f MB at %dx%d\n", cases[i].name.c_str(), r.peakMb,
                        cases[i].enlarged.width, cases[i].enlarged.height);
        if (r.laserCode != 99 && r.laserCode != 0)
            std::printf("%-36s laser call %d: %s\n", cases[i].name.c_str(), r.laserCode,
                        r.laserCode == 1 ? "pages from the photo alone" : "no pages");
        for (const bookgrid::PageMeasure &p : r.pages)
            std::printf("%-36s %4d %5zu %8.1f %6.2f %5d %5d %4d %6.3f %6.3f %6.3f %6.3f %6.3f "
                        "%5.3f %5.3f   %6.3f %6.3f %6.3f %6.3f   %6.3f %6.3f %6.3f %6.3f\n",
                        cases[i].name.c_str(), r.code, r.pages.size(), p.rulesWorst, p.turnDegrees,
                        p.darkSide, p.otherPage, p.cutText, p.accuracy, p.rawAccuracy, p.recall,
                        p.rawRecall, p.shape, p.columnShape[0], p.columnShape[1],
                        p.program.accuracy, p.rawProgram.accuracy, p.program.recall,
                        p.rawProgram.recall, p.settled.page.mean.accuracy,
                        p.settled.raw.mean.accuracy, p.settled.page.mean.recall,
                        p.settled.raw.mean.recall);
    }
    const auto report = [&](const std::string &prefix, const Tally &t) {
        state.counters[prefix + "cases"] = t.cases;
        state.counters[prefix + "giving_pct"] = 100.0 * t.giving / std::max(1, t.wanting);
        state.counters[prefix + "right_pct"] = 100.0 * t.right / std::max(1, t.cases);
        state.counters[prefix + "pages"] = t.pages;
        state.counters[prefix + "laser_refused"] = t.laserRefused;
        state.counters[prefix + "bent"] = t.bent;
        state.counters[prefix + "turned"] = t.turned;
        state.counters[prefix + "foreign"] = t.foreign;
        state.counters[prefix + "cut"] = t.cut;
        state.counters[prefix + "less_readable"] = t.lessReadable;
        state.counters[prefix + "fewer_words"] = t.fewerWords;
        state.counters[prefix + "worse_both"] = t.worseBoth;
        state.counters[prefix + "accuracy"] = t.pages ? t.accuracy / t.pages : 0.0;
        state.counters[prefix + "raw_accuracy"] = t.pages ? t.rawAccuracy / t.pages : 0.0;
        state.counters[prefix + "word_recall"] = t.pages ? t.recall / t.pages : 0.0;
        state.counters[prefix + "raw_word_recall"] = t.pages ? t.rawRecall / t.pages : 0.0;
        state.counters[prefix + "worse_as_read"] = t.lessReadableAsRead;
        state.counters[prefix + "accuracy_as_read"] = t.pages ? t.programAccuracy / t.pages : 0.0;
        state.counters[prefix + "raw_accuracy_as_read"]
            = t.pages ? t.rawProgramAccuracy / t.pages : 0.0;
        state.counters[prefix + "word_recall_as_read"] = t.pages ? t.programRecall / t.pages : 0.0;
        state.counters[prefix + "raw_word_recall_as_read"]
            = t.pages ? t.rawProgramRecall / t.pages : 0.0;
        state.counters[prefix + "worse_settled"] = t.worseSettled;
        state.counters[prefix + "worse_settled_in_order"] = t.worseSettledInOrder;
        state.counters[prefix + "squeezed"] = t.squeezed;
        state.counters[prefix + "shape"] = t.shaped ? t.shape / t.shaped : 0.0;
    };
    report("", all);
    // giving: of the cases that want pages; right: pages, or a refusal off the frame.
    // worse: pages under their raw half in characters, in order; worse_w: in words found, in
    // any order; both: both ways. shape: the mean of the pages' print shape; squeezed: pages 5 % or
    // more off. As the program reads: worse (in characters or in words), then the means.
    // Settled: worse in words, then in characters in order.
    std::printf("\n%-10s %5s %7s %6s %5s %5s %6s %7s %4s %5s %7s %4s %6s %6s %6s %6s %6s %8s "
                "%34s %26s\n",
                "class", "cases", "giving", "right", "pages", "bent", "turned", "foreign", "cut",
                "worse", "worse_w", "both", "acc", "raw", "words", "raw_w", "shape", "squeezed",
                "as_read: worse acc raw words raw_w", "settled: worse in_order");
    const auto line = [](const std::string &name, const Tally &t) {
        const auto mean = [&](double sum) { return t.pages ? sum / t.pages : 0.0; };
        std::printf(
            "%-10s %5d %6.0f%% %5.0f%% %5d %5d %6d %7d %4d %5d %7d %4d %6.3f %6.3f %6.3f %6.3f "
            "%6.3f %8d   %5d %6.3f %6.3f %6.3f %6.3f   %5d %8d\n",
            name.c_str(), t.cases, 100.0 * t.giving / std::max(1, t.wanting),
            100.0 * t.right / std::max(1, t.cases), t.pages, t.bent, t.turned, t.foreign, t.cut,
            t.lessReadable, t.fewerWords, t.worseBoth, mean(t.accuracy), mean(t.rawAccuracy),
            mean(t.recall), mean(t.rawRecall), t.shaped ? t.shape / t.shaped : 0.0, t.squeezed,
            t.lessReadableAsRead, mean(t.programAccuracy), mean(t.rawProgramAccuracy),
            mean(t.programRecall), mean(t.rawProgramRecall), t.worseSettled, t.worseSettledInOrder);
    };
    for (const auto &[group, t] : groups)
        line(group, t);
    line("all", all);
    std::fflush(stdout);
}
BENCHMARK(BM_BookGrid)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Tesseract's OpenMP threads read their limit when the program loads: start again with it.
    if (std::getenv("OMP_THREAD_LIMIT") == nullptr) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
