// Camera frame road against bare OpenCV at 1080p on one thread, and live previews of a
// synthetic 1080p30 camera through the camera manager on one core.

#include "benchbrief.h"
#include "camera/framedecoder.h"
#include "camera/framemailbox.h"
#include "camera/iabstractcamera.h"
#include "camera/icamera.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "camera/uvc/iuvcthread.h"
#include "fakeuvcdriver.h"
#include "platform/v4l2/iv4l2device.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <poll.h>
#include <sched.h>

namespace {

// The application object the camera objects need (their preview mailbox), made once.
void benchApp()
{
    static int argc = 1;
    static char name[] = "bench_camera";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
}

// One frame of the synthetic camera in the given mode: its bytes and stride.
std::vector<unsigned char> syntheticBytes(const QString &mode, int *stride)
{
    SyntheticDeviceConfig config = SyntheticCameras::defaultConfig();
    config.modes = SyntheticCameras::parseModes(mode);
    ISyntheticCamera device(config);
    device.start();
    VideoBuffer buffer;
    for (;;) {
        pollfd p { device.eventFd(), POLLIN, 0 };
        ::poll(&p, 1, 1000);
        if (device.dequeue(&buffer) == VideoDeviceError::Ok)
            break;
    }
    *stride = buffer.stride;
    return std::vector<unsigned char>(buffer.data, buffer.data + buffer.bytesUsed);
}

const std::vector<unsigned char> &mjpeg1080p()
{
    static int stride = 0;
    static const std::vector<unsigned char> bytes = syntheticBytes("MJPG 1920x1080@30", &stride);
    return bytes;
}

void BM_MjpegBare1080p(benchmark::State &state)
{
    cv::setNumThreads(1);
    mjpeg1080p(); // drawn outside the timing
    const cv::Mat input(1, int(mjpeg1080p().size()), CV_8U,
                        const_cast<unsigned char *>(mjpeg1080p().data()));
    for (auto _ : state) {
        cv::Mat out = cv::imdecode(input, cv::IMREAD_COLOR);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_MjpegBare1080p)->Unit(benchmark::kMillisecond);

void BM_MjpegRoad1080p(benchmark::State &state)
{
    MjpegDecoder decoder;
    for (auto _ : state) {
        QImage out = decoder.decode(mjpeg1080p().data(), mjpeg1080p().size(), QSize(1920, 1080));
        if (out.isNull())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_MjpegRoad1080p)->Unit(benchmark::kMillisecond);

// The same MJPEG frame through the V4L2 layer on the fake uvcvideo driver: DQBUF, decode,
// QBUF, against the core's MJPEG road above.
void BM_V4l2Road1080p(benchmark::State &state)
{
    mjpeg1080p(); // drawn outside the timing
    QTemporaryDir sys;
    FakeUvcDriver driver(sys.path());
    driver.periodUs = 0;
    driver.frames = [](int, std::uint32_t, const QSize &) {
        FakeFrame f;
        f.bytes = QByteArray(reinterpret_cast<const char *>(mjpeg1080p().data()),
                             int(mjpeg1080p().size()));
        return f;
    };
    VideoDeviceError error;
    auto device = IV4l2Device::open(FakeUvcDriver::kCameraA, &error);
    if (!device || device->setMode({ kFourccMjpeg, QSize(1920, 1080), 30 }) != VideoDeviceError::Ok
        || device->start() != VideoDeviceError::Ok) {
        state.SkipWithError("fake camera did not stream");
        return;
    }
    MjpegDecoder decoder;
    for (auto _ : state) {
        VideoBuffer buffer;
        if (device->dequeue(&buffer) != VideoDeviceError::Ok) {
            state.SkipWithError("no buffer");
            break;
        }
        QImage out = FrameDecoder::decode(decoder, buffer);
        device->requeue(buffer);
        if (out.isNull())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.constBits());
    }
    device.reset();
}
BENCHMARK(BM_V4l2Road1080p)->Unit(benchmark::kMillisecond);

// Packed YUYV (stride 2 x width) so the bare conversion reads the same bytes.
const cv::Mat &yuyv1080p()
{
    static const cv::Mat packed = [] {
        int stride = 0;
        const std::vector<unsigned char> bytes = syntheticBytes("YUYV 1920x1080@5", &stride);
        cv::Mat padded(1080, 1920, CV_8UC2, const_cast<unsigned char *>(bytes.data()),
                       size_t(stride));
        return padded.clone();
    }();
    return packed;
}

void BM_YuyvBare1080p(benchmark::State &state)
{
    cv::setNumThreads(1);
    yuyv1080p(); // drawn outside the timing
    cv::Mat out(1080, 1920, CV_8UC4);
    for (auto _ : state) {
        cv::cvtColor(yuyv1080p(), out, cv::COLOR_YUV2BGRA_YUYV);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_YuyvBare1080p)->Unit(benchmark::kMillisecond);

void BM_YuyvRoad1080p(benchmark::State &state)
{
    const cv::Mat &in = yuyv1080p();
    for (auto _ : state) {
        QImage out = FrameDecoder::decodeYuyv(in.data, in.total() * in.elemSize(),
                                              QSize(1920, 1080), int(in.step[0]));
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_YuyvRoad1080p)->Unit(benchmark::kMillisecond);

// The libuvc back end's frame handler on hand-made uvc_frames (decode, last frame, preview
// handed to the mailbox), against the bare decodes above.
void uvcRoad(benchmark::State &state, uvc_frame_format format, const unsigned char *data,
             size_t bytes, int step)
{
    benchApp();
    IUvcThread camera;
    camera.setStreamState(format, {}, { QSize(1920, 1080), QSize(1920, 1080), 30 });
    uvc_frame_t frame {};
    frame.data = const_cast<unsigned char *>(data);
    frame.data_bytes = bytes;
    frame.width = 1920;
    frame.height = 1080;
    frame.step = size_t(step);
    frame.frame_format = format;
    for (auto _ : state) {
        camera.uvccallbackfun2(&frame);
        QCoreApplication::processEvents(); // the mailbox's delivery
    }
    if (camera.captureImage(false).isNull())
        state.SkipWithError("frame not decoded");
}

void BM_UvcMjpegRoad1080p(benchmark::State &state)
{
    uvcRoad(state, UVC_FRAME_FORMAT_MJPEG, mjpeg1080p().data(), mjpeg1080p().size(), 0);
}
BENCHMARK(BM_UvcMjpegRoad1080p)->Unit(benchmark::kMillisecond);

void BM_UvcYuyvRoad1080p(benchmark::State &state)
{
    const cv::Mat &in = yuyv1080p();
    uvcRoad(state, UVC_FRAME_FORMAT_YUYV, in.data, in.total() * in.elemSize(), int(in.step[0]));
}
BENCHMARK(BM_UvcYuyvRoad1080p)->Unit(benchmark::kMillisecond);

// Synthetic 1080p30 through the camera manager for 5 s (1 s in a brief run), the whole process on
// one core (camera thread drawing, encoding and decoding; GUI thread receiving).
void BM_LivePreview1080p(benchmark::State &state)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    cv::setNumThreads(1);
    qputenv(SyntheticCameras::kVariable, "1");
    benchApp();

    for (auto _ : state) {
        ICamera *camera = ICamera::instance();
        int previews = 0;
        auto conn = QObject::connect(camera, &ICamera::sgPreviewImage,
                                     [&](const QImage &) { ++previews; });
        bool opened = false;
        auto result = QObject::connect(camera, &ICamera::sgResult,
                                       [&](const IResult &r) { opened = r.code == 0; });
        camera->startVisualizer(QSize(1920, 1080));
        QElapsedTimer timer;
        timer.start();
        while (!opened && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Past the first frame and the warm-up.
        while (previews < 1 && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!opened || previews < 1) {
            state.SkipWithError(opened ? "no preview" : "the camera did not open");
            camera->closeCamera();
            break;
        }
        previews = 0;
        timer.restart();
        while (timer.elapsed() < (benchBrief() ? 1000 : 5000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double seconds = timer.elapsed() / 1000.0;
        state.counters["previews_per_s"] = previews / seconds;
        state.counters["max_waiting"] = camera->currentBackend()->mailbox()->maxWaiting();
        state.counters["replaced"] = camera->currentBackend()->mailbox()->replaced();
        QObject::disconnect(conn);
        QObject::disconnect(result);
        camera->closeCamera();
    }
}
BENCHMARK(BM_LivePreview1080p)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
