/*
 * Tests how log lines are built and where they are written, and how the language id is chosen and
 * its translators loaded. One group calls the formatter with a fixed time and context; the other
 * sends messages through the real output function and reads back the log file or a captured
 * standard error. The tests run in one process and share the day's log file, the environment and
 * the descriptors, so what a test redirects is put back before its output is checked. All files
 * lie under a temporary home.
 */
#include "../testhome.h"
#include "../testtime.h"
#include "app/iapplog.h"
#include "app/iinifile.h"
#include "service/iconfigureservice.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

class TestIAppLog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before the first test, so no log or settings path is used before the home
    // is redirected.
    void initTestCase() { useTemporaryHome(m_home); }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("withContext");
        QTest::addColumn<QString>("line");
        // Matches the time built in the test; the 41 milliseconds are padded to three digits.
        const QString stamp = "(2024-03-01 09:15:02 041)";
        const QString where = "File:(a) Line:(12) Function(f)";
        // clang-format off
        QTest::newRow("debug")    << int(QtDebugMsg)    << "abc" << true  << stamp + " Debug: abc    " + where;
        // Info lines carry no label, which leaves two blanks after the time.
        QTest::newRow("info")     << int(QtInfoMsg)     << "abc" << true  << stamp + "  abc    " + where;
        // The formatter handles warnings, although the output function drops them, as the threaded
        // test shows.
        QTest::newRow("warning")  << int(QtWarningMsg)  << "abc" << true  << stamp + " Warning: abc    " + where;
        QTest::newRow("critical") << int(QtCriticalMsg) << "abc" << true  << stamp + " Critical: abc    " + where;
        QTest::newRow("fatal")    << int(QtFatalMsg)    << "abc" << true  << stamp + " Fatal: abc    " + where;
        // Place markers in the message must come through as they are. Building the line with
        // chained arg() calls would fill them with the later parts.
        QTest::newRow("percent")  << int(QtDebugMsg)    << "x %1 %2 y" << true << stamp + " Debug: x %1 %2 y    " + where;
        // A default context has null file and function names, which must print as empty.
        QTest::newRow("no context") << int(QtDebugMsg)  << "abc" << false << stamp + " Debug: abc    File:() Line:(0) Function()";
        // clang-format on
    }
    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(bool, withContext);
        QFETCH(QString, line);
        const QMessageLogContext context
            = withContext ? QMessageLogContext("a", 12, "f", "default") : QMessageLogContext();
        const QDateTime time(QDate(2024, 3, 1), QTime(9, 15, 2, 41));
        QCOMPARE(logLine(QtMsgType(type), context, message, time), line);
        // The name depends on the date alone, so a day's lines share one file.
        QCOMPARE(QFileInfo(logFilePath(QDate(2024, 3, 1))).fileName(), QString("log_20240301.txt"));
    }

    // Source files are named from the source root, whether the compiler saw an absolute path
    // or one relative to the build folder.
    void sourcePaths_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        // What __FILE__ holds depends on how the compiler was called; the shown path must not.
        QTest::newRow("this file") << QByteArray(__FILE__) << "tests/src/app/tst_iapplog.cpp";
        QTest::newRow("build-relative")
            << QByteArray("../src/opencv/hsl.cpp") << "src/opencv/hsl.cpp";
        // A path outside the source tree stays whole.
        QTest::newRow("elsewhere") << QByteArray("/usr/include/x.h") << "/usr/include/x.h";
    }
    void sourcePaths()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        // The context keeps only the pointer, so the byte array must live as long as it does.
        const QMessageLogContext context(file.constData(), 3, "f", "default");
        QVERIFY(logLine(QtDebugMsg, context, "m", QDateTime::currentDateTime())
                    .endsWith(QString(" File:(%1) Line:(3) Function(f)").arg(shown)));
    }

    // Without a writable data folder the lines go to standard error, with one notice.
    void standardErrorWithoutDataFolder()
    {
        QTemporaryFile captured;
        QVERIFY(captured.open());
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // No folder can be created under /proc, whatever rights the process has, so the data
        // folder can't be made.
        qputenv("XDG_DATA_HOME", "/proc/pallarix-no-such-folder");
        // Empties the buffer first, or text written earlier would end up in the capture.
        fflush(stderr);
        // Keeps a copy of the real standard error, then points descriptor 2 at the temporary file.
        const int saved = dup(2);
        QVERIFY(dup2(captured.handle(), 2) == 2);
        const QMessageLogContext context("a.cpp", 1, "f", "default");
        outputMessage(QtCriticalMsg, context, "first line");
        outputMessage(QtDebugMsg, context, "second line");
        // Pushes both lines into the capture before descriptor 2 goes back to the real one.
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        // Restored ahead of the checks, because a failing check leaves the method at once.
        qputenv("XDG_DATA_HOME", dataHome);
        // Both descriptors share one file position, which the writes have moved to the end.
        captured.seek(0);
        const QStringList lines
            = QString::fromLocal8Bit(captured.readAll()).split('\n', Qt::SkipEmptyParts);
        // One notice and two messages; a notice for each message would make four.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith("cannot write the log file /proc/pallarix-no-such-folder/"),
                 qPrintable(lines[0]));
        QVERIFY(lines[1].contains(" Critical: first line "));
        QVERIFY(lines[2].contains(" Debug: second line "));
    }

    // A log file that opens but can't be written (a full disk: here a file size limit) sends
    // the lines to standard error with a notice, and the file keeps what it had.
    void standardErrorOnFullDisk()
    {
        // The limit holds for standard error's file too: the log is made larger than what
        // standard error will get.
        const QMessageLogContext context("a.cpp", 1, "f", "default");
        // Each line takes more than 80 bytes, so the log grows by over 3200, ample room for the
        // notice and the one line that go to the capture.
        for (int i = 0; i < 40; ++i)
            outputMessage(QtCriticalMsg, context, "written line");
        const QString log = logFilePath(QDate::currentDate());
        const qint64 size = QFileInfo(log).size();
        QVERIFY(size > 0);
        QTemporaryFile captured(QDir::tempPath() + "/iapplog-XXXXXX");
        QVERIFY(captured.open());
        // Writing past the limit raises this signal, which ends the process by default. When it is
        // ignored, the write fails with an error instead, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        fflush(stderr);
        const int saved = dup(2);
        QVERIFY(dup2(captured.handle(), 2) == 2);
        rlimit full = old;
        // The limit is the log's present size, so not one more byte fits. Only the soft limit is
        // lowered, which lets the process raise it again.
        full.rlim_cur = rlim_t(size);
        setrlimit(RLIMIT_FSIZE, &full);
        outputMessage(QtCriticalMsg, context, "line on a full disk");
        setrlimit(RLIMIT_FSIZE, &old);
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        captured.seek(0);
        const QString err = QString::fromLocal8Bit(captured.readAll());
        QVERIFY2(err.contains("cannot write the log file ")
                     && err.contains(QFileInfo(log).fileName() + " ("),
                 qPrintable(err));
        QVERIFY(err.contains(" Critical: line on a full disk "));
        // An equal size shows that not even the start of the refused line was kept.
        QCOMPARE(QFileInfo(log).size(), size);
    }

    // Lines from many threads at once arrive whole, one after the other; warnings are dropped.
    void concurrentLogging()
    {
        const QString path = logFilePath(QDate::currentDate());
        // Starts from an empty log, so that the line count below is this test's alone.
        QFile::remove(path);
        // Fewer than ten threads, since the pattern below reads the thread number as a single
        // digit.
        const int threads = 8, lines = 200;
        std::vector<QThread *> workers;
        for (int t = 0; t < threads; ++t) {
            workers.push_back(QThread::create([t] {
                // The thread number doubles as the source line, so each log line names its thread
                // twice.
                const QMessageLogContext context("worker.cpp", t, "run", "default");
                for (int i = 0; i < lines; ++i) {
                    outputMessage(
                        QtDebugMsg, context,
                        QString("thread %1 line %2 %3").arg(t).arg(i).arg(QString(50, 'x')));
                    outputMessage(QtWarningMsg, context, "dropped");
                }
            }));
            workers.back()->start();
        }
        for (QThread *worker : workers) {
            // A deadlock in the logger shows up here as a timeout instead of hanging the run.
            QVERIFY(worker->wait(kHangMs));
            delete worker;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        QVERIFY(all.endsWith("\r\n"));
        QList<QByteArray> got = all.split('\n');
        // The text ends with a line break, so the split leaves an empty last piece, which is taken
        // off before counting.
        QVERIFY(got.takeLast().isEmpty());
        // 8 * 200 = 1600 lines, though twice as many messages were sent: the warnings are missing.
        QCOMPARE(got.size(), threads * lines);
        // The \1 demands the same thread number in the message and in the context, which fails if
        // two threads' data were mixed. The carriage return is still there because the split was
        // on the line feed.
        const QRegularExpression pattern(
            "^\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3}\\) Debug: thread (\\d) line "
            "(\\d+) x{50}    "
            "File:\\(worker.cpp\\) Line:\\(\\1\\) Function\\(run\\)\\r$");
        // The line number expected next from each thread. Threads may interleave freely, but one
        // thread's lines must count up from 0 without gaps.
        QVector<int> next(threads, 0);
        for (const QByteArray &line : got) {
            const auto match = pattern.match(QString::fromUtf8(line));
            QVERIFY2(match.hasMatch(), line.constData());
            const int t = match.captured(1).toInt();
            QCOMPARE(match.captured(2).toInt(), next[t]++); // each thread's lines in order
        }
    }

    void languageTable_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("lcid");
        // clang-format off
        QTest::newRow("Chinese")    << int(QLocale::Chinese)    << "2052";
        QTest::newRow("English")    << int(QLocale::English)    << "1033";
        QTest::newRow("German")     << int(QLocale::German)     << "1031";
        QTest::newRow("Japanese")   << int(QLocale::Japanese)   << "1041";
        QTest::newRow("Portuguese") << int(QLocale::Portuguese) << "2070";
        QTest::newRow("Serbian")    << int(QLocale::Serbian)    << "10266";
        QTest::newRow("Norwegian")  << int(QLocale::NorwegianBokmal) << "1044";
        QTest::newRow("Catalan")    << int(QLocale::Catalan)    << "1027";
        // Not in the table, so it gets the same id as English, as the C locale does.
        QTest::newRow("Icelandic")  << int(QLocale::Icelandic)  << "1033";
        QTest::newRow("C locale")   << int(QLocale::C)          << "1033";
        // clang-format on
    }
    void languageTable()
    {
        QFETCH(int, language);
        QFETCH(QString, lcid);
        QCOMPARE(localeLanguageToLangID(QLocale::Language(language)), lcid);
        // Traditional Chinese keys on the language alone.
        QCOMPARE(localeLanguageToLangID(QLocale("zh_TW").language()), QString("2052"));
    }

    // The id comes from application.ini, else from the system locale and is stored at once;
    // the program's and Qt's translators are installed from the resources folder.
    void loadLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("langid");
        QTest::addColumn<QString>("translated");
        // Also the lookup key: translate() returns it unchanged when no translator knows it.
        const QString source = "The folder \"%1\" cannot be created; \"%2\" is used instead.";
        QTest::newRow("chinese") << "2052"
                                 << "2052" << QString::fromUtf8("无法创建文件夹“%1”，已改用“%2”。");
        // Comes after the Chinese row, so it also shows that the earlier translator no longer
        // answers.
        QTest::newRow("japanese, no program texts") << "1041"
                                                    << "1041" << source;
        // An id that is not a number is kept as it stands, not replaced by the system's.
        QTest::newRow("not a number") << "abc"
                                      << "abc" << source;
        // An empty entry means that the key is not written at all. The source text is expected, so
        // the system locale must be one without program texts.
        QTest::newRow("absent: system locale")
            << "" << localeLanguageToLangID(QLocale::system().language()) << source;
    }
    void loadLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, langid);
        QFETCH(QString, translated);
        {
            QFile::remove(iniFilePath());
            // Lives in its own block because its destructor writes the file, which must happen
            // before the language is loaded.
            QSettings settings(iniFilePath(), QSettings::IniFormat);
            if (!stored.isEmpty())
                settings.setValue("lang/langid", stored);
        }
        // The leading :: picks the free function; the slot of the same name hides it.
        QVERIFY(::loadLanguage());
        QCOMPARE(appSettings().langId, langid);
        QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat).value("lang/langid").toString(),
                 langid);
        QCOMPARE(QCoreApplication::translate(
                     "IConfigureService",
                     "The folder \"%1\" cannot be created; \"%2\" is used instead."),
                 translated);
        QVERIFY(QFileInfo::exists(appTranslationFile("2052")));
        QVERIFY(QFileInfo::exists(qtTranslationFile("1041")));
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestIAppLog)
#include "tst_iapplog.moc"
