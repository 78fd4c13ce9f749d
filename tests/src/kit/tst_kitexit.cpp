/*
 * Checks what becomes of the shared toast and colour widgets when they are deleted or the program
 * ends. One test starts a separate helper process, since a test cannot watch its own exit, and
 * judges it by output, exit status and exit code. The other deletes the singletons in this process
 * and asks for them again.
 */
#include "../testtime.h"
#include "kit/icolordialog.h"
#include "kit/itimemsgbox.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Singleton widgets end before the application object: a real process quits cleanly, and no
// singleton pointer outlives its widget.
class TestKitExit : public QObject
{
    Q_OBJECT
private slots:
    void quitWhileToastsShow()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir().mkpath(home.filePath("runtime")));
        // The XDG specification wants the runtime directory open to its owner alone, which is mode
        // 0700.
        QFile::setPermissions(home.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess helper;
        helper.setProcessEnvironment(env);
        helper.start(QCoreApplication::applicationDirPath() + "/toastexit_helper", QStringList());
        QVERIFY(helper.waitForFinished(testWait(kHangMs)));
        const QString out = QString::fromUtf8(helper.readAllStandardOutput());
        // The whole output is compared, so a missing, extra or reordered line fails the test.
        QCOMPARE(out, QString("toast parent main window\nearly toast deleted\ntop visible yes\n"));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
    }

    // Deleting a singleton, or its parent, clears the pointer; the next call makes a new one.
    void noDanglingSingletons()
    {
        ITimeMsgBox *box = ITimeMsgBox::instance();
        delete box;
        QCOMPARE(ITimeMsgBox::_instance, nullptr);
        QVERIFY(ITimeMsgBox::instance() != nullptr);
        delete ITimeMsgBox::instanceTop();
        ITimeMsgBox *top = ITimeMsgBox::instanceTop();
        QVERIFY(top->isWindow());
        top->showMessageBox("again", QPoint(1, 1));
        QVERIFY(top->isVisible());

        auto *frame = new QWidget;
        // Set by hand so that the dialog has a parent; deleting the frame then deletes the dialog
        // as its child.
        IColorDialog::_instance = new IColorDialog(frame);
        delete frame;
        QCOMPARE(IColorDialog::_instance, nullptr);
        delete IColorImage::instance();
        QVERIFY(!IColorImage::instance()->getRGBImage(QSize(20, 10)).isNull());
    }
};

QTEST_MAIN(TestKitExit)
#include "tst_kitexit.moc"
