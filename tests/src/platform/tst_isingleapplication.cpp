#include "iapplication.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Two real processes: a first instance (the helper) and a second start of the program.
class TestISingleApplication : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_runtime.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.insert("XDG_DATA_HOME", m_runtime.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_first.setProcessEnvironment(env);
        m_first.start(binary("singleinstance_helper"), {"Doccamera"});
        QVERIFY(m_first.waitForStarted());
        QVERIFY(m_first.waitForReadyRead(10000));
        const QString ready = QString::fromUtf8(m_first.readLine()).trimmed();
        QVERIFY2(ready.startsWith("ready "), qPrintable(ready));
        m_server = ready.mid(6);
    }
    void cleanup()
    {
        if (m_first.state() != QProcess::NotRunning) {
            m_first.kill();
            m_first.waitForFinished();
        }
    }

    void secondStartExitsAndRaisesFirst()
    {
        QProcess second;
        second.setProcessEnvironment(m_first.processEnvironment());
        second.start(binary("pallarix"), QStringList());
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(m_first.waitForReadyRead(10000));
        QCOMPARE(QString::fromUtf8(m_first.readLine()).trimmed(), QString("received raise_window_noop"));
        // The second start wrote nothing: no log, no settings.
        QVERIFY(!QFileInfo::exists(m_runtime.filePath("data/Pallarix")));
    }

    // A frame longer than the bound is refused unread; a good one after it still arrives.
    void oversizedMessageRefused()
    {
        QLocalSocket socket;
        socket.connectToServer(m_server);
        QVERIFY(socket.waitForConnected(5000));
        QByteArray frame;
        QDataStream(&frame, QIODevice::WriteOnly) << quint32(1 << 20);
        frame.append(QByteArray(4096, 'x'));
        socket.write(frame);
        socket.waitForBytesWritten(5000);
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 10000);

        QLocalSocket good;
        good.connectToServer(m_server);
        QVERIFY(good.waitForConnected(5000));
        QByteArray quit;
        QDataStream(&quit, QIODevice::WriteOnly) << quint32(4);
        good.write(quit + "quit");
        good.waitForBytesWritten(5000);
        QVERIFY(m_first.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(m_first.readAll()).trimmed(), QString("received quit"));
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
