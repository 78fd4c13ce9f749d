#include "../testhome.h"
#include "app/iappstate.h"
#include "app/iinifile.h"
#include "service/iconfigureservice.h"

#include <QSettings>
#include <QTest>

#include <thread>

// The state shared with workers (the file counter, the page token), used from two threads at once.
// Meant for the ThreadSanitizer build too (see docs/testing.md), which reports any unsynchronised
// access.
class TestGlobalsThreads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useTemporaryHome(m_home); }

    // The pipeline advances the file number while the GUI thread writes every setting: both
    // see whole values, and the last number reaches the file whichever write comes last.
    void fileNumberWhileWritingSettings()
    {
        IConfigureService *service = IConfigureService::instance();
        service->readConfigure();
        const int last = 60;
        std::thread pipeline([service] {
            for (int i = 1; i <= last; ++i)
                service->setFileCurrentNum(i);
        });
        int seen = 0;
        for (int i = 0; i < 15; ++i) {
            QVERIFY(service->writeConfigure());
            const int now = IConfigureService::instance()->fileCurrentNum();
            QVERIFY(now >= seen);
            seen = now;
        }
        pipeline.join();
        QCOMPARE(int(IConfigureService::instance()->fileCurrentNum()), last);
        QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat).value("file/current_num").toInt(),
                 last);
    }

    // A worker reads the page token while the GUI thread switches pages.
    void pageTokenWhileSwitching()
    {
        std::atomic<bool> stop { false };
        std::atomic<int> bad { 0 };
        std::thread worker([&] {
            while (!stop) {
                const int token = appState().pageToken;
                if (token < 0 || token > 3)
                    ++bad;
            }
        });
        for (int i = 0; i < 20000; ++i)
            appState().pageToken = i % 4;
        stop = true;
        worker.join();
        QCOMPARE(bad.load(), 0);
        appState().pageToken = 0;
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestGlobalsThreads)
#include "tst_globalsthreads.moc"
