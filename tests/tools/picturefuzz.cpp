// Damaged pictures against the picture check: valid JPEGs, PNGs and TIFFs of several codings
// are cut, have bits flipped, are padded, are given lying headers or overwritten runs, and each
// is judged by the check and by the format's own tool (djpeg, pngcheck, tiffinfo -D with
// tiff2rgba). A miss is a file the check passes, as a file or in memory, that the tool
// rejects; the goal is none. A file judged otherwise in memory than as a file is a fault too.
//
//   picturefuzz [--count N] [--seed S] [--jobs J] [--format jpeg|png|tiff] [--keep DIR]
//
// Prints one line per format (files, rejected by the tool, refused by the check, misses,
// refusals of files the tool accepts, split verdicts) and exits with 1 when there is a miss or
// a split verdict.

#include "../src/pipeline/tiffpagestest.h"
#include "opencv/ipicturefile.h"
#include "picturejudges.h"
#include "picturemakers.h"

#include <QAtomicInt>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QTemporaryDir>
#include <QTextStream>

#include <opencv2/imgcodecs.hpp>

#include <random>
#include <thread>

using picturejudges::Format;
using tiffpagestest::Page;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The valid files damage starts from.
QList<QByteArray> seeds(Format format, const QString &scratch)
{
    using namespace picturemakers;
    const cv::Mat text = page(200, 150, 11);
    QList<QByteArray> out;
    if (format == Format::Jpeg) {
        JpegOptions o;
        out << jpeg(text, o);
        o.hSample = 2, o.vSample = 1;
        out << jpeg(text, o);
        o = {};
        o.hSample = 1, o.vSample = 1;
        out << jpeg(text, o);
        o = {};
        o.space = JpegOptions::Cmyk;
        out << jpeg(text, o);
        o = {};
        o.space = JpegOptions::Grey;
        out << jpeg(text, o);
        o = {};
        o.progressive = true;
        out << jpeg(text, o);
        o.restartRows = 2;
        out << jpeg(text, o);
        o = {};
        o.arithmetic = true;
        out << jpeg(text, o);
        o.progressive = true;
        out << jpeg(text, o);
        o.progressive = false;
        o.restartRows = 1;
        out << jpeg(text, o);
    } else if (format == Format::Png) {
        cv::Mat alpha, deep, grey;
        cv::cvtColor(text, alpha, cv::COLOR_BGR2BGRA);
        alpha(cv::Rect(0, 0, 60, 40)).setTo(cv::Scalar(0, 0, 0, 0));
        text.convertTo(deep, CV_16UC3, 257);
        cv::cvtColor(text, grey, cv::COLOR_BGR2GRAY);
        out << png(text) << png(grey) << png(alpha) << png(deep) << png(text, true)
            << png(alpha, true);
    } else {
        const QString path = scratch + "/seed.tif";
        for (const QList<Page> &pages :
             { QList<Page> { Page::RgbLzw, Page::GreyJpeg }, QList<Page> { Page::Bilevel },
               QList<Page> { Page::Grey16, Page::Palette }, QList<Page> { Page::RgbaDeflate },
               QList<Page> { Page::RgbLzw, Page::RgbLzw, Page::RgbLzw } }) {
            if (tiffpagestest::writeTiff(path, pages, 120, 90))
                out << fileBytes(path);
        }
    }
    return out;
}

// Offsets of the picture's size in its header: the JPEG frame's height, the PNG header's width
// (whose CRC is then made again), the first TIFF directory's width or height value.
QByteArray lyingHeader(QByteArray bytes, Format format, std::mt19937 &random)
{
    const quint32 claim = std::uniform_int_distribution<quint32>(1, 40000)(random);
    if (format == Format::Jpeg) {
        for (int i = 2; i + 9 < bytes.size(); ++i)
            if (uchar(bytes[i]) == 0xFF && (uchar(bytes[i + 1]) & 0xF0) == 0xC0
                && uchar(bytes[i + 1]) != 0xC4 && uchar(bytes[i + 1]) != 0xCC
                && uchar(bytes[i + 1]) != 0xC8) {
                qToBigEndian<quint16>(quint16(claim), bytes.data() + i + 5 + 2 * (random() % 2));
                return bytes;
            }
        return bytes;
    }
    if (format == Format::Png) {
        qToBigEndian<quint32>(claim, bytes.data() + 16 + 4 * (random() % 2));
        picturemakers::fixPngCrc(bytes, 8);
        return bytes;
    }
    const bool little = bytes.startsWith("II");
    auto read16 = [&](int at) {
        return little ? qFromLittleEndian<quint16>(bytes.constData() + at)
                      : qFromBigEndian<quint16>(bytes.constData() + at);
    };
    auto read32 = [&](int at) {
        return little ? qFromLittleEndian<quint32>(bytes.constData() + at)
                      : qFromBigEndian<quint32>(bytes.constData() + at);
    };
    const int directory = int(read32(4));
    if (directory <= 0 || directory + 2 > bytes.size())
        return bytes;
    const int entries = read16(directory);
    const int wanted = random() % 2 ? 256 : 257; // width or length
    for (int e = 0; e < entries && directory + 2 + 12 * e + 12 <= bytes.size(); ++e) {
        const int at = directory + 2 + 12 * e;
        if (read16(at) != wanted)
            continue;
        if (read16(at + 2) == 3) { // SHORT
            const quint16 v = quint16(claim);
            little ? qToLittleEndian(v, bytes.data() + at + 8)
                   : qToBigEndian(v, bytes.data() + at + 8);
        } else {
            little ? qToLittleEndian(claim, bytes.data() + at + 8)
                   : qToBigEndian(claim, bytes.data() + at + 8);
        }
    }
    return bytes;
}

// One damage of a valid file, chosen by random.
QByteArray mutate(const QByteArray &seed, Format format, std::mt19937 &random, QString *how)
{
    QByteArray bytes = seed;
    auto at = [&](int size) { return int(random() % quint32(qMax(1, size))); };
    switch (random() % 7) {
    case 0: // cut
        *how = "cut";
        bytes.truncate(8 + at(bytes.size() - 8));
        break;
    case 1: { // a few bits flipped
        *how = "flipped bits";
        const int flips = 1 + at(8);
        for (int i = 0; i < flips; ++i) {
            const int where = at(bytes.size());
            bytes[where] = char(bytes[where] ^ (1 << at(8)));
        }
        break;
    }
    case 2: // one flipped bit in the second half (the picture's data, mostly)
        *how = "flipped data bit";
        {
            const int where = bytes.size() / 2 + at(bytes.size() / 2);
            bytes[where] = char(bytes[where] ^ (1 << at(8)));
        }
        break;
    case 3: { // padded: random bytes or zeros at the end
        *how = "padded";
        const int extra = 1 + at(4096);
        const char fill = random() % 2 ? char(0) : char(random());
        bytes += QByteArray(extra, fill);
        break;
    }
    case 4:
        *how = "lying header";
        bytes = lyingHeader(bytes, format, random);
        break;
    case 5: { // a run overwritten
        *how = "overwritten run";
        const int start = at(bytes.size());
        const int length = qMin(1 + at(64), bytes.size() - start);
        for (int i = 0; i < length; ++i)
            bytes[start + i] = char(random());
        break;
    }
    default: { // a piece cut out of the middle
        *how = "piece removed";
        const int start = 8 + at(bytes.size() - 8);
        bytes.remove(start, 1 + at(qMin(512, bytes.size() - start)));
        break;
    }
    }
    return bytes;
}

struct Figures
{
    QAtomicInt files, toolRejects, checkRefuses, misses, overRefusals;
    QAtomicInt split; // judged one way in memory and the other as a file
};

const char *nameOf(Format format)
{
    return format == Format::Jpeg ? "JPEG" : format == Format::Png ? "PNG" : "TIFF";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Damaged pictures against the picture check");
    parser.addHelpOption();
    parser.addOption({ "count", "damaged files of each format", "N", "20000" });
    parser.addOption({ "seed", "the random seed", "S", "1" });
    parser.addOption({ "jobs", "files judged at once", "J",
                       QString::number(std::thread::hardware_concurrency()) });
    parser.addOption({ "format", "only this format: jpeg, png or tiff", "F" });
    parser.addOption({ "keep", "folder the misses are copied into", "DIR" });
    parser.process(app);
    const int count = parser.value("count").toInt();
    const quint32 seed = parser.value("seed").toUInt();
    const int jobs = qMax(1, parser.value("jobs").toInt());
    const QString only = parser.value("format").toLower();
    const QString keep = parser.value("keep");
    if (!keep.isEmpty())
        QDir().mkpath(keep);
    QTemporaryDir scratch;
    QTextStream out(stdout);
    bool missed = false;
    for (Format format : { Format::Jpeg, Format::Png, Format::Tiff }) {
        const QString name = QString(nameOf(format)).toLower();
        if (!only.isEmpty() && only != name && !(only == "tif" && format == Format::Tiff))
            continue;
        const QList<QByteArray> valid = seeds(format, scratch.path());
        for (const QByteArray &bytes : valid) {
            const QString path = scratch.path() + "/valid";
            if (bytes.isEmpty() || !writeBytes(path, bytes)
                || !picturejudges::toolAccepts(format, path, scratch.path() + "/valid.out")
                || IPictureFile::loadData(bytes, cv::IMREAD_UNCHANGED, nullptr)
                    != IPictureFile::Problem::None) {
                out << nameOf(format) << ": a seed is not valid to both judges\n";
                return 2;
            }
        }
        Figures figures;
        QAtomicInt next = 0;
        QMutex printing;
        std::vector<std::thread> workers;
        for (int w = 0; w < jobs; ++w)
            workers.emplace_back([&, w] {
                const QString path = scratch.path() + QString("/judged%1").arg(w);
                const QString converted = scratch.path() + QString("/converted%1.tif").arg(w);
                for (int i = next.fetchAndAddRelaxed(1); i < count;
                     i = next.fetchAndAddRelaxed(1)) {
                    std::mt19937 random(seed * 1000003u + quint32(i) * 7919u + quint32(format));
                    QString how;
                    const QByteArray bytes = mutate(valid.at(int(random() % quint32(valid.size()))),
                                                    format, random, &how);
                    if (!writeBytes(path, bytes))
                        continue;
                    const bool accepted = picturejudges::toolAccepts(format, path, converted);
                    const IPictureFile::Problem verdict = IPictureFile::check(path);
                    // In memory, as the exports judge a file read whole (a JPEG's codes
                    // walked rather than decoded by libjpeg): the same verdict.
                    const IPictureFile::Problem inMemory
                        = IPictureFile::loadData(bytes, cv::IMREAD_UNCHANGED, nullptr);
                    const bool passed = verdict == IPictureFile::Problem::None
                        || inMemory == IPictureFile::Problem::None;
                    if (inMemory != verdict) {
                        figures.split.ref();
                        QMutexLocker locker(&printing);
                        out << nameOf(format) << " split verdict: file " << i << " (" << how
                            << ")\n";
                        out.flush();
                    }
                    figures.files.ref();
                    if (!accepted)
                        figures.toolRejects.ref();
                    if (!passed)
                        figures.checkRefuses.ref();
                    if (passed && !accepted) {
                        figures.misses.ref();
                        QMutexLocker locker(&printing);
                        out << nameOf(format) << " miss: file " << i << " (" << how << ")\n";
                        out.flush();
                        if (!keep.isEmpty())
                            writeBytes(QString("%1/%2-%3").arg(keep, name).arg(i), bytes);
                    }
                    if (!passed && accepted)
                        figures.overRefusals.ref();
                }
            });
        for (std::thread &worker : workers)
            worker.join();
        out << QString("%1: %2 files, %3 rejected by the tool, %4 refused by the check, %5 "
                       "passed by the check and rejected by the tool, %6 refused by the check "
                       "and accepted by the tool, %7 judged otherwise in memory\n")
                   .arg(nameOf(format))
                   .arg(figures.files.loadRelaxed())
                   .arg(figures.toolRejects.loadRelaxed())
                   .arg(figures.checkRefuses.loadRelaxed())
                   .arg(figures.misses.loadRelaxed())
                   .arg(figures.overRefusals.loadRelaxed())
                   .arg(figures.split.loadRelaxed());
        out.flush();
        missed = missed || figures.misses.loadRelaxed() > 0 || figures.split.loadRelaxed() > 0;
    }
    return missed ? 1 : 0;
}
