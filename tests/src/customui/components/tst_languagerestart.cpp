// The language restart with two real processes: after Ok the old instance exits, then the new
// one starts with the same arguments and becomes the running instance.

#include "../../testtime.h"
#include "app/iinifile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

// The processes are followed through a log file that both append to, because the second one is
// started by the first and is no child of this test. Once its process id is known it is kept in
// m_secondPid, so cleanupTestCase() can end it if a later check fails.
class TestLanguageRestart : public QObject
{
    Q_OBJECT
private slots:
    void restartAfterOk()
    {
        QVERIFY(m_dir.isValid());
        // Both instances get their own runtime, data, config and home folders, which keeps them
        // apart from the settings and any running instance of the user.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("HOME", m_dir.filePath("home"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("PALLARIX_SYNTHETIC_CAMERA", "1");
        for (const char *sub : { "runtime", "data", "config", "home" })
            QVERIFY(QDir().mkpath(m_dir.filePath(sub)));
        // XDG_RUNTIME_DIR is required to be accessible by its owner alone.
        QFile::setPermissions(m_dir.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The stored language to start from.
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        // Together with XDG_DATA_HOME these names must be set before iniFilePath() is called, so
        // that it gives the file the helper will read.
        QCoreApplication::setOrganizationName("Pallarix");
        QCoreApplication::setApplicationName("Pallarix");
        const QString ini = iniFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
        {
            // The block ends the QSettings object, which writes the value to disk before the
            // helper starts.
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue("lang/langid", "1033");
        }

        const QString log = m_dir.filePath("log.txt");
        QProcess first;
        first.setProcessEnvironment(env);
        // The new instance inherits these: files outlive the first process.
        first.setStandardOutputFile(m_dir.filePath("stdout.txt"));
        first.setStandardErrorFile(m_dir.filePath("stderr.txt"));
        first.start(QCoreApplication::applicationDirPath() + "/languagerestart_helper",
                    { log, "2052" });
        QVERIFY(first.waitForStarted(testWait(kHangMs)));
        // Taken while the process runs, as QProcess reports 0 once it has ended.
        const QString firstPid = QString::number(first.processId());
        QVERIFY(first.waitForFinished(testWait(kHangMs)));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);

        // The second instance: started after the first one's exit, the running instance.
        QStringList lines;
        // The second process cannot be waited for directly, so the log is read again until its
        // language line appears.
        QTRY_VERIFY_WITH_TIMEOUT(
            (lines = readLog(log)).filter(QRegularExpression("^lang 2052 ")).size() == 1,
            testWait(kHangMs));
        QCOMPARE(lines.filter("started").size(), 2);
        const QString exitFirst = QString("exit %1 0").arg(firstPid);
        QVERIFY(lines.indexOf(exitFirst) >= 0);
        // Finds the first "started" line with another process id. The log keeps the order of
        // events, so its position after the first instance's exit line proves that the two did not
        // overlap.
        int second = -1;
        for (int i = 0; i < lines.size() && second < 0; ++i) {
            if (lines.at(i).startsWith("started ") && lines.at(i).section(' ', 1, 1) != firstPid)
                second = i;
        }
        QVERIFY2(second > lines.indexOf(exitFirst), qPrintable(lines.join(" | ")));
        QVERIFY(lines.at(second).endsWith("running=0"));
        m_secondPid = lines.at(second).section(' ', 1, 1).toLongLong();
        // Neither instance had been sent a message up to this point.
        QCOMPARE(lines.filter("received").size(), 0);
        // Read as text: QSettings' cache may keep the same-sized value this process wrote.
        QFile stored(ini);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll().contains("langid=2052"));

        // It answers as the single instance and ends on request.
        const QString server
            = lines.filter(QRegularExpression("^lang 2052 ")).first().section(' ', 2);
        QLocalSocket socket;
        socket.connectToServer(server);
        QVERIFY(socket.waitForConnected(testWait(kHangMs)));
        QByteArray frame;
        // QDataStream writes big-endian by default, so the length goes out as 00 00 00 04,
        // followed by the four bytes of "quit".
        QDataStream(&frame, QIODevice::WriteOnly) << quint32(4);
        socket.write(frame + "quit");
        QVERIFY(socket.waitForBytesWritten(testWait(kHangMs)));
        QTRY_VERIFY_WITH_TIMEOUT(readLog(log).contains(QString("exit %1 0").arg(m_secondPid)),
                                 testWait(kHangMs));
        QVERIFY(readLog(log).contains("received quit"));
        // The process has gone; clearing the id keeps cleanupTestCase() from killing whatever
        // might reuse it.
        m_secondPid = 0;
    }

    void cleanupTestCase()
    {
        if (m_secondPid > 0)
            ::kill(pid_t(m_secondPid), SIGKILL);
    }

private:
    static QStringList readLog(const QString &path)
    {
        QFile file(path);
        // A log that does not exist yet reads as no lines, which lets the polling go on.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    qint64 m_secondPid = 0;
};

QTEST_MAIN(TestLanguageRestart)
#include "tst_languagerestart.moc"
