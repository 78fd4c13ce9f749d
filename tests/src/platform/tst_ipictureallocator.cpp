#include "platform/ipictureallocator.h"

#include <QFile>
#include <QTest>

#include <opencv2/core.hpp>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

Q_DECLARE_METATYPE(std::vector<int>)

using Sizes = std::vector<int>;

namespace {

constexpr size_t kHuge = IPictureAllocator::kLargeBytes;

size_t bytesOf(const cv::Mat &m)
{
    return m.total() * m.elemSize();
}

// The start and end of the mapping (from /proc/self/maps) that holds address, or {0, 0}.
std::pair<uintptr_t, uintptr_t> mappingOf(const void *address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { 0, 0 };
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> range = line.split(' ').value(0).split('-');
        if (range.size() != 2)
            continue;
        const uintptr_t from = range[0].toULongLong(nullptr, 16);
        const uintptr_t to = range[1].toULongLong(nullptr, 16);
        if (at >= from && at < to)
            return { from, to };
    }
    return { 0, 0 };
}

// Pages of [data, data + bytes) that are mapped in now.
size_t residentPages(const uchar *data, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((bytes + page - 1) / page);
    if (mincore(const_cast<uchar *>(data), bytes, in.data()) != 0)
        return 0;
    size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

long threadFaults()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Fills every byte of m from seed and says whether it still reads so.
void fill(cv::Mat &m, uchar seed)
{
    uchar *p = m.data;
    for (size_t i = 0, n = bytesOf(m); i < n; ++i)
        p[i] = uchar(seed + i * 7);
}
bool holds(const cv::Mat &m, uchar seed)
{
    const uchar *p = m.data;
    for (size_t i = 0, n = bytesOf(m); i < n; ++i)
        if (p[i] != uchar(seed + i * 7))
            return false;
    return true;
}

} // namespace

// OpenCV's default allocator replaced by the program's: pictures of every size land where
// they should, whole, apart, aligned, and go back to the system.
class TestPictureAllocator : public QObject
{
    Q_OBJECT
    cv::MatAllocator *before = nullptr;
    IPictureAllocator *allocator = IPictureAllocator::instance();

private slots:
    void initTestCase()
    {
        before = cv::Mat::getDefaultAllocator();
        installPictureAllocator();
        QCOMPARE(cv::Mat::getDefaultAllocator(), static_cast<cv::MatAllocator *>(allocator));
    }
    void cleanupTestCase() { cv::Mat::setDefaultAllocator(before); }
    void init() { allocator->releaseIdle(); }

    void picturesOfEverySize_data()
    {
        QTest::addColumn<std::vector<int>>("sizes");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("mapped"); // a block of its own, kept when freed
        // clang-format off
        QTest::newRow("one pixel")           << Sizes{ 1, 1 }          << CV_8UC1  << false;
        QTest::newRow("thumbnail")           << Sizes{ 120, 160 }      << CV_8UC3  << false;
        QTest::newRow("a byte under 128 KiB") << Sizes{ 1, 131071 }     << CV_8UC1  << false;
        QTest::newRow("row of floats")       << Sizes{ 1, 3264 }       << CV_32FC4 << false;
        QTest::newRow("128 KiB")             << Sizes{ 256, 512 }      << CV_8UC1  << true;
        QTest::newRow("grey band of a page") << Sizes{ 211, 1877 }     << CV_8UC1  << true;
        QTest::newRow("a byte under 2 MiB")  << Sizes{ 1, 2097151 }    << CV_8UC1  << true;
        QTest::newRow("2 MiB")               << Sizes{ 1024, 2048 }    << CV_8UC1  << true;
        QTest::newRow("a byte over 2 MiB")   << Sizes{ 1, 2097153 }    << CV_8UC1  << true;
        QTest::newRow("preview BGRA")        << Sizes{ 1200, 1600 }    << CV_8UC4  << true;
        QTest::newRow("odd 16-bit colour")   << Sizes{ 1913, 1237 }    << CV_16UC3 << true;
        QTest::newRow("remap map")           << Sizes{ 2448, 3264 }    << CV_32FC2 << true;
        QTest::newRow("camera BGR")          << Sizes{ 2448, 3264 }    << CV_8UC3  << true;
        QTest::newRow("three dimensions")    << Sizes{ 3, 700, 1001 }  << CV_8UC1  << true;
        // clang-format on
    }
    // Two pictures at once of each size: each is aligned (2 MiB for a large block, a page for
    // a smaller mapped one, OpenCV's 64 bytes otherwise), lies in one mapping as long as it is,
    // holds what was written to it while the other is written, and its block goes back once
    // both are released.
    void picturesOfEverySize()
    {
        QFETCH(std::vector<int>, sizes);
        QFETCH(int, type);
        QFETCH(bool, mapped);
        size_t bytes = CV_ELEM_SIZE(type);
        for (const int side : sizes)
            bytes *= size_t(side);
        const bool large = mapped;
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t alignment = bytes >= kHuge ? kHuge : large ? page : 64;
        const IPictureAllocator::Counts start = allocator->counts();
        {
            cv::Mat a(int(sizes.size()), sizes.data(), type);
            cv::Mat b(int(sizes.size()), sizes.data(), type);
            QCOMPARE(bytesOf(a), bytes);
            QVERIFY(a.u && a.u->currAllocator == allocator);
            for (const cv::Mat *m : { &a, &b }) {
                const uintptr_t at = reinterpret_cast<uintptr_t>(m->data);
                QCOMPARE(at % alignment, uintptr_t(0));
                QVERIFY(m->isContinuous());
                if (large) {
                    const auto [from, to] = mappingOf(m->data);
                    QVERIFY2(from <= at && at + bytes <= to, "block shorter than the picture");
                }
            }
            QVERIFY(a.data + bytes <= b.data || b.data + bytes <= a.data);
            fill(a, 11);
            fill(b, 97);
            QVERIFY(holds(a, 11));
            QVERIFY(holds(b, 97));
            const IPictureAllocator::Counts now = allocator->counts();
            QCOMPARE(now.usedBlocks, start.usedBlocks + (large ? 2 : 0));
            // A header on a part and a copy of the header share the block.
            cv::Mat part = a.dims == 2 ? a(cv::Rect(0, 0, 1, 1)) : a;
            cv::Mat copy = a;
            a.release();
            QVERIFY(holds(copy, 11));
            QCOMPARE(allocator->counts().usedBlocks, now.usedBlocks);
        }
        const IPictureAllocator::Counts after = allocator->counts();
        QCOMPARE(after.usedBlocks, start.usedBlocks);
        QCOMPARE(after.usedBytes, start.usedBytes);
        // Freed blocks are kept until released, then are no mapping of the process.
        QCOMPARE(after.idleBlocks, start.idleBlocks + (large ? 2 : 0));
        std::vector<const uchar *> kept;
        {
            // Handed out again: the two blocks just freed.
            cv::Mat a(int(sizes.size()), sizes.data(), type);
            cv::Mat b(int(sizes.size()), sizes.data(), type);
            kept = { a.data, b.data };
            QCOMPARE(allocator->counts().reused, after.reused + (large ? 2 : 0));
        }
        allocator->releaseIdle();
        QCOMPARE(allocator->counts().idleBlocks, size_t(0));
        QCOMPARE(allocator->counts().idleBytes, size_t(0));
        if (large)
            for (const uchar *p : kept)
                QCOMPARE(mappingOf(p).first, uintptr_t(0));
    }

    // A kept block serves a picture of up to its size and more than half of it; others get a
    // fresh one. The kept bytes stay within the bound however many pictures are freed.
    void keptBlocksFitTheirPictures_data()
    {
        QTest::addColumn<int>("rowsFirst");
        QTest::addColumn<int>("rowsNext");
        QTest::addColumn<bool>("reused");
        // clang-format off
        QTest::newRow("same size")        << 2448 << 2448 << true;
        QTest::newRow("a little smaller") << 2448 << 2000 << true;
        QTest::newRow("under half")       << 2448 << 1100 << false;
        QTest::newRow("larger")           << 2448 << 2449 << false;
        // clang-format on
    }
    void keptBlocksFitTheirPictures()
    {
        QFETCH(int, rowsFirst);
        QFETCH(int, rowsNext);
        QFETCH(bool, reused);
        const uchar *first = nullptr;
        {
            cv::Mat m(rowsFirst, 3264, CV_8UC3);
            fill(m, 3);
            first = m.data;
        }
        const IPictureAllocator::Counts before = allocator->counts();
        cv::Mat next(rowsNext, 3264, CV_8UC3);
        QCOMPARE(next.data == first, reused);
        QCOMPARE(allocator->counts().reused, before.reused + (reused ? 1 : 0));
        QCOMPARE(allocator->counts().mapped, before.mapped + (reused ? 0 : 1));
        fill(next, 5);
        QVERIFY(holds(next, 5));
    }
    void keptBytesAreBounded()
    {
        {
            std::vector<cv::Mat> many;
            for (size_t bytes = 0; bytes < 2 * IPictureAllocator::kKeepBytes;) {
                many.emplace_back(2448, 3264, CV_8UC3);
                bytes += bytesOf(many.back());
            }
        }
        QVERIFY(allocator->counts().idleBytes <= IPictureAllocator::kKeepBytes);
        QVERIFY(allocator->counts().idleBytes > IPictureAllocator::kKeepBytes / 2);
    }

    // What releaseIdle gave back is mapped in again by restoreReleased, all of it: the same
    // pictures then come with no page faults, where fresh blocks fault.
    void restoredBlocksAreMappedIn()
    {
        const std::vector<cv::Size> sizes = { { 3264, 2448 }, { 1600, 1200 }, { 2000, 1500 } };
        {
            std::vector<cv::Mat> job;
            for (const cv::Size &s : sizes)
                job.emplace_back(s, CV_8UC3, cv::Scalar::all(1));
        }
        allocator->releaseIdle();
        QCOMPARE(allocator->counts().idleBytes, size_t(0));
        const size_t mapped = allocator->restoreReleased();
        QCOMPARE(allocator->counts().idleBlocks, sizes.size());
        QCOMPARE(allocator->counts().idleBytes, mapped);
        size_t expected = 0;
        for (const cv::Size &s : sizes)
            expected += size_t(s.area()) * 3;
        QVERIFY(mapped >= expected && mapped < expected + sizes.size() * 4096);
        // Once only.
        QCOMPARE(allocator->restoreReleased(), size_t(0));
        const long faults = threadFaults();
        std::vector<cv::Mat> again;
        for (const cv::Size &s : sizes) {
            again.emplace_back(s, CV_8UC3);
            const size_t page = size_t(sysconf(_SC_PAGESIZE));
            QVERIFY(residentPages(again.back().data, bytesOf(again.back())) * page
                    >= bytesOf(again.back()));
            again.back().setTo(cv::Scalar::all(2));
        }
        QVERIFY2(threadFaults() - faults < 64, "restored blocks faulted");
        const long freshFaults = threadFaults();
        cv::Mat fresh(2448, 3264, CV_8UC3, cv::Scalar::all(3));
        QVERIFY(threadFaults() - freshFaults >= 8);
    }

    // Pictures that no kept block fits are cut from the spare, written in already, before any
    // fresh mapping: a large one from its start in whole huge pages (so on a huge page), a
    // smaller one from its end; what it can't hold is mapped afresh. Each row: the spare's
    // bytes, the pictures (rows, columns, type) made in turn and held together, and how many
    // of them come from the spare.
    void spareServesWhatNoKeptBlockFits_data()
    {
        QTest::addColumn<size_t>("spare");
        QTest::addColumn<std::vector<int>>("pictures"); // rows, columns, type, ...
        QTest::addColumn<int>("cut");
        const size_t frame = size_t(3264) * 2448;
        // clang-format off
        QTest::newRow("a page more")
            << 3 * frame << std::vector<int>{ 1877, 1300, CV_8UC3 } << 1;
        QTest::newRow("first capture and its pages")
            << 13 * frame
            << std::vector<int>{ 2448, 3264, CV_8UC3,  2448, 3264, CV_8UC3,  2448, 3264, CV_8UC4,
                                 1877, 1291, CV_8UC3,  1877, 1311, CV_8UC3 } << 5;
        QTest::newRow("smaller ones from its end")
            << (size_t(8) << 20)
            << std::vector<int>{ 211, 1877, CV_8UC1,  1, 16384, CV_32FC4,  1000, 1400, CV_8UC3 }
            << 3;
        QTest::newRow("larger than the spare")
            << (size_t(2) << 20) << std::vector<int>{ 1000, 1001, CV_8UC3 } << 0;
        QTest::newRow("more than it holds")
            << (size_t(24) << 20)
            << std::vector<int>{ 1750, 2000, CV_8UC3,  1750, 2000, CV_8UC3,  1750, 2000, CV_8UC3 }
            << 2;
        // clang-format on
    }
    void spareServesWhatNoKeptBlockFits()
    {
        QFETCH(size_t, spare);
        QFETCH(std::vector<int>, pictures);
        QFETCH(int, cut);
        QVERIFY(allocator->keepSpare(spare) >= spare);
        QVERIFY(allocator->counts().spareBytes >= spare);
        QVERIFY(allocator->counts().spareBytes < spare + kHuge);
        // Kept already: nothing more is mapped.
        QCOMPARE(allocator->keepSpare(spare), size_t(0));
        const IPictureAllocator::Counts start = allocator->counts();
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        std::vector<cv::Mat> made;
        std::vector<bool> resident;
        for (size_t i = 0; i + 2 < pictures.size(); i += 3) {
            made.emplace_back(pictures[i], pictures[i + 1], pictures[i + 2]);
            const cv::Mat &m = made.back();
            resident.push_back(residentPages(m.data, bytesOf(m)) * page >= bytesOf(m));
            if (bytesOf(m) >= kHuge)
                QCOMPARE(reinterpret_cast<uintptr_t>(m.data) % kHuge, uintptr_t(0));
        }
        const IPictureAllocator::Counts now = allocator->counts();
        QCOMPARE(int(now.cut - start.cut), cut);
        QCOMPARE(now.mapped - start.mapped, made.size() - size_t(cut));
        QCOMPARE(now.reused, start.reused);
        // The spare's pictures were in memory before they were written.
        QCOMPARE(int(std::count(resident.begin(), resident.end(), true)), cut);
        for (size_t i = 0; i < made.size(); ++i) {
            for (size_t j = i + 1; j < made.size(); ++j)
                QVERIFY(made[i].data + bytesOf(made[i]) <= made[j].data
                        || made[j].data + bytesOf(made[j]) <= made[i].data);
            fill(made[i], uchar(17 * i));
        }
        for (size_t i = 0; i < made.size(); ++i)
            QVERIFY(holds(made[i], uchar(17 * i)));
        QVERIFY(allocator->counts().spareBytes <= start.spareBytes);
        made.clear();
        // Once freed, the pieces are kept blocks like any other; at rest all goes back, and
        // the spare is no block to map in again.
        QCOMPARE(allocator->counts().idleBlocks, start.idleBlocks + pictures.size() / 3);
        allocator->releaseIdle();
        QCOMPARE(allocator->counts().spareBytes, size_t(0));
        QCOMPARE(allocator->counts().idleBytes, size_t(0));
        const size_t restored = allocator->restoreReleased();
        QCOMPARE(allocator->counts().spareBytes, size_t(0));
        QCOMPARE(allocator->counts().idleBytes, restored);
    }

    // A kept block that fits goes before the spare, and a larger spare asked for replaces a
    // smaller one.
    void keptBlocksGoBeforeTheSpare()
    {
        {
            cv::Mat m(2448, 3264, CV_8UC3);
            fill(m, 1);
        }
        QVERIFY(allocator->keepSpare(size_t(12) << 20) > 0);
        const IPictureAllocator::Counts start = allocator->counts();
        {
            cv::Mat again(2448, 3264, CV_8UC3);
            cv::Mat page(1877, 1300, CV_8UC3);
            QCOMPARE(allocator->counts().reused, start.reused + 1);
            QCOMPARE(allocator->counts().cut, start.cut + 1);
        }
        const size_t left = allocator->counts().spareBytes;
        QCOMPARE(left, start.spareBytes - (size_t(8) << 20)); // the page's whole huge pages
        QCOMPARE(allocator->keepSpare(left), size_t(0));
        QCOMPARE(allocator->keepSpare(left + 1), left + kHuge);
        QCOMPARE(allocator->counts().spareBytes, left + kHuge);
    }

    // Threads taking and freeing pictures of several sizes at once: none sees another's
    // bytes, and every block is accounted for at the end.
    void threadsShareIt()
    {
        const IPictureAllocator::Counts start = allocator->counts();
        std::vector<std::thread> threads;
        std::vector<int> failures(6, 0);
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([t, &failures] {
                for (int round = 0; round < 12; ++round) {
                    const int rows = 300 + 220 * ((t + round) % 7);
                    cv::Mat m(rows, 2000, CV_8UC3);
                    fill(m, uchar(t * 31 + round));
                    cv::Mat small(40, 40, CV_8UC1, cv::Scalar::all(t));
                    if (!holds(m, uchar(t * 31 + round)) || small.at<uchar>(39, 39) != t)
                        failures[size_t(t)]++;
                }
            });
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(failures, std::vector<int>(6, 0));
        QCOMPARE(allocator->counts().usedBlocks, start.usedBlocks);
        QCOMPARE(allocator->counts().usedBytes, start.usedBytes);
    }

    // A picture made before the allocator was installed is freed by the one that made it.
    void olderPicturesKeepTheirAllocator()
    {
        cv::Mat::setDefaultAllocator(before);
        cv::Mat old(2448, 3264, CV_8UC3, cv::Scalar::all(4));
        installPictureAllocator();
        const IPictureAllocator::Counts start = allocator->counts();
        QVERIFY(old.u->currAllocator != allocator);
        old.release();
        QCOMPARE(allocator->counts().usedBlocks, start.usedBlocks);
        QCOMPARE(allocator->counts().idleBlocks, start.idleBlocks);
    }

    // Under AddressSanitizer the bytes past a large picture and a kept block are
    // unaddressable, and a block handed out again is addressable over its new picture only.
    void sanitizerSeesOverrunsAndFreedBlocks()
    {
#if !defined(__SANITIZE_ADDRESS__)
        QSKIP("only under AddressSanitizer");
#else
        auto poisoned = [](const uchar *p) { return __asan_address_is_poisoned(p) != 0; };
        cv::Mat a(1000, 1001, CV_8UC3, cv::Scalar::all(1)); // over 2 MiB, not whole pages
        const uchar *data = a.data;
        const size_t bytes = bytesOf(a);
        QVERIFY(!poisoned(data) && !poisoned(data + bytes - 1));
        QVERIFY(poisoned(data + bytes));
        a.release();
        QVERIFY(poisoned(data) && poisoned(data + bytes / 2));
        cv::Mat b(900, 1001, CV_8UC3); // takes the kept block
        QCOMPARE(static_cast<const uchar *>(b.data), data);
        QVERIFY(!poisoned(b.data + bytesOf(b) - 1));
        QVERIFY(poisoned(b.data + bytesOf(b)));
        b.release();
        allocator->releaseIdle();
        QCOMPARE(allocator->counts().idleBlocks, size_t(0));
#endif
    }
};

QTEST_MAIN(TestPictureAllocator)
#include "tst_ipictureallocator.moc"
