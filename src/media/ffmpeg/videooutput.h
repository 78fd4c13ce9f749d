#pragma once

// Output side shared by the screen recorder and the time-lapse writer: file names, the
// container, the H.264 and AAC encoders, kill-safe file options and the encode-and-write step.

#include "avhandles.h"

#include <QDateTime>
#include <QString>

namespace videoout {

// dir/"yyyyMMddhhmmss." + format; a name already taken gets "_1", "_2", ... before the dot.
QString uniqueVideoPath(const QString &dir, const QString &format,
                        const QDateTime &now = QDateTime::currentDateTime());

// The container named by the path's extension; null with error set when FFmpeg has none or
// can't be loaded.
av::OutputPtr allocOutput(const QString &path, QString *error);

struct H264Settings
{
    int width = 0;
    int height = 0;
    int frameRate = 30; // the time base is 1/frameRate
    int bitRate = 0; // bits per second
    int gopSize = 100;
    const char *profile = "main";
    const char *preset = "superfast"; // null: x264's default
    const char *tune = "zerolatency"; // null: none
    bool weightedPrediction = false; // weightp 2 and mixed references
};

// libx264, found by codec id: the settings' preset and tune, no B-frames, the container's global
// header flag. Null with error set when it can't be opened.
av::CodecContextPtr openH264(const H264Settings &settings, const AVFormatContext *container,
                             QString *error);
// An H.264 encoder, its stream in the container and a YUV420P picture for it to read.
struct VideoTrack
{
    av::CodecContextPtr encoder;
    AVStream *stream = nullptr;
    av::FramePtr picture;
};
bool openVideoTrack(AVFormatContext *container, const H264Settings &settings, VideoTrack *track,
                    QString *error);

// The sound encoder FFmpeg knows by name ("aac", "mp2") in its first sample format.
av::CodecContextPtr openAudio(const char *name, int sampleRate, int channels, int bitRate,
                              const AVFormatContext *container, QString *error);
// FFmpeg's native AAC encoder.
inline av::CodecContextPtr openAac(int sampleRate, int channels, int bitRate,
                                   const AVFormatContext *container, QString *error)
{
    return openAudio("aac", sampleRate, channels, bitRate, container, error);
}
// A silent frame in the sound encoder's format for samples samples (a whole encoder frame
// unless the encoder takes a shorter last one); null when out of memory.
av::FramePtr silentSoundFrame(const AVCodecContext *encoder, int samples);
// A stream carrying the encoder's parameters and time base; null when FFmpeg refuses.
AVStream *addStream(AVFormatContext *container, const AVCodecContext *encoder);

enum class Fragments {
    PerSecond, // recordings: a kill loses at most the last second or so
    PerFrame, // time-lapse: pictures come seconds apart
};
// Opens the file and writes the header. mp4 and mov are written as fragmented MP4; every
// container is flushed as packets are written.
bool openFile(AVFormatContext *container, const QString &path, Fragments fragments, QString *error);

struct WriteResult
{
    int packets = 0; // packets written
    int encodeError = 0; // negative: the encoder refused the frame
    int writeError = 0; // negative: the container could not write a packet
};
// Sends frame (null drains the encoder) and writes every packet that comes out, rescaled from
// the encoder's time base to the stream's. Stops at the first write error.
WriteResult encodeAndWrite(AVCodecContext *encoder, const AVFrame *frame,
                           AVFormatContext *container, AVStream *stream);

// Writes the trailer when the header was written; the result code.
int finish(AVFormatContext *container);

} // namespace videoout
