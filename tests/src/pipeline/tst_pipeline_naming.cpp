// File naming: the numbered target path, requests from the Document page, the encoder
// parameters, concurrent allocation and the give-back of a number.

#include "app/iappstate.h"
#include "app/iinifile.h"
#include "pipelinetest.h"
#include "service/iconfigureservice.h"

#include <QDate>
#include <QSet>
#include <QSettings>

#include <thread>

using namespace pipelinetest;

// Calls the static naming functions of IImageTansformThread directly, without a pipeline object,
// and checks the returned path or encoder list against data rows. The path tests share one file
// counter: each sets it or relies on it standing at 1, allocates through savePath, then compares
// the counter and, in most tests, its stored copy in the ini file. init and cleanup run around
// every data row, so a row must not depend on what the row before it left behind.
Q_DECLARE_METATYPE(std::vector<int>)

class TestPipelineNaming : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { startPipelineTests(m_home); }
    // Qt Test calls this before every test function and again for each data row.
    // concurrentAllocation and giveBack set no counter themselves: their expected values hold only
    // if it stands at 1 after this.
    void init() { newPhotoRoot(m_root); }
    void cleanup() { verifyNoThreadWarnings(); }

    void savePath_data()
    {
        QTest::addColumn<bool>("byDate");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QStringList>("existing"); // files in the capture folder
        QTest::addColumn<int>("requestMode"); // 0 none, 1 replace, 2 insert
        QTest::addColumn<QString>("target"); // request target below photo/
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected"); // below photo/; "<day>" is today's folder
        QTest::addColumn<int>("counterAfter");

        // With the plain name and (1) to (100) there are 101 files, so the first free name is
        // (101). The row shows that the search for a free name does not give up at 100.
        QStringList hundred { "img0007.jpg" };
        for (int n = 1; n <= 100; ++n)
            hundred << QString("img0007(%1).jpg").arg(n);
        // clang-format off
        QTest::newRow("first capture of a day") << true << false << 57 << QStringList() << 0 << "" << "" << "<day>/img0001.jpg" << 2;
        QTest::newRow("folders by date off") << false << true << 57 << QStringList() << 0 << "" << "" << "img0057.jpg" << 58;
        // A missing folder restarts the numbering: the 57 is dropped, the picture gets number 1
        // and the counter moves on to 2.
        QTest::newRow("photo folder deleted") << false << false << 57 << QStringList() << 0 << "" << "" << "img0001.jpg" << 2;
        // The width of 4 is a minimum that pads with zeros; a longer number is written in full,
        // not cut.
        QTest::newRow("12345 at width 4") << false << true << 12345 << QStringList() << 0 << "" << "" << "img12345.jpg" << 12346;
        QTest::newRow("book half") << false << true << 7 << QStringList() << 0 << "" << "-l" << "img0007-l.jpg" << 8;
        // Both the plain name and (1) are taken, so (2) is next. The bracketed number resolves the
        // clash alone: the counter still moves by one step, from 7 to 8.
        QTest::newRow("clash") << false << true << 7 << QStringList{"img0007.jpg", "img0007(1).jpg"} << 0 << "" << "" << "img0007(2).jpg" << 8;
        QTest::newRow("clash past 100") << false << true << 7 << hundred << 0 << "" << "" << "img0007(101).jpg" << 8;
        // A replace request returns its target as it stands: neither the "jpg" format nor the "-l"
        // suffix passed to savePath changes img0003.png. No number is used, so the counter stays
        // at 7.
        QTest::newRow("replace") << false << true << 7 << QStringList{"img0003.png"} << 1 << "img0003.png" << "-l" << "img0003.png" << 7;
        QTest::newRow("insert with -l") << false << true << 7 << QStringList{"img0003-i1.jpg"} << 2 << "img0003-i1.jpg" << "-l" << "img0003-i1-l.jpg" << 7;
        // The suffix belongs before the extension of the file name. Splitting the whole path at
        // its first dot would put "-l" into the folder a.b instead.
        QTest::newRow("insert, dots in folders") << false << true << 7 << QStringList() << 2 << "a.b/c.d/img0003-i1.jpg" << "-l" << "a.b/c.d/img0003-i1-l.jpg" << 7;
        // Without a suffix the insert target is returned even though a file of that name exists;
        // no "(1)" is added, and the byte check at the end of savePath() shows the file is left
        // alone.
        QTest::newRow("insert keeps existing target") << false << true << 7 << QStringList{"img0003-i1.jpg"} << 2 << "img0003-i1.jpg" << "" << "img0003-i1.jpg" << 7;
        // clang-format on
    }
    void savePath()
    {
        QFETCH(bool, byDate);
        QFETCH(bool, folderExists);
        QFETCH(int, counter);
        QFETCH(QStringList, existing);
        QFETCH(int, requestMode);
        QFETCH(QString, target);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        QFETCH(int, counterAfter);

        IConfigureService::instance()->set(&ISettings::createFolderByDate, byDate);
        IImageTansformThread::setFileCounter(counter);
        const QString day = QDate::currentDate().toString("yyyy-MM-dd");
        const QString folder = appSettings().photoPath + (byDate ? day + "/" : QString());
        if (folderExists || !existing.isEmpty())
            QVERIFY(QDir().mkpath(folder));
        // Each file holds its own name as content, so a file that was deleted, overwritten or
        // swapped with another shows up in the comparison at the end.
        QHash<QString, QByteArray> before;
        for (const QString &name : existing) {
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
            before.insert(folder + name, name.toUtf8());
        }
        // This overload of savePath gets no settings from the caller, so a replace or insert
        // request reaches it through the application state and has to be set before the call.
        if (requestMode != 0)
            appState().takePhoto = { true, requestMode, false, appSettings().photoPath + target };

        const QString path = IImageTansformThread::savePath("jpg", suffix, false);
        QCOMPARE(path, appSettings().photoPath + QString(expected).replace("<day>", day));
        // Also holds for rows where the folder was not created above: savePath has to create the
        // capture folder itself.
        QVERIFY(QDir(folder).exists());
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), counterAfter);
        // Read through a separate QSettings object, so the new counter must have been stored by
        // the time savePath returns, not just kept in memory.
        QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat).value("file/current_num").toInt(),
                 counterAfter);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(fileBytes(it.key()), it.value()); // nothing deleted or touched
    }

    // The counter never leaves 1..999999: past either end, or found outside it, the numbering
    // restarts at the start number; nothing overflows.
    void numberingStaysInRange_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("counterAfter");
        // clang-format off
        QTest::newRow("last number")        << 999999     << 1   << 1  << "img999999.jpg" << 1;
        // 999950 + 99 is 1000049, past the top, so the counter goes to the start number 10. The
        // current picture still gets 999950, which is in range.
        QTest::newRow("step past the top")  << 999950     << 99  << 10 << "img999950.jpg" << 10;
        QTest::newRow("falling to 0")       << 1          << -1  << 5  << "img0001.jpg"   << 5;
        // 3 - 99 is -96, so the next number is the start number 7, while this picture keeps 3.
        QTest::newRow("falling below 1")    << 3          << -99 << 7  << "img0003.jpg"   << 7;
        // A counter already out of range is replaced before it is used: the picture gets the start
        // number 1, and the step of 1 then gives 2.
        QTest::newRow("counter at int max") << 2147483647 << 1   << 1  << "img0001.jpg"   << 2;
        QTest::newRow("negative counter")   << -5         << 1   << 3  << "img0003.jpg"   << 4;
        // clang-format on
    }
    void numberingStaysInRange()
    {
        QFETCH(int, counter);
        QFETCH(int, offset);
        QFETCH(int, start);
        QFETCH(QString, expected);
        QFETCH(int, counterAfter);
        // The folder has to exist first. In a missing folder the numbering restarts at the start
        // number, and the counter set below would not be tested.
        QVERIFY(QDir().mkpath(appSettings().photoPath));
        IConfigureService::instance()->set(&ISettings::fileNum, start);
        IConfigureService::instance()->set(&ISettings::fileNumOffset, offset);
        IImageTansformThread::setFileCounter(counter);
        QCOMPARE(IImageTansformThread::savePath("jpg", "", false),
                 appSettings().photoPath + expected);
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), counterAfter);
        QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat).value("file/current_num").toInt(),
                 counterAfter);
    }

    // A replace or insert request serves one capture: a job's further pictures are numbered.
    void requestServesOneCapture()
    {
        QVERIFY(QDir().mkpath(appSettings().photoPath));
        IImageTansformThread::setFileCounter(5);
        CaptureSettings settings = CaptureSettings::fromSettings();
        settings.takePhoto = { true, 1, true, appSettings().photoPath + "img0002-l.jpg" };
        QCOMPARE(IImageTansformThread::savePath(settings, "jpg", "-l", false),
                 appSettings().photoPath + "img0002-l.jpg");
        // The request names only the left half, yet both halves of the spread are recorded as
        // targets.
        QCOMPARE(settings.replaceTargets,
                 QStringList({ appSettings().photoPath + "img0002-l.jpg",
                               appSettings().photoPath + "img0002-r.jpg" }));
        // The same settings object is passed again. The first call used up its request, so this
        // picture takes number 5 from the counter, which the replacement had not moved.
        QCOMPARE(IImageTansformThread::savePath(settings, "jpg", "", false),
                 appSettings().photoPath + "img0005.jpg");
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), 6);
    }

    void matParams_data()
    {
        // The quality setting is mapped onto 40 to 100 as 40 + 60 * setting / 100, rounded down:
        // 50 gives 70, and 1 gives 40. The expected list is flat key and value pairs, with the dpi
        // after 257 and 258 and the quality after 1. For a dpi of 0 or 1000 both density pairs are
        // left out and only the quality remains.
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<std::vector<int>>("expected");
        // clang-format off
        QTest::newRow("quality 0") << 0 << 300 << std::vector<int>{257, 300, 258, 300, 1, 40};
        QTest::newRow("quality 50") << 50 << 300 << std::vector<int>{257, 300, 258, 300, 1, 70};
        QTest::newRow("quality 100") << 100 << 72 << std::vector<int>{257, 72, 258, 72, 1, 100};
        QTest::newRow("no density 0 dpi") << 100 << 0 << std::vector<int>{1, 100};
        QTest::newRow("no density 1000 dpi") << 1 << 1000 << std::vector<int>{1, 40};
        // clang-format on
    }
    void matParams()
    {
        QFETCH(int, setting);
        QFETCH(int, dpi);
        QFETCH(std::vector<int>, expected);
        CaptureSettings settings;
        settings.quality = setting;
        settings.dpi = dpi;
        QCOMPARE(IImageTansformThread::matParams(settings), expected);
    }

    // Two threads allocating at once never receive the same number.
    void concurrentAllocation()
    {
        QVERIFY(QDir().mkpath(appSettings().photoPath));
        const CaptureSettings settings = CaptureSettings::fromSettings();
        constexpr int perThread = 5000;
        QStringList names[2];
        auto allocate = [&](QStringList *out) {
            // savePath writes into the settings it is given, such as the allocated number, so each
            // thread needs a copy of its own. Only the counter is shared between them.
            CaptureSettings own = settings;
            for (int i = 0; i < perThread; ++i)
                *out << IImageTansformThread::savePath(own, "jpg", "", false);
        };
        std::thread a(allocate, &names[0]);
        std::thread b(allocate, &names[1]);
        a.join();
        b.join();
        const QSet<QString> unique(names[0].begin(), names[0].end());
        QSet<QString> all = unique;
        all.unite(QSet<QString>(names[1].begin(), names[1].end()));
        // A number handed out twice, within one thread or across both, would leave fewer than
        // 10000 names in the set.
        QCOMPARE(all.size(), 2 * perThread);
        // Together with the unique names this rules out gaps: 10000 allocations starting at 1 end
        // at 10001, and the last name is img10000.jpg.
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), 1 + 2 * perThread);
        QVERIFY(all.contains(appSettings().photoPath + "img10000.jpg"));
    }

    void giveBack_data()
    {
        QTest::addColumn<QString>("steps"); // a allocate, f mark the newest failed, s set counter
        QTest::addColumn<bool>("givenBack");
        QTest::addColumn<int>("counterAfter");
        // clang-format off
        QTest::newRow("failed capture") << "af" << true << 1;
        QTest::newRow("not failed") << "a" << false << 2;
        // The failed number 1 is no longer the newest, since 2 was handed out after it. Moving the
        // counter back now would lead to numbers already in use, so it stays at 3.
        QTest::newRow("allocated since") << "afa" << false << 3;
        // A counter set on purpose wins over the give-back: 20 stays.
        QTest::newRow("counter set since") << "afs" << false << 20;
        QTest::newRow("nothing allocated") << "" << false << 1;
        // clang-format on
    }
    void giveBack()
    {
        QFETCH(QString, steps);
        QFETCH(bool, givenBack);
        QFETCH(int, counterAfter);
        QVERIFY(QDir().mkpath(appSettings().photoPath));
        CaptureSettings settings = CaptureSettings::fromSettings();
        // The settings object lives across the steps because savePath leaves the allocated number
        // in it, and "f" passes that number on as failed.
        for (const QChar step : steps) {
            if (step == 'a')
                IImageTansformThread::savePath(settings, "jpg", "", false);
            else if (step == 'f')
                IImageTansformThread::markAllocationFailed(settings.allocatedNumber);
            else
                IImageTansformThread::setFileCounter(20);
        }
        QCOMPARE(IImageTansformThread::giveBackFileNumber(), givenBack);
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), counterAfter);
        QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat).value("file/current_num").toInt(),
                 counterAfter);
        // Must be refused in every row: a successful give-back uses up the failed mark, so a
        // second call cannot move the counter back again.
        QVERIFY(!IImageTansformThread::giveBackFileNumber()); // once only
    }

private:
    // The counter is persisted at every allocation: keep application.ini in memory where
    // possible, so that 10,000 synced writes stay quick.
    QTemporaryDir m_home { QDir("/dev/shm").exists()
                               ? "/dev/shm/pallarix-naming-XXXXXX"
                               : QDir::tempPath() + "/pallarix-naming-XXXXXX" };
    QScopedPointer<QTemporaryDir> m_root;
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestPipelineNaming)
#include "tst_pipeline_naming.moc"
