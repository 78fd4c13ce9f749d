// The camgrab helper on synthetic cameras: files written and exit codes.

#include "../../testpath.h"
#include "../testtime.h"
#include "cameratesthelpers.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace CameraTest;

// Each row starts the helper as a process of its own and names its cameras through the
// environment, so rows share no camera state.
class TestCamgrab : public QObject
{
    Q_OBJECT
private slots:
    // The armed capture locks the exposure on either camera; only the laser camera's lines
    // show, the other gives the plain scene.
    void grabs_data()
    {
        QTest::addColumn<bool>("laser");
        QTest::newRow("laser camera") << true;
        QTest::newRow("camera without laser") << false;
    }
    void grabs()
    {
        QFETCH(bool, laser);
        QTemporaryDir out;
        // The default camera up to 1600x1200: the first frames of a size are drawn anew, and
        // a loaded machine draws the largest ones too slowly for the still's time.
        QFile ini(out.filePath("cameras.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[a]\nmodes=\"MJPG 640x480@30, MJPG 1280x720@30, MJPG 1600x1200@30\"\n");
        if (laser)
            ini.write("laser=true\n");
        // Flushes the text to disk before the helper reads it.
        ini.close();
        QProcess grab;
        grab.setProcessEnvironment(environment(ini.fileName()));
        grab.start(testPathString("CAMGRAB"),
                   { "--size", "640x480", "--frames", "2", "--auto-edge", "--still", "--capture",
                     "--out", out.path() + "/grab" });
        // False when the helper hangs past the limit; the exit code means something only after it
        // has finished.
        QVERIFY(grab.waitForFinished(kHangMs));
        const QByteArray log = grab.readAllStandardError(); // the camera log
        QVERIFY2(grab.exitCode() == 0, log.constData());
        // Expected in both rows, also for the camera without a laser.
        QVERIFY(log.contains("laser on"));
        const QImage preview(out.filePath("grab/preview_001.png"));
        QCOMPARE(preview.size(), QSize(640, 480));
        QVERIFY(orangePixels(preview) > 300);
        const QImage still(out.filePath("grab/still.png"));
        QCOMPARE(still.size(), QSize(1600, 1200)); // the largest offered size
        const QImage capture(out.filePath("grab/capture.png"));
        // The orange marks required in the preview must not reach the captured picture.
        QCOMPARE(orangePixels(capture), 0);
        // Red is counted in the same rectangle of both pictures, and the preview gives the amount
        // the scene has without lines. If that is 10, the laser camera needs more than 310 and the
        // other may have at most 40.
        const int lines = redPixels(capture, QRect(200, 100, 240, 280));
        const int none = redPixels(preview, QRect(200, 100, 240, 280));
        if (laser)
            QVERIFY2(lines > none + 300, qPrintable(QString("%1 %2").arg(lines).arg(none)));
        else
            QVERIFY2(lines <= none + 30, qPrintable(QString("%1 %2").arg(lines).arg(none)));
    }

    // The codes expected are 2 for bad arguments, 1 for a camera that is busy, 3 for one lost
    // while grabbing and 0 for success.
    void exitCodes_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::newRow("bad size") << "" << QStringList { "--size", "big" } << 2;
        QTest::newRow("unknown option") << "" << QStringList { "--zoom" } << 2;
        QTest::newRow("busy") << "[a]\nfail=busy\n" << QStringList {} << 1;
        // Asks for far more frames than the 8 in the failure setting, so the helper cannot finish
        // before the loss.
        QTest::newRow("lost") << "[a]\nfail=unplug:8\n" << QStringList { "--frames", "50" } << 3;
        QTest::newRow("list") << "[a]\nname=Desk\n[b]\nname=Book\nscanner=true\n"
                              << QStringList { "--list" } << 0;
    }
    void exitCodes()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QTemporaryDir dir;
        QString variable = "1";
        if (!ini.isEmpty()) {
            // Closed at the end of this block, which writes the text out before the helper starts.
            QFile file(dir.filePath("cameras.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini.toUtf8());
            variable = file.fileName();
        }
        QProcess grab;
        grab.setProcessEnvironment(environment(variable));
        grab.start(testPathString("CAMGRAB"), arguments << "--out" << dir.path());
        QVERIFY(grab.waitForFinished(kHangMs));
        QCOMPARE(grab.exitCode(), code);
        // One line of output for each of the two cameras in that row's INI text.
        if (arguments.contains("--list"))
            QCOMPARE(grab.readAllStandardOutput().count('\n'), 2);
    }

private:
    // Starts from the test's own environment, so the helper keeps the other variables it runs
    // with, and changes the copy only.
    static QProcessEnvironment environment(const QString &synthetic)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PALLARIX_SYNTHETIC_CAMERA", synthetic);
        return env;
    }
};

QTEST_MAIN(TestCamgrab)
#include "tst_camgrab.moc"
