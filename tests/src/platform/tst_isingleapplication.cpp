#include "../testtime.h"
#include "shell/iapplication.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDate>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Two real processes: a first instance (the helper) and a second start of the program.
class TestISingleApplication : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_runtime.isValid());
        if (QTest::currentTestFunction() == QLatin1String("lockProblems")
            || QTest::currentTestFunction() == QLatin1String("quitWithPipelineStuckInRead"))
            return;
        const bool full
            = QTest::currentTestFunction() == QLatin1String("acceptFailureKeepsListening");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.insert("XDG_DATA_HOME", m_runtime.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_first.setProcessEnvironment(env);
        m_first.start(binary("singleinstance_helper"),
                      full ? QStringList { "Doccamera", "fill-descriptors" }
                           : QStringList { "Doccamera" });
        QVERIFY(m_first.waitForStarted(kHangMs));
        QVERIFY(m_first.waitForReadyRead(kHangMs));
        const QString ready = QString::fromUtf8(m_first.readLine()).trimmed();
        QVERIFY2(ready.startsWith("ready "), qPrintable(ready));
        m_server = ready.mid(6);
        if (full)
            QVERIFY(readLineOfFirst() == "full");
    }
    void cleanup()
    {
        if (m_first.state() != QProcess::NotRunning) {
            m_first.kill();
            m_first.waitForFinished(kHangMs);
        }
    }

    void secondStartExitsAndRaisesFirst()
    {
        QProcess second;
        second.setProcessEnvironment(m_first.processEnvironment());
        second.start(binary("pallarix"), QStringList());
        QVERIFY(second.waitForFinished(300000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(m_first.waitForReadyRead(kHangMs));
        QCOMPARE(QString::fromUtf8(m_first.readLine()).trimmed(),
                 QString("received raise_window_noop"));
        // The second start wrote nothing: no log, no settings.
        QVERIFY(!QFileInfo::exists(m_runtime.filePath("data/Pallarix")));
    }

    // A first instance that holds its lock and socket but runs no more (here stopped, as one
    // stuck in a read on a hung share): a second start says so within seconds, on standard
    // error (and in a window), instead of leaving silently.
    void secondStartNamesAFirstThatDoesNotAnswer()
    {
        ::kill(pid_t(m_first.processId()), SIGSTOP);
        QProcess second;
        second.setProcessEnvironment(m_first.processEnvironment());
        second.start(binary("pallarix"), QStringList());
        QVERIFY(second.waitForStarted(kHangMs));
        QByteArray said;
        // The log's line comes first; wait for the user's message itself.
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += second.readAllStandardError()).contains("but does not answer.")
                || second.state() == QProcess::NotRunning,
            240000);
        QVERIFY2(said.contains("Pallarix is already running (process "), said.constData());
        QVERIFY(second.state() == QProcess::Running); // the window is up
        second.kill();
        second.waitForFinished(kHangMs);
        ::kill(pid_t(m_first.processId()), SIGCONT);
    }

    // A flood of connections, more than the server holds at once, neither closes it nor keeps
    // it from taking a message afterwards.
    void floodOfConnectionsLeavesTheServerListening()
    {
        std::vector<std::unique_ptr<QLocalSocket>> flood;
        for (int i = 0; i < 200; ++i) {
            flood.push_back(std::make_unique<QLocalSocket>());
            flood.back()->connectToServer(m_server);
            flood.back()->waitForConnected(kHangMs);
        }
        flood.clear();
        QLocalSocket good;
        good.connectToServer(m_server);
        QVERIFY(good.waitForConnected(kHangMs));
        QByteArray frame;
        QDataStream(&frame, QIODevice::WriteOnly) << quint32(4);
        good.write(frame + "ping");
        QVERIFY(good.waitForBytesWritten(kHangMs));
        QVERIFY(good.waitForReadyRead(kHangMs));
        QCOMPARE(good.read(1), QByteArray("k"));
        QVERIFY(m_first.waitForReadyRead(kHangMs));
        QCOMPARE(QString::fromUtf8(m_first.readLine()).trimmed(), QString("received ping"));
    }

    // Out of descriptors (a flood of connections against the process's limit), the server
    // can't take a connection: it says so and keeps listening, and once descriptors are free
    // it takes the connection that waited and new ones.
    void acceptFailureKeepsListening()
    {
        QLocalSocket waiting;
        waiting.connectToServer(m_server);
        QVERIFY(waiting.waitForConnected(kHangMs));
        waiting.write(frame("early"));
        QVERIFY(waiting.waitForBytesWritten(kHangMs));
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += m_first.readAllStandardError()).contains("cannot take a connection"),
            kHangMs);
        QVERIFY(QFileInfo::exists(m_server));
        QVERIFY(m_first.state() == QProcess::Running);
        m_first.write("free\n");
        QCOMPARE(readLineOfFirst(), QString("freed"));
        QVERIFY(waiting.waitForReadyRead(kHangMs));
        QCOMPARE(waiting.read(1), QByteArray("k"));
        QCOMPARE(readLineOfFirst(), QString("received early"));
        QLocalSocket later;
        later.connectToServer(m_server);
        QVERIFY(later.waitForConnected(kHangMs));
        later.write(frame("ping"));
        QVERIFY(later.waitForReadyRead(kHangMs));
        QCOMPARE(later.read(1), QByteArray("k"));
        QCOMPARE(readLineOfFirst(), QString("received ping"));
        // Said once, not for every try.
        errors += m_first.readAllStandardError();
        QCOMPARE(errors.count("cannot take a connection"), 1);
    }

    // A frame longer than the bound is refused unread; a good one after it still arrives.
    void oversizedMessageRefused()
    {
        QLocalSocket socket;
        socket.connectToServer(m_server);
        QVERIFY(socket.waitForConnected(kHangMs));
        QByteArray frame;
        QDataStream(&frame, QIODevice::WriteOnly) << quint32(1 << 20);
        frame.append(QByteArray(4096, 'x'));
        socket.write(frame);
        socket.waitForBytesWritten(kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, kHangMs);

        QLocalSocket good;
        good.connectToServer(m_server);
        QVERIFY(good.waitForConnected(kHangMs));
        QByteArray quit;
        QDataStream(&quit, QIODevice::WriteOnly) << quint32(4);
        good.write(quit + "quit");
        good.waitForBytesWritten(kHangMs);
        QVERIFY(m_first.waitForFinished(300000));
        QCOMPARE(QString::fromUtf8(m_first.readAll()).trimmed(), QString("received quit"));
    }

    // Only a lock held by a live process means "already running". Other locks, and a runtime
    // folder under /tmp that isn't ours with mode 0700, are logged with the reason and the
    // program starts.
    void lockProblems_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("problem"); // "" = none
        QTest::addColumn<bool>("checked"); // the single-instance server listens
        // clang-format off
        QTest::newRow("garbled lock file")  << "garbled lock" << "replaced the lock" << true;
        QTest::newRow("lock of a dead process") << "dead lock" << "" << true;
        QTest::newRow("folder as lock")     << "folder lock"  << "cannot take the lock" << false;
        QTest::newRow("fallback ours, 0700") << "fallback 0700" << "" << true;
        QTest::newRow("fallback 0777")      << "fallback 0777" << "has mode 0777, not 0700" << false;
        QTest::newRow("fallback is a link") << "fallback link" << "is not a folder" << false;
        // clang-format on
    }
    void lockProblems()
    {
        QFETCH(QString, setup);
        QFETCH(QString, problem);
        QFETCH(bool, checked);
        QTemporaryDir root;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", root.filePath("data"));
        QString folder = root.filePath("runtime");
        if (setup.startsWith("fallback")) {
            // No usable XDG_RUNTIME_DIR: the folder of ours in the temporary folder.
            // Qt's own fallback, runtime-<user> in the temporary folder, blocked by a file.
            QFile blocker(root.filePath(QString("runtime-%1").arg(getpwuid(getuid())->pw_name)));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            env.insert("XDG_RUNTIME_DIR", blocker.fileName() + "/runtime");
            env.insert("TMPDIR", root.path());
            folder = root.filePath(QString("pallarix-%1").arg(getuid()));
            if (setup == "fallback link") {
                QVERIFY(QDir().mkpath(root.filePath("elsewhere")));
                QVERIFY(QFile::link(root.filePath("elsewhere"), folder));
            } else {
                QVERIFY(QDir().mkpath(folder));
                QVERIFY(::chmod(QFile::encodeName(folder), setup == "fallback 0777" ? 0777 : 0700)
                        == 0);
            }
        } else {
            env.insert("XDG_RUNTIME_DIR", folder);
            QVERIFY(QDir().mkpath(folder));
            QFile::setPermissions(
                folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QByteArray key
            = QCryptographicHash::hash("Doccamera", QCryptographicHash::Sha256).toHex().left(16);
        const QString lock = folder + "/single-" + key + ".lock";
        if (setup == "garbled lock" || setup == "dead lock") {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A process id that can't run (above the kernel's limit) or plain garbage.
            file.write(setup == "dead lock"
                           ? "99999999\nsomeapp\n" + QSysInfo::machineHostName().toUtf8() + "\n"
                           : "\x01\x02 not a lock\n");
        } else if (setup == "folder lock") {
            QVERIFY(QDir().mkpath(lock));
        }
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(binary("singleinstance_helper"), { "Doccamera" });
        QVERIFY(first.waitForStarted(kHangMs));
        QString out;
        while (!out.contains("ready ") && first.waitForReadyRead(kHangMs))
            out += QString::fromUtf8(first.readAll());
        QVERIFY2(out.contains("ready "), qPrintable(out + first.readAllStandardError()));
        if (problem.isEmpty())
            QVERIFY2(!out.contains("problem "), qPrintable(out));
        else
            QVERIFY2(out.startsWith("problem single instance: ") && out.contains(problem),
                     qPrintable(out));
        const QString server = out.section("ready ", 1).trimmed();
        QCOMPARE(!server.isEmpty() && QFileInfo(server).exists(), checked);
        if (setup == "fallback 0777" || setup == "fallback link")
            QVERIFY(QDir(folder)
                        .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                        .isEmpty());
        first.kill();
        first.waitForFinished(kHangMs);
    }

    // The program quits while its listing is stuck in the read of a listed picture (on a
    // network share that went away, stood in for by a preloaded read that blocks in the
    // kernel for good): it ends all the same, says so in its log, and the next start runs.
    void quitWithPipelineStuckInRead()
    {
        QTemporaryDir home;
        const QString runtime = home.filePath("runtime");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        // The listing at start reads the pictures of today's folder.
        const QString photo = home.filePath("data/Pallarix/Pallarix/photo/")
            + QDate::currentDate().toString("yyyy-MM-dd");
        QVERIFY(QDir().mkpath(photo));
        cv::Mat page(480, 640, CV_8UC3, cv::Scalar(235, 235, 235));
        cv::putText(page, "Invoice 2041", { 60, 120 }, cv::FONT_HERSHEY_SIMPLEX, 1.5,
                    cv::Scalar(30, 30, 30), 3);
        QVERIFY(cv::imwrite((photo + "/img0001.jpg").toStdString(), page));
        QVERIFY(QFile::copy(photo + "/img0001.jpg", photo + "/img0002.jpg"));
        QProcessEnvironment stuck = env;
        stuck.insert("LD_PRELOAD", binary("libstuckread.so"));
        stuck.insert("PALLARIX_STUCK_READ", "img0002.jpg");
        stuck.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        QProcess first;
        first.setProcessEnvironment(stuck);
        first.setReadChannel(QProcess::StandardError);
        first.start(binary("pallarix"), QStringList());
        QVERIFY(first.waitForStarted(kHangMs));
        QByteArray said;
        while (!said.contains("stuck ") && first.waitForReadyRead(kHangMs))
            said += first.readAllStandardError();
        QVERIFY2(said.contains("stuck " + photo.toUtf8() + "/img0002.jpg"), said.constData());
        // Terminated, it closes its window as the user would.
        QVERIFY(::kill(pid_t(first.processId()), SIGTERM) == 0);
        QVERIFY(first.waitForFinished(kHangMs));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QFile log(home.filePath("data/Pallarix/Pallarix/log/log_")
                  + QDate::currentDate().toString("yyyyMMdd") + ".txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString lines = QString::fromUtf8(log.readAll());
        // The listing's read is left after its short grace; the pipeline itself ends.
        QVERIFY2(lines.contains("a File list read has not returned")
                     && lines.contains("the read is left running and the pipeline ends without "
                                       "it: \""
                                       + photo + "/img0002.jpg"),
                 qPrintable(lines.right(2000)));
        QVERIFY2(!lines.contains("the pipeline did not end"), qPrintable(lines.right(2000)));
        // The next start is the running instance.
        QProcess next;
        next.setProcessEnvironment(env);
        next.start(binary("singleinstance_helper"), { "Doccamera" });
        QVERIFY(next.waitForStarted(kHangMs));
        QVERIFY(next.waitForReadyRead(kHangMs));
        const QString ready = QString::fromUtf8(next.readLine()).trimmed();
        QVERIFY2(ready.startsWith("ready "), qPrintable(ready));
        next.kill();
        next.waitForFinished(kHangMs);
    }

    // Only the exact message raises the window.
    void raiseOnlyOnExactMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<bool>("acted");
        QTest::newRow("restores minimised") << "raise_window_noop" << true << true;
        QTest::newRow("raises shown") << "raise_window_noop" << false << true;
        QTest::newRow("other case") << "RAISE_WINDOW_NOOP" << true << false;
        QTest::newRow("other text") << "hello" << true << false;
    }
    void raiseOnlyOnExactMessage()
    {
        QFETCH(QString, message);
        QFETCH(bool, minimised);
        QFETCH(bool, acted);
        QWidget window;
        if (minimised)
            window.showMinimized();
        else
            window.show();
        QCOMPARE(raiseWindowOnMessage(&window, message), acted);
        QCOMPARE(window.isMinimized(), minimised && !acted);
    }

private:
    // The next line the first instance prints on standard output.
    QString readLineOfFirst()
    {
        while (!m_first.canReadLine() && m_first.waitForReadyRead(kHangMs)) { }
        return QString::fromUtf8(m_first.readLine()).trimmed();
    }
    static QByteArray frame(const QByteArray &message)
    {
        QByteArray bytes;
        QDataStream(&bytes, QIODevice::WriteOnly) << quint32(message.size());
        return bytes + message;
    }
    static QString binary(const QString &name)
    {
        return QCoreApplication::applicationDirPath() + "/" + name;
    }
    QTemporaryDir m_runtime;
    QProcess m_first;
    QString m_server;
};

QTEST_MAIN(TestISingleApplication)
#include "tst_isingleapplication.moc"
