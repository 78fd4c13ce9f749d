#pragma once

// What the recording tests read back from a video file, with the independent tools: ffprobe for
// streams and packets, ffmpeg's silencedetect for sound, ffmpeg for a decoded picture.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

struct ProbedStream
{
    QString type; // "video", "audio"
    QString codec; // "h264", "aac"
    int width = 0;
    int height = 0;
    int packets = 0;
    double start = 0; // first pts, s
    double end = 0; // last pts + duration, s
    bool increasing = true; // pts strictly increasing in decode order
    double length() const { return end - start; }
};

struct ProbedFile
{
    bool readable = false;
    QString error;
    QVector<ProbedStream> streams;
    const ProbedStream *stream(const QString &type) const;
};

ProbedFile probeFile(const QString &path);
// Silent spans [start, end) of the file's audio (below -30 dB), in seconds.
QVector<QPair<double, double>> silentSpans(const QString &path);
// The same for several files, read by one ffmpeg; in the order of paths.
QVector<QVector<QPair<double, double>>> silentSpans(const QStringList &paths);
// Seconds of sound in the audio stream outside the silent spans.
double soundSeconds(const ProbedStream &audio, const QVector<QPair<double, double>> &silent);
// Picture n of the video, decoded by ffmpeg.
QImage decodedPicture(const QString &path, int n = 0);
