// Screen recording throughput: screen-like 30-fps frames (scrolling text, a noisy camera
// picture) converted, encoded and muxed by the recorder's output stream in real time, with
// microphone-sized sound blocks alongside. Pinned to 2 cores. Reported per frame:
// frame_ms (encoding + muxing in the encode thread), lag_ms (grab stamp to the encoder taking
// the frame; the conversion runs at capture and counts here), against interval_ms, the 33.3-ms
// frame interval; and the process's CPU time per frame.

#include "benchbrief.h"
#include "ffmpeg/icavoutputstream.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <time.h>
#include <vector>

extern "C" {
#include <libavutil/time.h>
}

namespace {

constexpr int kFps = 30;
const int kFrames = briefCount(150, 15); // 5 s; half a second in a brief run

// A page of text taller than the screen, scrolled 4 rows per frame.
QImage textPage(int width, int height)
{
    QImage page(width, height * 2, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setFont(QFont(QStringLiteral("Arial"), 13));
    p.setPen(QColor(30, 30, 30));
    QRandomGenerator rng(11);
    for (int y = 20; y < page.height(); y += 22) {
        QString line;
        const int words = 8 + int(rng.bounded(10));
        for (int w = 0; w < words; ++w)
            line += QString(int(2 + rng.bounded(8)), QChar(u'a' + int(rng.bounded(26)))) + u' ';
        p.drawText(16, y, line);
    }
    return page;
}

// Noisy camera pictures (sensor noise over a gradient), a few to cycle through.
std::vector<QImage> cameraPictures(int width, int height)
{
    std::vector<QImage> pictures;
    QRandomGenerator rng(5);
    for (int i = 0; i < 6; ++i) {
        QImage img(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int base = 60 + 120 * x / width;
                const int n = int(rng.bounded(40)) - 20;
                row[x] = qRgb(qBound(0, base + n, 255), qBound(0, base + n / 2 + 20, 255),
                              qBound(0, 150 - base / 2 + n, 255));
            }
        }
        pictures.push_back(img);
    }
    return pictures;
}

double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::min<double>(v.size() - 1, std::floor(q * (v.size() - 1) + 0.5)))];
}

void BM_RecordScreen(benchmark::State &state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const QImage page = textPage(width, height);
    const int camW = width * 2 / 5 & ~1;
    const int camH = height * 2 / 5 & ~1;
    const std::vector<QImage> camera = cameraPictures(camW, camH);
    QTemporaryDir dir;

    for (auto _ : state) {
        ICAVOutputStream out;
        out.setVideoCodecProp(AV_CODEC_ID_H264, kFps, width * height, 100, width, height,
                              AV_PIX_FMT_YUV420P);
        out.setAudioCodecProp(AV_CODEC_ID_AAC, 8000, 1, 64000);
        if (!out.openOutputStream(dir.filePath(QStringLiteral("bench.mp4")))) {
            state.SkipWithError("output not opened");
            return;
        }
        std::mutex statsMutex;
        std::vector<double> frameMs, lagMs;
        const qint64 t0 = av_gettime();
        const double cpu0 = processCpuMs();
        out.setFrameObserver([&](qint64 stamp, qint64 begin, qint64 end) {
            std::lock_guard<std::mutex> lock(statsMutex);
            frameMs.push_back((end - begin) / 1000.0);
            lagMs.push_back((begin - (t0 + stamp)) / 1000.0);
        });
        std::thread encoder([&] { out.startEncode(); });

        // Microphone: 4096-byte blocks (256 ms of 8-kHz mono) in real time.
        std::atomic<bool> recording { true };
        std::thread microphone([&] {
            std::vector<int16_t> pcm(2048);
            for (int block = 0; recording; ++block) {
                const qint64 due = t0 + qint64(block + 1) * 256000;
                const qint64 wait = due - av_gettime();
                if (wait > 0)
                    av_usleep(unsigned(wait));
                for (size_t i = 0; i < pcm.size(); ++i)
                    pcm[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * (block * 2048 + i) / 8000.0));
                av::FramePtr frame = av::makeFrame();
                frame->nb_samples = 2048;
                frame->format = AV_SAMPLE_FMT_S16;
                frame->sample_rate = 8000;
                av_channel_layout_default(&frame->ch_layout, 1);
                avcodec_fill_audio_frame(frame.get(), 1, AV_SAMPLE_FMT_S16,
                                         reinterpret_cast<const uint8_t *>(pcm.data()),
                                         int(pcm.size() * 2), 1);
                out.write_audio_frame(frame.get(), qint64(block) * 256000);
            }
        });

        // The screen: one grab every 33.3 ms.
        for (int k = 0; k < kFrames; ++k) {
            const qint64 due = qint64(k) * 1000000 / kFps;
            const qint64 wait = t0 + due - av_gettime();
            if (wait > 0)
                av_usleep(unsigned(wait));
            // Stamped when grabbed, as the screen grabber does: a grab that comes late on a
            // busy machine is late capture, not encoder lag.
            const qint64 stamp = av_gettime() - t0;
            av::FramePtr frame = av::makeFrame();
            frame->format = AV_PIX_FMT_BGR0;
            frame->width = width;
            frame->height = height;
            av_frame_get_buffer(frame.get(), 0);
            const int scroll = (k * 4) % height;
            for (int y = 0; y < height; ++y) {
                auto *dst = frame->data[0] + y * frame->linesize[0];
                std::memcpy(dst, page.constScanLine(y + scroll), size_t(width) * 4);
            }
            const QImage &cam = camera[size_t(k) % camera.size()];
            for (int y = 0; y < camH; ++y) {
                auto *dst = frame->data[0] + (height - camH + y) * frame->linesize[0]
                    + (width - camW) * 4;
                std::memcpy(dst, cam.constScanLine(y), size_t(camW) * 4);
            }
            out.write_video_frame(frame.get(), stamp);
        }
        recording = false;
        microphone.join();
        out.stopEncode();
        encoder.join();

        const double cpuMs = processCpuMs() - cpu0;
        const ICAVOutputStream::Stats stats = out.stats();
        double sum = 0;
        for (double v : frameMs)
            sum += v;
        state.counters["frame_ms_mean"] = frameMs.empty() ? 0 : sum / frameMs.size();
        state.counters["frame_ms_p95"] = percentile(frameMs, 0.95);
        state.counters["lag_ms_p95"] = percentile(lagMs, 0.95);
        state.counters["interval_ms"] = 1000.0 / kFps;
        state.counters["mean_to_interval"]
            = (frameMs.empty() ? 0 : sum / frameMs.size()) * kFps / 1000.0;
        state.counters["frames"] = double(stats.videoFrames);
        state.counters["dropped"] = double(stats.repeatsDropped + stats.overflowDropped);
        // CPU time of the whole process (grabbing stand-in, sound, conversion, x264's threads,
        // muxing) per frame, over the 2 cores: below 1.0 the rate can be kept on 2 idle cores,
        // whatever else loads the machine during the run.
        state.counters["cpu_ms_per_frame"] = cpuMs / kFrames;
        state.counters["cpu_to_2_intervals"] = cpuMs / kFrames / (2 * 1000.0 / kFps);
        state.counters["sound_s"] = stats.audioSamples / 8000.0;
    }
}

} // namespace

BENCHMARK(BM_RecordScreen)
    ->Args({ 1920, 1080 })
    ->Args({ 1280, 720 })
    ->Args({ 854, 480 })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Two cores, as the slowest supported machine: 0 and 1, or the two in
    // PALLARIX_BENCH_CPUS ("6,7").
    const QList<QByteArray> chosen = qgetenv("PALLARIX_BENCH_CPUS").split(',');
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(chosen.size() == 2 ? chosen[0].toInt() : 0, &cpus);
    CPU_SET(chosen.size() == 2 ? chosen[1].toInt() : 1, &cpus);
    sched_setaffinity(0, sizeof cpus, &cpus);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the text page
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
