// camgrab: opens a camera through the camera manager and writes what it delivers as PNG
// files. Exit code: 0 done, the sgResult code (1 failed to open, 3 lost), 2 bad arguments.

#include "camera/icamera.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// Lets through only the messages of the camera categories; other Qt messages are dropped. They go
// to stderr, so the camera list on stdout stays easy to parse.
void toStderr(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category).startsWith("pallarix.camera"))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

struct Grab
{
    // -1 until the first sgResult, 0 after success, above 0 the code of a failure.
    int result = -1;
    QList<QImage> previews;
    QImage still;
    QImage capture;
    // Kept apart from the image because a null image may arrive too: the wait then ends at once
    // instead of running into its timeout.
    bool stillCame = false;
    bool captureCame = false;
};

// Runs the event loop until done() holds or the camera reports a failure; false on timeout.
// Sleeps between events: processEvents() with a time limit never waits, and a spinning main
// thread takes the processor from the camera thread.
bool waitFor(const Grab &grab, const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    // WaitForMoreEvents blocks until something happens. The tick wakes it about every 50 ms, so
    // the time limit is checked even when the camera sends nothing.
    tick.start(50);
    while (!done() && grab.result <= 0 && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asked once more, since the loop also ends on a failure or timeout; a condition met in the
    // last round still counts.
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("camgrab"));
    qInstallMessageHandler(toStderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Grabs frames from a camera."));
    parser.addHelpOption();
    parser.addOptions({
        { "list", "List the cameras and exit." },
        { "device", "Camera id (\"pid:vid\"); the first camera by default.", "ID" },
        { "size", "Preview size, WxH (default 640x480; 0x0 the largest).", "WxH", "640x480" },
        { "frames", "Number of previews to keep (default 5).", "N", "5" },
        { "auto-edge", "Live document edging on; previews are kept once an outline shows." },
        { "still", "Take a still picture at the largest offered size." },
        { "capture", "Take an armed (laser) capture." },
        { "out", "Folder for the PNG files (default: the current folder).", "DIR", "." },
    });
    // parse() rather than process(), which would end the program itself with code 1 on a bad
    // option, the code for a camera that failed to open. Help therefore has to be handled by hand
    // below.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet("help")) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    // At most five digits a side, so toInt() cannot overflow later; "640x480" is captured as 640
    // and 480.
    const QRegularExpressionMatch size
        = QRegularExpression("^(\\d{1,5})x(\\d{1,5})$").match(parser.value("size"));
    bool framesOk = false;
    const int frames = parser.value("frames").toInt(&framesOk);
    if (!size.hasMatch() || !framesOk || frames < 0 || !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "bad arguments; see --help\n");
        return 2;
    }

    ICamera *manager = ICamera::instance();
    const QList<ICameraInfo> cameras = manager->validCompanyCameras();
    if (parser.isSet("list")) {
        QTextStream out(stdout);
        for (const ICameraInfo &c : cameras)
            out << c.index << '\t' << c.deviceId << '\t' << c.name << "\ttype " << c.type
                << (c.isScanner ? " scanner" : "") << (c.hasLaser ? " laser" : "") << '\n';
        return 0;
    }
    ICameraInfo info;
    bool found = false;
    for (const ICameraInfo &c : cameras) {
        // Without a device option the first listed camera matches at once.
        if (!parser.isSet("device")
            || c.deviceId.compare(parser.value("device"), Qt::CaseInsensitive) == 0) {
            info = c;
            found = true;
            break;
        }
    }
    if (!found && parser.isSet("device") && !manager->hasUseAVFoundation()) {
        // libuvc opens by "pid:vid" whether or not the device is listed: let it report.
        info.deviceId = parser.value("device");
        found = true;
    }
    if (!found) {
        std::fprintf(stderr, "no such camera\n");
        return 1;
    }
    const QDir outDir(parser.value("out"));
    // Done before the camera is opened, so that an unusable folder ends the run early; mkpath()
    // also succeeds when the folder exists.
    if (!QDir().mkpath(outDir.absolutePath())) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(outDir.absolutePath()));
        return 2;
    }

    Grab grab;
    QObject::connect(manager, &ICamera::sgResult, [&](const IResult &r) {
        // The first failure sticks: after 0 a 3 is taken over, but a later 1 no longer replaces
        // it.
        if (grab.result <= 0)
            grab.result = r.code;
    });
    // With edging on, the search runs beside the frames: previews are kept from the second
    // frame after an outline was first found (the frame in flight may predate it).
    const bool edging = parser.isSet("auto-edge");
    int outlinedFrames = 0;
    QObject::connect(manager, &ICamera::sgPreviewImage, [&](const QImage &image) {
        // The first frame with an outline raises the count to 1 and is dropped, the next raises it
        // to 2 and is kept. From then on frames are kept even if the outline is lost again.
        if (edging && outlinedFrames < 2) {
            if (outlinedFrames > 0 || !manager->autoEdgeData().isEmpty())
                ++outlinedFrames;
            if (outlinedFrames < 2)
                return;
        }
        // copy() gives the kept picture pixels of its own, whatever becomes of the buffer behind
        // the signal's image.
        if (grab.previews.size() < frames)
            grab.previews << image.copy();
    });
    QObject::connect(manager, &ICamera::sgStillImage, [&](const QImage &image) {
        grab.still = image;
        grab.stillCame = true;
    });
    QObject::connect(manager, &ICamera::sgCaptureImage, [&](const QImage &image) {
        grab.capture = image;
        grab.captureCame = true;
    });

    info.resolution.size = QSize(size.captured(1).toInt(), size.captured(2).toInt());
    manager->openCamera(info, parser.isSet("still"), parser.isSet("still"));
    int code = 0;
    if (!waitFor(
            grab, [&] { return grab.result >= 0; }, 10000)
        || grab.result != 0) {
        // A timeout leaves the result at -1 and counts as a failure to open.
        code = grab.result > 0 ? grab.result : 1;
    } else {
        grab.result = 0;
        manager->setAutoEdgeFlag(edging, false);
        // Ten seconds plus 200 ms a frame: 5 frames get 11000 ms. With edging on, the wait for an
        // outline counts against this time as well.
        if (!waitFor(
                grab, [&] { return grab.previews.size() >= frames; }, 10000 + 200 * frames))
            code = grab.result > 0 ? grab.result : 1;
        if (code == 0 && parser.isSet("still")) {
            // As the Scanner page does: the still at the largest offered size.
            const QList<CameraResolution> list = manager->resolutions();
            // With no sizes listed, an invalid QSize is passed on.
            manager->stillCaptureImage(list.isEmpty() ? QSize() : list.last().size);
            if (!waitFor(
                    grab, [&] { return grab.stillCame; }, 15000)
                || grab.still.isNull())
                code = grab.result > 0 ? grab.result : 1;
        }
        if (code == 0 && parser.isSet("capture")) {
            manager->captureImage(true);
            if (!waitFor(
                    grab, [&] { return grab.captureCame; }, 10000))
                code = grab.result > 0 ? grab.result : 1;
        }
        // Catches a failure that arrived together with the last awaited picture: waitFor() then
        // returned true, yet a lost camera must still end the run with 3.
        if (code == 0 && grab.result > 0)
            code = grab.result;
    }
    manager->closeCamera();

    // Whatever was collected is written, also after a failure. The index is padded to three
    // digits, so 12 gives preview_012.png and the files sort in order of arrival.
    for (int i = 0; i < grab.previews.size(); ++i)
        grab.previews[i].save(
            outDir.filePath(QStringLiteral("preview_%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    if (!grab.still.isNull())
        grab.still.save(outDir.filePath(QStringLiteral("still.png")));
    if (!grab.capture.isNull())
        grab.capture.save(outDir.filePath(QStringLiteral("capture.png")));
    return code;
}
