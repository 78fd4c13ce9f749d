// Writing pictures: the JPEG density, untouched PNGs, names never overwritten, atomic
// replacement, and failed writes (full disk, unwritable folder) reported with nothing left
// behind. Failures and requests run through the real thread.

#include "../testtime.h"
#include "app/iappstate.h"
#include "pipelinetest.h"
#include "service/iconfigureservice.h"

#include <QProcess>

#include <opencv2/imgcodecs.hpp>

#include <csignal>
#include <sys/resource.h>

using namespace pipelinetest;

namespace {

// Checks picture saving at three levels: writePicture called directly, the page-saving steps run
// on the test thread through a small subclass, and jobs pushed to a live pipeline whose signals a
// Recorder collects. The tests then compare the reported path, the signals and their order, and
// what is really in the photo folder. Settings, the file counter and the pending photo request are
// program-wide state, so a test sets them before it pushes a job. The file names, contents and
// picture sizes are chosen so that a mixed-up or leftover file shows in the comparison.
cv::Mat sceneMat(int width, int height, unsigned seed)
{
    // The clone gives the result pixels of its own, so it doesn't matter whether the conversion
    // shares those of the temporary image, which is gone after this statement.
    return IOpencvApi::cvImage2Mat(documentScene(width, height, true, seed)).clone();
}

// Reads the JFIF tags back with an independent tool. With -s the keys are plain tag names, and
// with -n the values stay numeric, so the unit reads "1" and not a word. If exiftool fails to
// start or hangs, the map comes back empty and the caller's comparison fails.
QMap<QString, QString> exifJfif(const QString &path)
{
    QProcess exiftool;
    exiftool.start("exiftool", { "-s", "-n", "-JFIF:all", path });
    exiftool.waitForFinished(kHangMs);
    QMap<QString, QString> tags;
    for (const QString &line : QString::fromUtf8(exiftool.readAllStandardOutput()).split('\n')) {
        // Splits at the first colon only, so a value may hold colons itself. Empty lines and lines
        // without a name before the colon are dropped.
        const int colon = line.indexOf(':');
        if (colon > 0)
            tags.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return tags;
}

// Calls the Scanner saving steps directly on the test thread.
class PagePipeline : public IImageTansformThread
{
public:
    using IImageTansformThread::IImageTansformThread;
    // Both pages are marked as expected before the first save, because the two SaveMat calls have
    // to end in one result signal that covers the pair. Marking them one by one would let the left
    // page look like the whole result.
    void saveSpread(const CaptureSettings &settings, const cv::Mat &left, const QString &leftPath,
                    const cv::Mat &right, const QString &rightPath)
    {
        current = settings;
        expectLeftPage = expectRightPage = true;
        SaveMat(left, leftPath, WatermarkData());
        SaveMat(right, rightPath, WatermarkData());
    }
    // The settings go into current first, since that is how the save3photo flag reaches the
    // trimming step.
    cv::Mat trapezoid(const CaptureSettings &settings, const cv::Mat &src,
                      const AutoEdgeData &border)
    {
        current = settings;
        return TrapezoidalTrim(src, border, 1.0, 1.0);
    }
};

} // namespace

// Qt Test runs init and cleanup around every data row, not just around every test function, so
// rows of one table don't see each other's files.
class TestPipelineSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        startPipelineTests(m_home);
        // Checked up front because a failure here stops the whole run with a clear message;
        // otherwise a missing tool would show up as puzzling empty density tags.
        QVERIFY2(!QStandardPaths::findExecutable("exiftool").isEmpty(),
                 "exiftool (libimage-exiftool-perl) is needed");
    }
    void init()
    {
        newPhotoRoot(m_root);
        // The folder must exist beforehand: some tests put files in it with plain QFile, which
        // creates no folders, and creating it during a capture would restart the numbering.
        QVERIFY(QDir().mkpath(appSettings().photoPath));
    }
    void cleanup() { verifyNoThreadWarnings(); }

    void jpegDensity_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("density");
        QTest::newRow("300 dpi") << 300 << "1"
                                 << "300";
        QTest::newRow("600 dpi") << 600 << "1"
                                 << "600";
        // JFIF unit 1 means dots per inch, while 0 means no unit, where the two densities give
        // only an aspect ratio. So 1000 dpi must leave 0 and 1 in the header and not a wrong or
        // cut-off value.
        QTest::newRow("out of range: encoder's own") << 1000 << "0"
                                                     << "1";
    }
    void jpegDensity()
    {
        QFETCH(int, dpi);
        QFETCH(QString, unit);
        QFETCH(QString, density);
        CaptureSettings settings = CaptureSettings::fromSettings();
        settings.dpi = dpi;
        // The extension is in capitals on purpose: the density has to be set whatever the case of
        // the suffix.
        const auto result = IImageTansformThread::writePicture(
            sceneMat(640, 480, 1), appSettings().photoPath + "scan.JPG", settings,
            IImageTansformThread::WriteMode::NoReplace);
        QVERIFY2(result.ok, qPrintable(result.reason));
        const QMap<QString, QString> tags = exifJfif(result.path);
        QCOMPARE(tags.value("ResolutionUnit"), unit);
        QCOMPARE(tags.value("XResolution"), density);
        QCOMPARE(tags.value("YResolution"), density);
        // Decoding the file again shows that setting the density left a readable JPEG; imread
        // returns an empty matrix when it can't decode.
        QVERIFY(!cv::imread(result.path.toStdString()).empty());
    }

    // PNG files are written as encoded, even in a folder whose name holds "jpg".
    void pngUnpatched()
    {
        const QString folder = appSettings().photoPath + "shots.jpg/";
        QVERIFY(QDir().mkpath(folder));
        const cv::Mat mat = sceneMat(320, 240, 2);
        const CaptureSettings settings = CaptureSettings::fromSettings();
        const auto result = IImageTansformThread::writePicture(
            mat, folder + "page.png", settings, IImageTansformThread::WriteMode::NoReplace);
        QVERIFY2(result.ok, qPrintable(result.reason));
        std::vector<uchar> encoded;
        // Encodes the same matrix with the same parameters, so any byte changed or added on the
        // way to disk makes the comparison fail.
        QVERIFY(cv::imencode(".png", mat, encoded, IImageTansformThread::matParams(settings)));
        QCOMPARE(fileBytes(result.path),
                 QByteArray(reinterpret_cast<const char *>(encoded.data()), int(encoded.size())));
    }

    // A taken name is never written over: the next free "(n)" is used. Only a replace
    // writes over its target, with the new picture complete.
    void existingNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("free name") << QStringList() << "a.jpg" << false << "a.jpg";
        QTest::newRow("taken") << QStringList{"a.jpg"} << "a.jpg" << false << "a(1).jpg";
        // The existing number is counted on: with (1) and (2) taken the result is a(3).jpg, not
        // a(1)(1).jpg, and the free a.jpg is not used either.
        QTest::newRow("taken numbered") << QStringList{"a(1).jpg", "a(2).jpg"} << "a(1).jpg" << false << "a(3).jpg";
        QTest::newRow("replace") << QStringList{"a.jpg"} << "a.jpg" << true << "a.jpg";
        // clang-format on
    }
    void existingNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, target);
        QFETCH(bool, replace);
        QFETCH(QString, expected);
        const QString folder = appSettings().photoPath;
        for (const QString &name : existing) {
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file holds its own name as text, so an overwritten or swapped file is noticed.
            // The text is no picture, so a later successful decode of the target proves that new
            // content is there.
            file.write("older " + name.toUtf8());
        }
        const cv::Mat mat = sceneMat(320, 240, 3);
        const auto result = IImageTansformThread::writePicture(
            mat, folder + target, CaptureSettings::fromSettings(),
            replace ? IImageTansformThread::WriteMode::Replace
                    : IImageTansformThread::WriteMode::NoReplace);
        QVERIFY2(result.ok, qPrintable(result.reason));
        QCOMPARE(result.path, folder + expected);
        QCOMPARE(cv::imread(result.path.toStdString()).size(), mat.size());
        for (const QString &name : existing)
            if (!(replace && name == target))
                QCOMPARE(fileBytes(folder + name), "older " + name.toUtf8());
        QStringList names = existing;
        // In the replace row the expected name is already in the list, and adding it twice would
        // make the comparison with the folder fail.
        if (!names.contains(expected))
            names << expected;
        names.sort();
        QCOMPARE(folderEntries(folder), names); // no temporary file left
    }

    // A capture that cannot be written: sgSaveError and sgError(NotSaved), no result signal,
    // no partial or temporary file, older pictures untouched, the number can be given back.
    void failedWrite_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full disk") << true;
        QTest::newRow("unwritable folder") << false;
    }
    void failedWrite()
    {
        QFETCH(bool, fullDisk);
        const QString older = appSettings().photoPath + "img0001.jpg";
        QVERIFY(IImageTansformThread::writePicture(sceneMat(320, 240, 4), older,
                                                   CaptureSettings::fromSettings(),
                                                   IImageTansformThread::WriteMode::NoReplace)
                    .ok);
        const QByteArray olderBytes = fileBytes(older);
        // Number 1 is taken by the older picture, so the capture under test should ask for 2.
        IImageTansformThread::setFileCounter(2);
        if (!fullDisk) {
            // A plain file stands where a parent folder would be needed, so the folder can't be
            // created. Unlike removed permissions, this also holds when the tests run as root.
            QFile blocker(m_root->filePath("file"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            IConfigureService::instance()->set(&ISettings::photoPath,
                                               blocker.fileName() + "/photo/");
        }
        // A folder that has to be created restarts the numbering.
        const int number = fullDisk ? 2 : 1;
        // Read after the settings change, so it follows the new folder, while older still names
        // the first one. The number is padded to four digits: 2 gives img0002.jpg.
        const QString expectedPath
            = appSettings().photoPath + QString("img%1.jpg").arg(number, 4, 10, QChar('0'));

        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        VisualizerData job;
        job.image = documentScene(1280, 960, true, 5); // far above the limit as a JPEG
        job.photoFormat = "jpg";
        {
            // The wait belongs inside this block, as the worker writes on its own thread and the
            // limit must still hold then. It ends before the checks below.
            FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.ok);
            pipeline.pushVisualizerData(job);
            // Waiting for the error is enough for the save error too, because that one is
            // signalled first.
            QTRY_COMPARE_WITH_TIMEOUT(recorder.errors.size(), 1, kHangMs);
        }
        QCOMPARE(recorder.saveErrors, QStringList { expectedPath });
        QVERIFY(!recorder.reasons.first().isEmpty());
        QCOMPARE(recorder.errors.first(), IImageTansformThread::NotSaved);
        QCOMPARE(recorder.paths("visualizer"), QStringList());
        if (fullDisk)
            QCOMPARE(folderEntries(m_root->filePath("photo")), QStringList { "img0001.jpg" });
        QCOMPARE(fileBytes(older), olderBytes);
        // The counter stands where it was before the failed capture, so the next picture leaves no
        // gap in the numbers.
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(),
                 number); // the pipeline gave it back
        // A second call must refuse; otherwise the counter would drop below a number already used.
        QVERIFY(!IImageTansformThread::giveBackFileNumber()); // once only
    }

    // A replace request serves one capture; an insert request deletes nothing.
    void requests_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        QTest::newRow("replace") << 1 << "img0009.jpg" << QStringList{"img0009.jpg", "img0001.jpg"};
        // The insert target already exists, so the first capture moves on to the next free "(1)"
        // name. The second finds no request left and takes the ordinary img0001.jpg.
        QTest::newRow("insert") << 2 << "img0009-i1.jpg" << QStringList{"img0009-i1(1).jpg", "img0001.jpg"};
        // clang-format on
    }
    void requests()
    {
        QFETCH(int, mode);
        QFETCH(QString, target);
        QFETCH(QStringList, expected);
        const QString targetPath = appSettings().photoPath + target;
        // The older picture is 200 pixels wide and the capture 320, so the width alone tells later
        // which of them the target holds.
        QVERIFY(IImageTansformThread::writePicture(sceneMat(200, 100, 6), targetPath,
                                                   CaptureSettings::fromSettings(),
                                                   IImageTansformThread::WriteMode::NoReplace)
                    .ok);
        const QByteArray olderBytes = fileBytes(targetPath);
        appState().takePhoto = { true, mode, false, targetPath };

        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        VisualizerData job;
        job.image = documentScene(320, 240, false, 7);
        job.photoFormat = "jpg";
        pipeline.pushVisualizerData(job);
        // The same job goes in twice: the first uses up the request, the second must be saved like
        // any other capture.
        pipeline.pushVisualizerData(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 2, kHangMs);
        QStringList paths;
        for (const QString &name : expected)
            paths << appSettings().photoPath + name;
        QCOMPARE(recorder.paths("visualizer"), paths);
        QCOMPARE(recorder.missingOnArrival, QStringList());
        QCOMPARE(cv::imread(targetPath.toStdString()).cols, mode == 1 ? 320 : 200);
        if (mode == 2)
            QCOMPARE(fileBytes(targetPath), olderBytes);
        // Only the second capture took a number, so the counter has moved from 1 to 2 and not to
        // 3.
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), 2);
    }

    // The two pages of a spread: one result signal with both, after both files are written;
    // a page that fails is reported and the other still reaches the page.
    void spread_data()
    {
        QTest::addColumn<bool>("leftWritable");
        QTest::addColumn<bool>("rightWritable");
        QTest::addColumn<bool>("replace"); // a rescan of the spread replaces both halves
        QTest::addColumn<QStringList>("events");
        // clang-format off
        QTest::newRow("both written") << true << true << false << QStringList{"scanner <L> <R>"};
        QTest::newRow("rescan replaces both") << true << true << true << QStringList{"scanner <L> <R>"};
        // The failure is reported before the result signal, whichever page it hits, and the result
        // then names just the page that was written.
        QTest::newRow("right fails") << true << false << false << QStringList{"saveError <R>", "error 3", "scanner <L>"};
        QTest::newRow("left fails") << false << true << false << QStringList{"saveError <L>", "error 3", "scanner <R>"};
        // clang-format on
    }
    void spread()
    {
        QFETCH(bool, leftWritable);
        QFETCH(bool, rightWritable);
        QFETCH(bool, replace);
        QFETCH(QStringList, events);
        QFile blocker(m_root->filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // A path below a plain file can't be opened for writing, which makes one page fail while
        // the other has a good folder.
        const QString bad = blocker.fileName() + "/";
        const QString left = (leftWritable ? appSettings().photoPath : bad) + "img0001-l.png";
        const QString right = (rightWritable ? appSettings().photoPath : bad) + "img0001-r.png";
        CaptureSettings settings = CaptureSettings::fromSettings();
        if (replace) {
            for (const QString &path : { left, right }) {
                QFile older(path);
                QVERIFY(older.open(QIODevice::WriteOnly));
                older.write("older");
            }
            settings.takePhoto = { true, 1, true, left };
            // The request names only the left half, and savePath must hand back that very path,
            // not a numbered one, although the file exists.
            QCOMPARE(IImageTansformThread::savePath(settings, "png", "-l", false), left);
        }
        PagePipeline pipeline(nullptr);
        Recorder recorder(&pipeline);
        // The pages differ in width, 200 against 210, so swapped pages would be caught below.
        pipeline.saveSpread(settings, sceneMat(200, 300, 8), left, sceneMat(210, 300, 9), right);
        QCOMPARE(recorder.events,
                 events.replaceInStrings("<L>", left).replaceInStrings("<R>", right));
        QCOMPARE(cv::imread(left.toStdString()).cols, leftWritable ? 200 : 0);
        QCOMPARE(cv::imread(right.toStdString()).cols, rightWritable ? 210 : 0);
        // Counts the files as well: a rescan must end with two, not four, and a failed page must
        // leave nothing in the photo folder.
        QCOMPARE(folderEntries(appSettings().photoPath).size(),
                 int(leftWritable) + int(rightWritable));
    }

    // Perspective correction of a page; the diagnostic copy of the source is replaced each
    // time, never numbered.
    void trapezoidalTrim()
    {
        PagePipeline pipeline(nullptr);
        CaptureSettings settings = CaptureSettings::fromSettings();
        settings.save3photo = true;
        const cv::Mat scene = sceneMat(800, 600, 10);
        AutoEdgeData border;
        border.angle = 0;
        // The corners come in the order bottom left, top left, bottom right, top right. The right
        // side leans from x 700 to 667, so there is a real distortion to correct.
        border.points = { { 133, 525 }, { 133, 75 }, { 700, 525 }, { 667, 60 } };
        // The second round is the one that matters for the diagnostic copy: a numbered name would
        // show up as a second entry in the folder.
        for (int i = 0; i < 2; ++i)
            QVERIFY(!pipeline.trapezoid(settings, scene, border).empty());
        QCOMPARE(folderEntries(appSettings().photoPath), QStringList { "CorrectQuad.bmp" });
        // With three corners there is no quadrilateral to correct, and the result has to be an
        // empty matrix.
        border.points.removeLast();
        QVERIFY(pipeline.trapezoid(settings, scene, border).empty());
    }

private:
    QTemporaryDir m_home;
    // Held by pointer so that init can put a new folder in its place for every row; a
    // QTemporaryDir deletes its folder when it is destroyed.
    QScopedPointer<QTemporaryDir> m_root;
};

QTEST_MAIN(TestPipelineSave)
#include "tst_pipeline_save.moc"
