/*
 * Runs a test class inside the real application: run() prepares a temporary home, the environment,
 * the settings and a camera listing, then starts the event loop and calls the tests from a timer
 * once the window exists. The helpers share one State object that holds the home, the application,
 * the device source and the camera groups. The camera helpers change the map, rewrite the INI file
 * and, for a plug or unplug, raise the device event last. The waiting and dialog helpers rely on a
 * running event loop, and the picture helpers write PNGs through OpenCV. The path helpers need
 * run() to have created the home first.
 */
#include "pagetest.h"
#include "../../testpath.h"
#include "../testtime.h"

#include "app/iapplog.h"
#include "app/iinifile.h"
#include "camera/icamera.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "customui/components/icontinuouscameraframe.h"
#include "kit/itimemsgbox.h"
#include "platform/ideviceevents.h"
#include "platform/ipictureallocator.h"
#include "platform/ipicturememory.h"
#include "shell/iapplication.h"
#include "shell/mainframe.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pagetest {
namespace {

// app and devices are borrowed pointers: the application lives on run()'s stack, so run() clears
// both before it returns. The temporary home goes only at static destruction, after the
// application.
struct State
{
    std::unique_ptr<QTemporaryDir> home;
    IApplication *app = nullptr;
    IFakeDeviceSource *devices = nullptr;
    // A QMap keeps its keys sorted, so the sections of the listing come in group order, whatever
    // the order of insertion.
    QMap<QString, QString> cameras;
};

State &state()
{
    static State s;
    return s;
}

void writeCameraIni()
{
    QByteArray text;
    for (auto it = state().cameras.cbegin(); it != state().cameras.cend(); ++it) {
        // The lines are copied as given: group a with "name=Default" becomes "[a]", then
        // "name=Default". The newline added below when one is absent keeps the next section header
        // on a line of its own.
        text += '[' + it.key().toUtf8() + "]\n" + it.value().toUtf8();
        if (!text.endsWith('\n'))
            text += '\n';
    }
    // Renamed into place: the camera code reads the listing afresh and never sees half a file.
    const QString path = cameraIni();
    QFile file(path + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    // Closing flushes the buffered bytes, so the file is complete before it takes its final name.
    file.close();
    // QFile::rename refuses to replace an existing file, so the old listing has to go first.
    QFile::remove(path);
    if (!QFile::rename(file.fileName(), path))
        qFatal("cannot rename %s", qPrintable(path));
}

// vid or pid of a group's lines, four lower-case hex digits.
QString idOf(const QString &keys, const QString &key, const QString &fallback)
{
    for (const QString &line : keys.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        // The first matching line wins; lines without "=" or with nothing before it are skipped.
        // "vid = 5AC" gives "05ac": trimmed, lowered and padded on the left. Longer values are not
        // cut.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed().toLower().rightJustified(4, QLatin1Char('0'));
    }
    // Returned as it stands, so callers pass a fallback that already has four lower-case digits.
    return fallback;
}

bool makeFolder(const QString &path)
{
    return QDir().mkpath(path);
}

} // namespace

IApplication *app()
{
    return state().app;
}
MainFrame *frame()
{
    return state().app ? state().app->mainFrame() : nullptr;
}
IFakeDeviceSource *devices()
{
    return state().devices;
}

QString home()
{
    return state().home->path();
}
QString photoFolder()
{
    return home() + QStringLiteral("/photo");
}
QString documentFolder()
{
    return home() + QStringLiteral("/document");
}
QString cameraIni()
{
    return home() + QStringLiteral("/cameras.ini");
}

void setCameras(const QMap<QString, QString> &cameras)
{
    state().cameras = cameras;
    writeCameraIni();
}

QMap<QString, QString> cameras()
{
    return state().cameras;
}

void plug(const QString &group, const QString &keys)
{
    // The map and the file change before the event is raised, so a handler that reads the listing
    // in response finds the new group. Without a device source only the listing changes.
    state().cameras.insert(group, keys);
    writeCameraIni();
    if (state().devices)
        state().devices->raise(true, idOf(keys, QStringLiteral("vid"), QStringLiteral("ffff")),
                               idOf(keys, QStringLiteral("pid"), QStringLiteral("0001")));
}

void unplug(const QString &group)
{
    // take() hands back the removed lines, which still supply the ids for the removal event. An
    // unknown group gives an empty string, so the event then carries ffff and 0001.
    const QString keys = state().cameras.take(group);
    writeCameraIni();
    if (state().devices)
        state().devices->raise(false, idOf(keys, QStringLiteral("vid"), QStringLiteral("ffff")),
                               idOf(keys, QStringLiteral("pid"), QStringLiteral("0001")));
}

void switchPage(IBaseFrame::ITOKEN token)
{
    frame()->switchPage(token, true);
}

bool waitForFrames(int count, int timeoutMs)
{
    // Counted, not kept: a spy would hold every frame (megabytes each) until the end.
    int seen = 0;
    // The loop is also the context object of the connection: the handler runs in this thread, and
    // it is disconnected when the loop is destroyed, so it can't touch seen after the return.
    QEventLoop loop;
    QObject::connect(ICamera::instance(), &ICamera::sgPreviewImage, &loop, [&] {
        if (++seen >= count)
            loop.quit();
    });
    QTimer::singleShot(testWait(timeoutMs), &loop, &QEventLoop::quit);
    // A count of zero or less is already met and returns true without waiting. After a timeout the
    // comparison below decides, so too few frames give false.
    if (count > 0)
        loop.exec();
    return seen >= count;
}

QSize waitForFrameSize(const QSize &size, int timeoutMs)
{
    QSignalSpy frames(ICamera::instance(), &ICamera::sgPreviewImage);
    QSize last;
    QElapsedTimer clock;
    clock.start();
    while (last != size) {
        // What is left of one budget for the whole wait; frames of the wrong size don't start the
        // time again.
        const int left = testWait(timeoutMs) - int(clock.elapsed());
        if (left <= 0 || !frames.wait(left))
            break;
        // Only the newest frame of each wait is judged. Clearing the spy afterwards keeps it from
        // piling up images.
        last = frames.takeLast().first().value<QImage>().size();
        frames.clear();
    }
    return last;
}

void answerModal(std::function<void(QWidget *dialog)> answer, int timeoutMs)
{
    // A child of the application with a fixed name, which is how dropAnswers() finds it again.
    auto *timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("pagetest answer"));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, answer, timeoutMs] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            // Stopped before the answer runs, so one call answers one dialog even when the answer
            // itself opens another. Deletion is deferred because the timer is the sender of the
            // signal being handled.
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        } else if (clock->elapsed() > testWait(timeoutMs)) {
            // Giving up only logs a warning; the test has to notice by itself that its dialog was
            // not answered.
            timer->stop();
            timer->deleteLater();
            qWarning("pagetest: no modal dialog came within %d ms", timeoutMs);
        }
    });
    timer->start();
}

void dropAnswers()
{
    // This also finds timers that have fired and still await their deferred deletion; deleting
    // them now discards that pending event.
    qDeleteAll(qApp->findChildren<QTimer *>(QStringLiteral("pagetest answer"),
                                            Qt::FindDirectChildrenOnly));
}

QWidget *modalDialog()
{
    return QApplication::activeModalWidget();
}

void answerSettings(int count, int interval)
{
    // The numbers are captured by value, because the answer runs after this function has returned.
    answerModal([=](QWidget *dialog) {
        auto *settings = qobject_cast<IContinuousCameraSettingFrame *>(dialog);
        QVERIFY(settings);
        settings->countBox()->setText(QString::number(count));
        settings->intervalBox()->setText(QString::number(interval));
        settings->accept();
    });
}

QString toast()
{
    const QLabel *label = ITimeMsgBox::instance()->findChild<QLabel *>();
    return label ? label->text() : QString();
}

void clearToast()
{
    // toast() reads the label whether or not it is visible, so hiding alone would leave the old
    // text to be read.
    if (QLabel *label = ITimeMsgBox::instance()->findChild<QLabel *>())
        label->clear();
    ITimeMsgBox::instance()->hide();
}

QString scenarioFolder(const QString &page, const QString &scenario)
{
    const QString path
        = testPathString("TEST_OUTPUT_DIR", "/") + page + QLatin1Char('/') + scenario;
    QDir(path).removeRecursively();
    if (!makeFolder(path))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

QString galleryFolder()
{
    // Unlike a scenario folder, this one keeps what is already in it.
    const QString path = testPathString("TEST_GALLERY_DIR");
    makeFolder(path);
    return path;
}

namespace {

// OpenCV writes one filter and zlib's fastest level where Qt tries every filter: half the time.
bool writePng(const cv::Mat &image, const QString &path)
{
    try {
        // imwrite reports some failures by returning false and others by throwing, for instance
        // for an unknown extension; callers see false for both.
        return cv::imwrite(QFile::encodeName(path).toStdString(), image);
    } catch (const cv::Exception &) {
        return false;
    }
}

} // namespace

bool savePng(const QImage &image, const QString &path)
{
    const bool alpha = image.hasAlphaChannel();
    // Brings any source format to 32 bits a pixel; ARGB32 is not premultiplied, which is what PNG
    // stores. The matrix below borrows these pixels without a copy, so rows must outlive it. A
    // null image stays null and is refused.
    const QImage rows = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (rows.isNull())
        return false;
    // 8-bit BGRA in memory: an RGBA PNG, or without alpha an RGB one, as QImage::save writes.
    const cv::Mat bgra(rows.height(), rows.width(), CV_8UC4, const_cast<uchar *>(rows.constBits()),
                       size_t(rows.bytesPerLine()));
    if (alpha)
        return writePng(bgra, path);
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return writePng(bgr, path);
}

bool saveScreen(const QString &path)
{
    // A connection of our own, read straight into the picture: none of QScreen::grabWindow's
    // server-side copy and conversions. The round trip on the application's connection lets
    // the server draw all it was sent; the GUI thread sends nothing more while this runs.
    QGuiApplication::sync();
    static int number = 0;
    // Opened at the first call and kept for the process. number receives the screen part of the
    // display name, so ":0.1" gives 1.
    static xcb_connection_t *const connection = xcb_connect(nullptr, &number);
    // xcb_connect never returns null; a failure shows only here. As the connection is static, a
    // failed one makes later calls return false too.
    if (xcb_connection_has_error(connection))
        return false;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Steps forward to the display's own screen; rem stops the walk at the end of the list.
    for (int i = 0; i < number && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_screen_t *screen = it.data;
    // The bytes are read below as blue, green, red and one unused, which holds only for this depth
    // and byte order.
    if (!screen || screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    // Kept from shot to shot and read in bands of rows: no fresh pages to fault in for every
    // picture.
    static cv::Mat bgr;
    // create() keeps the existing buffer when size and type are unchanged.
    bgr.create(height, width, CV_8UC3);
    constexpr int kBand = 64;
    // A screen 1080 rows high takes sixteen bands of 64 and a last one of 56.
    for (int top = 0; top < height; top += kBand) {
        const int rows = std::min(kBand, height - top);
        // xcb allocates the reply with malloc and leaves it to the caller, so free releases it on
        // each way out of the loop body.
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> band(
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                              0, int16_t(top), uint16_t(width), uint16_t(rows),
                                              ~0u),
                                nullptr),
            &std::free);
        // 32 bits a pixel, blue first: the layout of QImage::Format_RGB32.
        if (!band || xcb_get_image_data_length(band.get()) != width * rows * 4)
            return false;
        const cv::Mat bgrx(rows, width, CV_8UC4, xcb_get_image_data(band.get()));
        // A view into bgr. It already has the size and type cvtColor wants, so the rows are
        // written in place instead of into a new buffer.
        cv::Mat out = bgr.rowRange(top, top + rows);
        cv::cvtColor(bgrx, out, cv::COLOR_BGRA2BGR);
    }
    return writePng(bgr, path);
}

QStringList filesIn(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
    }
    // The iterator promises no order; sorting makes lists comparable.
    names.sort();
    return names;
}

QByteArray checksum(const QString &path)
{
    QFile file(path);
    // An empty file still hashes to 32 bytes, so an empty result means that opening failed.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

int run(int argc, char **argv, const char *name, const std::function<int()> &tests)
{
    // The allocator settings and picture allocator the program's main sets.
    keepPictureMemory();
    installPictureAllocator();
    State &s = state();
    s.home = std::make_unique<QTemporaryDir>();
    if (!s.home->isValid())
        qFatal("no temporary home");
    const QString root = s.home->path();
    // Set before the application is constructed, so that standard paths resolve inside the
    // temporary home.
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    makeFolder(root + "/home");
    qputenv("HOME", (root + "/home").toUtf8());
    // A benchmark run from the command line keeps its review files in the temporary home.
    for (const char *folder : { "TEST_OUTPUT_DIR", "TEST_GALLERY_DIR" }) {
        if (qEnvironmentVariableIsEmpty(folder))
            qputenv(folder, (root + "/" + QString::fromLatin1(folder).toLower()).toUtf8());
    }
    makeFolder(photoFolder());
    makeFolder(documentFolder());
    QCoreApplication::setOrganizationName(QStringLiteral("Pallarix"));
    QCoreApplication::setApplicationName(QStringLiteral("Pallarix"));

    // Goes straight into the map, as no device source exists yet to raise an event on.
    s.cameras.insert(QString::fromLatin1(kDefaultGroup), QString::fromLatin1(kDefaultCamera));
    writeCameraIni();
    qputenv(SyntheticCameras::kVariable, cameraIni().toUtf8());
    IDeviceEventSource::setFactory([](QObject *parent) {
        // Only the first source is recorded, so plug() and unplug() raise their events on that
        // one.
        auto *source = new IFakeDeviceSource(parent);
        if (!state().devices)
            state().devices = source;
        return source;
    });

    // The application's own id per test process: parallel tests never find each other.
    IApplication application(QStringLiteral("pagetest-%1-%2")
                                 .arg(QString::fromLatin1(name))
                                 .arg(QCoreApplication::applicationPid()),
                             argc, argv);
    s.app = &application;
    {
        // Settings before the window reads them: own folders, no shutter sound.
        QSettings settings(iniFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("path/photo"), photoFolder() + QLatin1Char('/'));
        settings.setValue(QStringLiteral("path/document"), documentFolder() + QLatin1Char('/'));
        settings.setValue(QStringLiteral("common/take_photo_sound"), false);
        // A language other than the locale's, as the settings dialog stores it.
        if (qEnvironmentVariableIsSet("PAGETEST_LANGID"))
            settings.setValue(QStringLiteral("lang/langid"),
                              qEnvironmentVariable("PAGETEST_LANGID"));
    }
    // Outside the block above on purpose: the QSettings destructor has written the language to
    // disk by now.
    if (qEnvironmentVariableIsSet("PAGETEST_LANGID"))
        loadLanguage();
    // Stays 1 if the loop ends before the tests have returned, so that counts as a failure.
    int code = 1;
    // Fires once exec() processes events. Capturing by reference works because exec() returns
    // before these locals go.
    QTimer::singleShot(0, &application, [&] {
        MainFrame *window = application.mainFrame();
        window->showNormal();
        window->setGeometry(0, 0, 1920, 1080);
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("pagetest: the main window was not exposed");
        code = tests();
        ICamera::instance()->closeCamera();
        application.exit(code);
    });
    application.exec();
    // The application is destroyed on return; from here frame() gives null instead of reaching for
    // it.
    s.app = nullptr;
    s.devices = nullptr;
    return code;
}

IImageTansformThread::BookFunctions halvedBook()
{
    // Starts from the library's set, so the steps other than noLaser remain the real ones.
    IImageTansformThread::BookFunctions f = IImageTansformThread::BookFunctions::library();
    f.noLaser = [](cv::Mat still, cv::Mat &whole, cv::Mat &left, cv::Mat &right, int, int *info,
                   int, int, int) {
        whole = still.clone();
        // Both halves are cols / 2 wide. For 101 columns that is 50 each: left has 0 to 49, right
        // 50 to 99, and column 100 is in neither. The clones keep the results independent of the
        // still.
        left = still(cv::Rect(0, 0, still.cols / 2, still.rows)).clone();
        right = still(cv::Rect(still.cols / 2, 0, still.cols / 2, still.rows)).clone();
        info[0] = info[1] = 0;
        return 0;
    };
    return f;
}

} // namespace pagetest
