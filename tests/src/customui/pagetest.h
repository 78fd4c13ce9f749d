#pragma once

// Shared fixture of the capture-page tests: the real application and main window offscreen at
// 1920x1080 in a temporary home with its own photo and document folders, synthetic cameras
// listed in an INI file the test rewrites, plug events raised by hand, modal dialogs answered
// from a timer, toasts read back. GUI thread only.
//
// A test file ends with PAGETEST_MAIN(TestClass) instead of QTEST_MAIN: the window is built
// by IApplication::exec() as in the program, then the test class runs inside its event loop.

#include "../testtime.h"
#include "kit/ibaseframe.h"
#include "pipeline/iimagetansformthread.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class IApplication;
class IFakeDeviceSource;
class MainFrame;
class QImage;
class QWidget;

namespace pagetest {

// Default camera: the synthetic document camera (vid ffff, pid 0001).
constexpr const char *kDefaultGroup = "a";
constexpr const char *kDefaultCamera = "name=Default\n";
// The default camera's modes at a third of their frame rates (the same mode chosen for each
// size), for tests that only wait on its frames: a third of the drawing and decoding.
constexpr const char *kSlowCamera
    = "name=Default\nmodes=\"MJPG 640x480@10, MJPG 1280x720@10, MJPG 1600x1200@10, MJPG "
      "1920x1080@10,"
      " MJPG 2592x1944@5, MJPG 3264x2448@5, YUYV 640x480@10, YUYV 1920x1080@2\"\n";

IApplication *app();
MainFrame *frame();
IFakeDeviceSource *devices();

// The temporary home and its folders (each ends without a slash).
QString home();
QString photoFolder();
QString documentFolder();

// Synthetic cameras: group -> its "key=value" lines (keys of isyntheticcamera.h). setCameras
// rewrites the listing and raises nothing; plug adds or replaces one group and raises its
// connection; unplug drops it and raises its removal (vid and pid as the group gave them,
// else the default camera's).
void setCameras(const QMap<QString, QString> &cameras);
QMap<QString, QString> cameras();
void plug(const QString &group, const QString &keys);
void unplug(const QString &group);
QString cameraIni();

// Closes the page being left and shows token, as the title bar does.
void switchPage(IBaseFrame::ITOKEN token);
// Waits until count more preview frames left the camera (ICamera::sgPreviewImage).
bool waitForFrames(int count = 1, int timeoutMs = kHangMs);
// Waits until a preview frame of size left the camera; the size of the last frame seen (an
// invalid one when none came).
QSize waitForFrameSize(const QSize &size, int timeoutMs = kHangMs);

// Answers the next modal dialog (QApplication::activeModalWidget) once it is up, within
// timeoutMs; answer gets the dialog. Returns at once; the answer runs from a timer while the
// caller's code (typically an exec()) spins the event loop.
void answerModal(std::function<void(QWidget *dialog)> answer, int timeoutMs = kHangMs);
// Drops the answers still waiting, so that none outlives its test and answers the next one's
// dialogs.
void dropAnswers();
// The modal dialog up now, or null.
QWidget *modalDialog();
// Answers the next dialog, the continuous-capture settings, with count and interval.
void answerSettings(int count, int interval);

// Text of the main window's toast (ITimeMsgBox::instance()), empty while none was shown since
// clearToast.
QString toast();
void clearToast();

// Book functions whose no-laser step cuts the still into its two halves (whole, left, right)
// and reports no finger: book captures without the flattening's cost or failures.
IImageTansformThread::BookFunctions halvedBook();

// build/test-output/<page>/<scenario>, emptied and made.
QString scenarioFolder(const QString &page, const QString &scenario);
// build/gallery
QString galleryFolder();
// Writes the whole X screen (xcb platform), as the server shows it now, to path as a PNG in
// device pixels; false when it can't be read or written.
bool saveScreen(const QString &path);
// Writes image to path as a PNG with the same pixels as QImage::save's, in about half the time.
bool savePng(const QImage &image, const QString &path);

// Names of the files under folder and its subfolders (hidden temporaries included), sorted.
QStringList filesIn(const QString &folder);
// SHA-256 of the file at path; empty when it cannot be read.
QByteArray checksum(const QString &path);

int run(int argc, char **argv, const char *name, const std::function<int()> &tests);

} // namespace pagetest

#define PAGETEST_MAIN(TestClass)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        return pagetest::run(argc, argv, #TestClass, [&] {                                         \
            TestClass test;                                                                        \
            return QTest::qExec(&test, argc, argv);                                                \
        });                                                                                        \
    }
