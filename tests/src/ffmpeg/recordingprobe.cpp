/*
 * Measures finished media files by running ffprobe and ffmpeg as child processes and parsing what
 * they print or write. The packet times from probeFile give a stream its start and end, from which
 * soundSeconds subtracts the spans found by silentSpans. No state is kept between calls, and each
 * probe blocks until its child process ends or kHangMs runs out.
 */
#include "recordingprobe.h"
#include "../testtime.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// The pointer leads into streams, so it holds while this ProbedFile lives and its list is
// unchanged. The first stream of the type wins.
const ProbedStream *ProbedFile::stream(const QString &type) const
{
    for (const ProbedStream &s : streams) {
        if (s.type == type)
            return &s;
    }
    return nullptr;
}

namespace {
// A program that can't start gives empty output, so callers judge by what came back, not by an
// exit code.
QByteArray run(const QString &program, const QStringList &args, QByteArray *err = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(kHangMs);
    if (err)
        *err = p.readAllStandardError();
    return p.readAllStandardOutput();
}
} // namespace

ProbedFile probeFile(const QString &path)
{
    ProbedFile file;
    QByteArray err;
    const QByteArray out
        = run(QStringLiteral("ffprobe"),
              { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                QStringLiteral("stream=index,codec_type,codec_name,width,height:"
                               "packet=stream_index,pts_time,dts_time,duration_time"),
                QStringLiteral("-of"), QStringLiteral("json"), path },
              &err);
    // Output that isn't JSON parses to an empty object and ends at the empty stream list below,
    // with readable still false.
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    file.error = QString::fromUtf8(err).trimmed();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    if (streams.isEmpty())
        return file;
    file.readable = true;
    QVector<double> lastPts;
    for (const QJsonValue &v : streams) {
        const QJsonObject s = v.toObject();
        ProbedStream ps;
        ps.type = s.value(QStringLiteral("codec_type")).toString();
        ps.codec = s.value(QStringLiteral("codec_name")).toString();
        ps.width = s.value(QStringLiteral("width")).toInt();
        ps.height = s.value(QStringLiteral("height")).toInt();
        file.streams.append(ps);
        lastPts.append(-1e9);
    }
    for (const QJsonValue &v : root.value(QStringLiteral("packets")).toArray()) {
        const QJsonObject p = v.toObject();
        const int index = p.value(QStringLiteral("stream_index")).toInt();
        if (index < 0 || index >= file.streams.size())
            continue;
        ProbedStream &s = file.streams[index];
        // AVI carries decode times only.
        const QJsonValue ptsValue = p.value(QStringLiteral("pts_time"));
        const double pts = (ptsValue.isUndefined() ? p.value(QStringLiteral("dts_time")) : ptsValue)
                               .toString()
                               .toDouble();
        const double duration = p.value(QStringLiteral("duration_time")).toString().toDouble();
        // The first packet replaces the zero defaults; otherwise qMin would keep start at 0 for a
        // stream beginning at 0.5 s.
        if (s.packets == 0) {
            s.start = pts;
            s.end = pts + duration;
        }
        // Packets come in decode order, so the latest need not be last: with times 0, 0.1, 0.033
        // the end comes from the second.
        s.start = qMin(s.start, pts);
        s.end = qMax(s.end, pts + duration);
        if (s.packets > 0 && pts <= lastPts[index])
            s.increasing = false;
        lastPts[index] = pts;
        ++s.packets;
    }
    return file;
}

QVector<QPair<double, double>> silentSpans(const QString &path)
{
    return silentSpans(QStringList { path }).value(0);
}

QVector<QVector<QPair<double, double>>> silentSpans(const QStringList &paths)
{
    // One ffmpeg for all files (its start-up costs more than a short file's decoding): each
    // file's audio through its own silencedetect, whose findings ametadata writes to a file
    // of its own, named relative to the working folder so that no path needs escaping.
    QTemporaryDir dir;
    QStringList args = { QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                         QStringLiteral("-v"), QStringLiteral("error") };
    QStringList graph;
    for (int i = 0; i < paths.size(); ++i) {
        args << QStringLiteral("-i") << paths[i];
        // arg(i) replaces every %1: input 1 reads [1:a], writes silence1.txt and ends in the label
        // [s1] that -map picks up.
        graph << QStringLiteral("[%1:a]silencedetect=n=-30dB:d=0.05,"
                                "ametadata=mode=print:file=silence%1.txt[s%1]")
                     .arg(i);
    }
    args << QStringLiteral("-filter_complex") << graph.join(QLatin1Char(';'));
    for (int i = 0; i < paths.size(); ++i)
        args << QStringLiteral("-map") << QStringLiteral("[s%1]").arg(i) << QStringLiteral("-f")
             << QStringLiteral("null") << QStringLiteral("-");
    QProcess p;
    // The text files land in dir, which is deleted on return, so they are read before that.
    // Relative input paths would be looked up here too, so callers need absolute ones.
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral("ffmpeg"), args);
    p.waitForFinished(kHangMs);

    QVector<QVector<QPair<double, double>>> all;
    const QRegularExpression re(QStringLiteral("^lavfi\\.silence_(start|end)=([-0-9.]+)$"),
                                QRegularExpression::MultilineOption);
    for (int i = 0; i < paths.size(); ++i) {
        QFile found(QDir(dir.path()).filePath(QStringLiteral("silence%1.txt").arg(i)));
        found.open(QIODevice::ReadOnly);
        QVector<QPair<double, double>> spans;
        auto it = re.globalMatch(QString::fromUtf8(found.readAll()));
        // -1 means that no span is open; an end without a start is skipped.
        double start = -1;
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.captured(1) == QLatin1String("start")) {
                start = m.captured(2).toDouble();
            } else if (start >= 0) {
                spans.append({ start, m.captured(2).toDouble() });
                start = -1;
            }
        }
        if (start >= 0)
            spans.append({ start, 1e9 }); // silent to the end
        all.append(spans);
    }
    return all;
}

double soundSeconds(const ProbedStream &audio, const QVector<QPair<double, double>> &silent)
{
    double quiet = 0;
    // The overlap of span and stream, or 0 when they don't meet. For a stream from 0 to 3 s and a
    // span from 2 to 1e9, 1 s is quiet and 2 s are sound.
    for (const auto &span : silent)
        quiet += qMax(0.0, qMin(span.second, audio.end) - qMax(span.first, audio.start));
    return audio.length() - quiet;
}

QImage decodedPicture(const QString &path, int n)
{
    // n counts from 0. The backslash keeps the comma inside eq() from ending the filter. Without a
    // picture n the output is empty and the image null.
    const QByteArray png
        = run(QStringLiteral("ffmpeg"),
              { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(n),
                QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                QStringLiteral("image2pipe"), QStringLiteral("-vcodec"), QStringLiteral("png"),
                QStringLiteral("-") });
    return QImage::fromData(png, "PNG");
}
