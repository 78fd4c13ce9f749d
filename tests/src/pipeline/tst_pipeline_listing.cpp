// The Document folder listing on the real pipeline thread: order and pairs of a large folder,
// today's folder, added files, unreadable files, pipes and folders named like pictures, captures
// served during a walk and while a read hangs, the bound on entries in flight and a walk
// stopped by destruction.

#include "../testtime.h"
#include "pipelinetest.h"
#include "service/iconfigureservice.h"

#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <atomic>

#include <sys/stat.h>

using namespace pipelinetest;

namespace {

struct Entry
{
    QString path, path2;
    bool thumbnail = false, thumbnail2 = false;
};

// Collects sgDocumentImage entries on the GUI thread.
struct Entries : QObject
{
    explicit Entries(IImageTansformThread *pipeline)
    {
        connect(pipeline, &IImageTansformThread::sgDocumentImage, this,
                [this](const QImage &a, const QString &p, const QImage &b, const QString &p2) {
                    list.append({ p, p2, !a.isNull(), !b.isNull() });
                });
    }
    QStringList names() const
    {
        QStringList out;
        for (const Entry &e : list)
            out << QFileInfo(e.path).fileName()
                    + (e.path2.isEmpty() ? QString() : '+' + QFileInfo(e.path2).fileName());
        return out;
    }
    QList<Entry> list;
};

QByteArray smallJpeg()
{
    cv::Mat m(48, 64, CV_8UC3, cv::Scalar(200, 180, 160));
    cv::putText(m, "p", { 10, 40 }, cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(20, 20, 20), 2);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", m, jpeg);
    return QByteArray(reinterpret_cast<const char *>(jpeg.data()), int(jpeg.size()));
}

// A page of typeset lines in perspective on a desk, as a camera frame gives it.
cv::Mat picturePage()
{
    cv::Mat desk(360, 480, CV_8UC3, cv::Scalar(70, 90, 110));
    const std::vector<cv::Point> page = { { 60, 30 }, { 420, 50 }, { 400, 340 }, { 80, 320 } };
    cv::fillConvexPoly(desk, page, cv::Scalar(230, 236, 240), cv::LINE_AA);
    for (int line = 0; line < 8; ++line)
        cv::putText(desk, "Invoice 2041, item " + std::to_string(line + 1), { 100, 80 + 30 * line },
                    cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(40, 40, 40), 1, cv::LINE_AA);
    return desk;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A folder of 500 pictures: every tenth number a spread, every seventh an inserted page
// pair (-i1, -i10, -i2), a few other files; created in shuffled order. Returns the entries
// in listed order.
QStringList bigFolder(const QString &folder)
{
    QStringList names, expected;
    for (int n = 1; names.size() < 500; ++n) {
        const QString base = QStringLiteral("img%1").arg(n, 4, 10, QLatin1Char('0'));
        const bool spread = n % 10 == 0;
        if (!spread) {
            names << base + ".jpg";
            expected << base + ".jpg";
        }
        if (n % 7 == 0) { // "-i…" sorts before "-l" by the last part
            names << base + "-i1.jpg" << base + "-i10.png" << base + "-i2.jpg";
            expected << base + "-i1.jpg" << base + "-i10.png" << base + "-i2.jpg";
        }
        if (spread) {
            names << base + "-l.jpg" << base + "-r.jpg";
            expected << base + "-l.jpg+" + base + "-r.jpg";
        }
    }
    const QByteArray jpeg = smallJpeg();
    QStringList shuffled = names;
    QRandomGenerator random(5);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (const QString &name : shuffled)
        writeFile(folder + '/' + name, jpeg);
    QDir(folder).mkdir("sub"); // not walked, not matching
    writeFile(folder + "/notes.txt", "text");
    return expected;
}

} // namespace

class TestPipelineListing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        startPipelineTests(m_home);
        m_big.reset(new QTemporaryDir);
        m_expected = bigFolder(m_big->path());
    }
    void init() { newPhotoRoot(m_root); }
    void cleanup() { verifyNoThreadWarnings(); }

    void sortOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // clang-format off
        QTest::newRow("number")           << "img0001.jpg" << "img0002.jpg";
        QTest::newRow("base before -l")   << "img0001.png" << "img0001-l.jpg";
        QTest::newRow("-l before -r")     << "img0001-l.jpg" << "img0001-r.jpg";
        QTest::newRow("insert after base")<< "img0003.jpg" << "img0003-i1.jpg";
        QTest::newRow("-i10 before -i2")  << "img0003-i10.jpg" << "img0003-i2.jpg";
        QTest::newRow("insert before next") << "img0003-i2.jpg" << "img0004.jpg";
        QTest::newRow("numeric second part") << "a-2-x.jpg" << "a-10-a.jpg";
        QTest::newRow("date by first part") << "2024-05-03.jpg" << "img0001.jpg";
        QTest::newRow("case significant") << "Img0001.jpg" << "img0001.jpg";
        // clang-format on
    }
    void sortOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(IImageTansformThread::sortCallback(QFileInfo(a), QFileInfo(b)));
        QVERIFY(!IImageTansformThread::sortCallback(QFileInfo(b), QFileInfo(a)));
        QVERIFY(!IImageTansformThread::sortCallback(QFileInfo(a), QFileInfo(a)));
    }

    // 500 files in the listed order, spreads joined with half-width thumbnails, never more
    // entries in flight than the bound.
    void bigFolderInOrder()
    {
        IConfigureService::instance()->set(&ISettings::photoPath, m_big->path() + '/');
        IImageTansformThread pipeline(nullptr);
        Entries entries(&pipeline);
        std::atomic<int> emitted { 0 };
        int handled = 0, mostInFlight = 0;
        connect(
            &pipeline, &IImageTansformThread::sgDocumentImage, &pipeline, [&] { ++emitted; },
            Qt::DirectConnection);
        connect(&pipeline, &IImageTansformThread::sgDocumentImage, this, [&] {
            mostInFlight = std::max(mostInFlight, emitted - handled);
            ++handled;
        });
        pipeline.loadFolderList(appSettings().photoPath);
        QTRY_COMPARE_WITH_TIMEOUT(entries.list.size(), m_expected.size(), kHangMs);
        QCOMPARE(entries.names(), m_expected);
        QVERIFY(mostInFlight <= IImageTansformThread::kListingInFlight);
        for (const Entry &e : qAsConst(entries.list))
            QVERIFY(e.thumbnail && e.thumbnail2 == !e.path2.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!pipeline.isRunning(), kHangMs);
    }

    // Folders by date: only today's folder; without it nothing. Off: the photo folder only.
    void photoRoot_data()
    {
        QTest::addColumn<bool>("byDate");
        QTest::addColumn<bool>("today");
        QTest::addColumn<QStringList>("names");
        // clang-format off
        QTest::newRow("today's folder")  << true << true << QStringList{"img0001-l.jpg+img0001-r.jpg"};
        QTest::newRow("no folder today") << true << false << QStringList{};
        QTest::newRow("by date off")     << false << true << QStringList{"top.jpg"};
        // clang-format on
    }
    void photoRoot()
    {
        QFETCH(bool, byDate);
        QFETCH(bool, today);
        QFETCH(QStringList, names);
        IConfigureService::instance()->set(&ISettings::createFolderByDate, byDate);
        const QString root = m_root->filePath("my-lphotos/");
        QDir().mkpath(root + "2001-01-01");
        writeFile(root + "2001-01-01/old.jpg", smallJpeg());
        writeFile(root + "top.jpg", smallJpeg());
        if (today) {
            const QString folder = root + QDate::currentDate().toString("yyyy-MM-dd");
            QDir().mkpath(folder);
            writeFile(folder + "/img0001-l.jpg", smallJpeg());
            writeFile(folder + "/img0001-r.jpg", smallJpeg());
        }
        IImageTansformThread pipeline(nullptr);
        Entries entries(&pipeline);
        pipeline.loadFolderList(root);
        QTRY_VERIFY_WITH_TIMEOUT(!pipeline.isRunning(), kHangMs);
        QCoreApplication::processEvents();
        QCOMPARE(entries.names(), names);
    }

    // Added files are never paired; handed-over captures are; unreadable files are listed
    // with an empty thumbnail.
    void addedAndHandedOver()
    {
        const QString folder = m_root->filePath("f");
        QDir().mkpath(folder);
        writeFile(folder + "/img0001-l.jpg", smallJpeg());
        writeFile(folder + "/img0001-r.jpg", smallJpeg());
        writeFile(folder + "/empty.jpg", QByteArray());
        writeFile(folder + "/cut.jpg", smallJpeg().left(300));
        IImageTansformThread pipeline(nullptr);
        Entries entries(&pipeline);
        pipeline.addDocumentImages(QStringList { folder + "/img0001-l.jpg",
                                                 folder + "/img0001-r.jpg", folder + "/empty.jpg",
                                                 folder + "/cut.jpg", folder + "/missing.jpg" });
        QTRY_COMPARE_WITH_TIMEOUT(entries.list.size(), 5, kHangMs);
        QCOMPARE(entries.names(),
                 QStringList(
                     { "img0001-l.jpg", "img0001-r.jpg", "empty.jpg", "cut.jpg", "missing.jpg" }));
        QVERIFY(entries.list[0].thumbnail && !entries.list[2].thumbnail
                && !entries.list[4].thumbnail);
        QTRY_VERIFY_WITH_TIMEOUT(!pipeline.isRunning(), kHangMs);

        entries.list.clear();
        const QImage thumb = solid(10, 10, Qt::red);
        pipeline.addDocumentImages(QStringList { "/a/x-l.jpg", "/a/x-r.jpg", "/a/y.jpg" },
                                   QList<QImage> { thumb, thumb, thumb });
        QTRY_COMPARE_WITH_TIMEOUT(entries.list.size(), 2, kHangMs);
        QCOMPARE(entries.names(), QStringList({ "x-l.jpg+x-r.jpg", "y.jpg" }));
    }

    // A zero-byte and a truncated JPEG in a listed folder: entries, no crash.
    void unreadableInFolder()
    {
        const QString folder = m_root->filePath("photo");
        QDir().mkpath(folder);
        writeFile(folder + "/img0001.jpg", QByteArray());
        writeFile(folder + "/img0002.jpg", smallJpeg().left(200));
        writeFile(folder + "/img0003.jpg", smallJpeg());
        IImageTansformThread pipeline(nullptr);
        Entries entries(&pipeline);
        pipeline.loadFolderList(appSettings().photoPath);
        QTRY_COMPARE_WITH_TIMEOUT(entries.list.size(), 3, kHangMs);
        QVERIFY(!entries.list[0].thumbnail && entries.list[2].thumbnail);
    }

    // A pipe and a folder named like pictures, in a listed folder and among added files: not
    // listed, never opened (opening the pipe would wait for a writer), and the walk ends.
    void notPictureFilesSkipped()
    {
        const QString folder = m_root->filePath("photo");
        QDir().mkpath(folder + "/dir.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "/x.jpg").constData(), 0600), 0);
        writeFile(folder + "/img0001.jpg", smallJpeg());
        IImageTansformThread pipeline(nullptr);
        Entries entries(&pipeline);
        pipeline.loadFolderList(appSettings().photoPath);
        QTRY_VERIFY_WITH_TIMEOUT(!pipeline.isRunning(), kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(entries.names(), QStringList { "img0001.jpg" }, kHangMs);

        entries.list.clear();
        pipeline.addDocumentImages(
            QStringList { folder + "/x.jpg", folder + "/dir.jpg", folder + "/img0001.jpg" });
        QTRY_VERIFY_WITH_TIMEOUT(!pipeline.isRunning(), kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(entries.names(), QStringList { "img0001.jpg" }, kHangMs);
        QVERIFY(entries.list[0].thumbnail);
    }

    // A capture pushed during the walk is saved and reported before the walk ends.
    void captureDuringWalk()
    {
        IConfigureService::instance()->set(&ISettings::photoPath, m_big->path() + '/');
        IImageTansformThread pipeline(nullptr);
        Entries entries(&pipeline);
        Recorder recorder(&pipeline);
        int entriesBeforeCapture = -1;
        connect(&pipeline, &IImageTansformThread::sgVisualizerImage, this,
                [&] { entriesBeforeCapture = entries.list.size(); });
        pipeline.loadFolderList(appSettings().photoPath);
        QTRY_VERIFY_WITH_TIMEOUT(entries.list.size() >= 5, kHangMs);
        IConfigureService::instance()->set(&ISettings::photoPath, m_root->filePath("captures/"));
        VisualizerData job;
        job.image = solid(64, 48, Qt::green);
        job.photoFormat = "png";
        pipeline.pushVisualizerData(job);
        QTRY_COMPARE_WITH_TIMEOUT(entries.list.size(), m_expected.size(), kHangMs);
        QVERIFY2(entriesBeforeCapture > 0 && entriesBeforeCapture < m_expected.size(),
                 qPrintable(QString::number(entriesBeforeCapture)));
        QCOMPARE(recorder.missingOnArrival, QStringList());
        QCOMPARE(folderEntries(appSettings().photoPath), QStringList { "img0001.png" });
    }

    // A capture taken while a listing read hangs (a picture or folder on a network share that
    // went away, stood in for by a preloaded read that blocks in the kernel for good) reaches
    // the disk and the page; at the end the read gets its short grace, is left and logged, and
    // the pipeline ends. The read is preloaded into a run of this test in a process of its own.
    void captureWhileAListingReadHangs_data()
    {
        QTest::addColumn<QString>("stuck");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("a picture's read") << "hung0002.jpg" << QStringList { "hung0001.jpg" };
        QTest::newRow("the folder's walk") << "share" << QStringList();
    }
    void captureWhileAListingReadHangs()
    {
        QFETCH(QString, stuck);
        QFETCH(QStringList, listed);
        if (qEnvironmentVariable("PALLARIX_STUCK_READ") != stuck) {
            QTemporaryDir marks;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/libstuckread.so");
            env.insert("PALLARIX_STUCK_READ", stuck);
            env.insert("PALLARIX_STUCK_MARK", marks.filePath("stuck"));
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(
                QCoreApplication::applicationFilePath(),
                { QStringLiteral("captureWhileAListingReadHangs:") + QTest::currentDataTag() });
            // Within the test function's own time limit: a child that hangs is killed.
            const bool ended = child.waitForFinished(2 * kHangMs);
            if (!ended) {
                child.kill();
                child.waitForFinished(kHangMs);
            }
            const QByteArray said = child.readAll();
            QVERIFY2(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     said.constData());
            // The read did hang, and it was the listing's.
            QVERIFY2(said.contains("stuck ") && said.contains("/" + stuck.toUtf8()),
                     said.constData());
            QVERIFY2(said.contains("the read is left running and the pipeline ends without it"),
                     said.constData());
            return;
        }
        const QString folder = m_root->filePath("share");
        QDir().mkpath(folder);
        // Renamed at the end, so that removing the test's folders never opens it.
        const auto rename = qScopeGuard([folder] { QDir().rename(folder, folder + "-done"); });
        writeFile(folder + "/hung0001.jpg", smallJpeg());
        writeFile(folder + "/hung0002.jpg", smallJpeg());
        writeFile(folder + "/hung0003.jpg", smallJpeg());
        auto *pipeline = new IImageTansformThread(nullptr);
        Entries entries(pipeline);
        Recorder recorder(pipeline);
        pipeline->loadFolderList(folder + '/');
        // The read that does not return has begun.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(qEnvironmentVariable("PALLARIX_STUCK_MARK")),
                                 kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(entries.names(), listed, kHangMs);
        IConfigureService::instance()->set(&ISettings::photoPath, m_root->filePath("captures/"));
        VisualizerData job;
        job.image = IOpencvApi::cvMat2Image(picturePage());
        job.photoFormat = "png";
        pipeline->pushVisualizerData(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 1, kHangMs);
        QCOMPARE(recorder.missingOnArrival, QStringList());
        QCOMPARE(recorder.errors, QList<IImageTansformThread::ErrorCode>());
        QCOMPARE(folderEntries(appSettings().photoPath), QStringList { "img0001.png" });
        QVERIFY(!cv::imread((appSettings().photoPath + "img0001.png").toStdString()).empty());
        QCOMPARE(entries.names(), listed);
        // The end leaves the read and the pipeline ends, well within the stall's bound.
        const bool ended = pipeline->finishWork(IImageTansformThread::kEndStallMs);
        if (!ended)
            pipeline->leaveRunning(); // never destroyed: its worker is inside the read
        QVERIFY(ended);
        QVERIFY(IImageTansformThread::workerLeftRunning());
        delete pipeline;
    }

    // Destroying the pipeline stops a walk at its next entry.
    void destroyStopsWalk()
    {
        auto *pipeline = new IImageTansformThread(nullptr);
        Entries entries(pipeline);
        pipeline->loadFolderList(m_big->path() + '/');
        QTRY_VERIFY_WITH_TIMEOUT(entries.list.size() >= 3, kHangMs);
        delete pipeline;
        QCoreApplication::processEvents();
        QVERIFY(entries.list.size() < m_expected.size());
    }

private:
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_root, m_big;
    QStringList m_expected;
};

QTEST_MAIN(TestPipelineListing)
#include "tst_pipeline_listing.moc"
