/*
 * Starts the built program as a child process with a controlled display environment and checks how
 * it ends and what it prints, then calls missingDisplay directly for a platform chosen by option.
 */
#include "platform/idisplaycheck.h"

#include <QProcess>
#include <QTest>

// Pallarix started where no X server answers: it says what it needs and ends with 1, not
// with Qt's abort.
class TestDisplayCheck : public QObject
{
    Q_OBJECT
private slots:
    void startsWithoutDisplay_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no DISPLAY") << QString() << QStringList();
        QTest::newRow("no server at DISPLAY") << QStringLiteral(":9876") << QStringList();
        QTest::newRow("no server at -display")
            << QString() << QStringList({ QStringLiteral("-display"), QStringLiteral(":9877") });
    }
    void startsWithoutDisplay()
    {
        QFETCH(QString, display);
        QFETCH(QStringList, arguments);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Settings inherited from the test run would otherwise decide the outcome instead of the
        // row.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        // An empty value leaves DISPLAY unset, so in the last row only the argument names a
        // server.
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pallarix"),
                      arguments);
        // Also false when the program can't be started; the limit is five minutes.
        QVERIFY(program.waitForFinished(300000));
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash such as an abort.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(said.contains(QLatin1String("needs an X11 display")), qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("xvfb-run")), qPrintable(said));
    }

    void otherPlatformsAreLeftToQt()
    {
        // Writable arrays, because argv holds non-const char pointers; the closing null isn't
        // counted in the 3.
        char name[] = "pallarix";
        char option[] = "-platform";
        char offscreen[] = "offscreen";
        char *argv[] = { name, option, offscreen, nullptr };
        QCOMPARE(missingDisplay(3, argv), QString());
    }
};

QTEST_MAIN(TestDisplayCheck)
#include "tst_idisplaycheck.moc"
