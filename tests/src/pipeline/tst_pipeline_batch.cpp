// Batch picture jobs: cache folders, results per item beside their sources, the operations'
// edge cases as tables, rename, unreadable sources, and a large batch cancelled half-way.

#include "../testtime.h"
#include "capturescene.h"
#include "customui/document/idocumentitem.h"
#include "exportstest.h"
#include "hostilepictures.h"
#include "opencv/ipreviewops.h"
#include "tiffpagestest.h"

#include <QDeadlineTimer>
#include <QSemaphore>

#include <opencv2/imgproc.hpp>

using namespace pipelinetest;
using namespace exportstest;

namespace {

// Worked out afresh on each call, so it follows the temporary home that initTestCase sets up. A
// value stored before that point would name a folder outside it.
QString cacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/cache";
}

} // namespace

// The tests that run jobs share one pattern. They create a pipeline, attach a Progress recorder
// before queueing so that the first value is not missed, wait for the end, and then read
// batchResults, batchUnchanged and batchUnreadable, which are indexed or named by the items
// queued. Sources are made in dir, new for every function and data row, while the jobs write under
// the cache root that all tests share, so cleanup has to empty it for folder numbers to start
// again at 1.
class TestPipelineBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cacheFolders();
    void resultsBesideSources();
    void crop_data();
    void crop();
    void rotate_data();
    void rotate();
    void balance_data();
    void balance();
    void editsKeepAlphaAndDepth_data();
    void editsKeepAlphaAndDepth();
    void alphaLaidOnWhiteWhereTheFormatHasNone();
    void unifiedSize();
    void rename();
    void unreadableSourceIsSkippedAndReported();
    void everyReaderRefusesTheSameFiles_data();
    void everyReaderRefusesTheSameFiles();
    void largeBatchCancelledHalfWay();
    void destroyedWhileBusy();
    void multiPageTiffKeepsEveryPage_data();
    void multiPageTiffKeepsEveryPage();
    void tenThousandPages();
    void pageBeyondEditingLeavesTheFile();
    void damagedPageLeavesTheFile();

private:
    QTemporaryDir home;
    // Owns the source folder of the running test. Replacing the pointer deletes the previous
    // folder with its contents, so nothing made in one row is seen by the next.
    QScopedPointer<QTemporaryDir> work;
    // Path of work, without a trailing slash; names are appended as "/a.jpg".
    QString dir;
};

// The home is redirected first, because the settings service is created inside startPipelineTests
// and resetNaming then writes through it.
void TestPipelineBatch::initTestCase()
{
    startPipelineTests(home);
    resetNaming(home.path());
    // Fixes the factor that scales thumbnails. With 1.0 the side expected in resultsBesideSources
    // is int(1.0 * 150) = 150.
    IGSQUARERATE = 1.0;
}

// Qt Test calls this before every test function and every data row, so rows may reuse a file name
// such as c.png without meeting the last row's file.
void TestPipelineBatch::init()
{
    work.reset(new QTemporaryDir);
    dir = work->path();
}

// Runs after every function and row, failed ones included. Without it the 99 folders left by
// cacheFolders would leave later jobs with no folder to write to, and the check for an empty cache
// root in largeBatchCancelledHalfWay would see other tests' folders.
void TestPipelineBatch::cleanup()
{
    QDir(cacheRoot()).removeRecursively();
}

void TestPipelineBatch::cacheFolders()
{
    const QString day = QDate::currentDate().toString("yyyy-MM-dd");
    IImageTansformThread pipeline(nullptr);
    // An empty job runs nothing but still gets its folder.
    QCOMPARE(pipeline.addFilterImage(1, {}), cacheRoot() + "/" + day + "-batch1");
    // Lets the worker thread finish before the next job is queued. The folder of this job stays on
    // disk, which is why the next one is numbered 2.
    QVERIFY(pipeline.wait(kHangMs));
    QCOMPARE(pipeline.addRotaeImage(0, {}, 0), cacheRoot() + "/" + day + "-batch2");
    QVERIFY(pipeline.wait(kHangMs));
    QVERIFY(QFileInfo(pipeline.cacheDir).isDir());
    // The stop removes only the current job's folder.
    pipeline.stopBatchDocument();
    // A stop also clears the stored path, so an empty cacheDir means that no job folder is
    // current.
    QVERIFY(pipeline.cacheDir.isEmpty());
    QVERIFY(!QFileInfo::exists(cacheRoot() + "/" + day + "-batch2"));
    QVERIFY(QFileInfo::exists(cacheRoot() + "/" + day + "-batch1"));
    // All 99 taken: no folder, and the job fails instead of mixing results.
    for (int i = 1; i < 100; ++i)
        QDir().mkpath(cacheRoot() + "/" + day + QString("-batch%1").arg(i));
    // The loop covers numbers 1 to 99; mkpath also succeeds for batch1, which still exists. With
    // no number free the call returns an empty path instead of reusing a folder.
    QCOMPARE(IImageTansformThread::createCacheDir(), QString());
    const QString picture = writeBlocks(dir + "/a.jpg", 40, 30);
    Progress progress(&pipeline);
    QCOMPARE(pipeline.addFilterImage(2, { { picture, QString() } }), QString());
    WAIT_JOB(progress, pipeline);
    // The job still starts with 1 and then ends with 0, the value for a job that failed or was
    // stopped, and it reports one error.
    QCOMPARE(progress.values, QList<int>({ 1, 0 }));
    QCOMPARE(progress.errors.size(), 1);
}

// Two items named alike in two folders, a pair, an item with an empty second path: the
// results are named per item and published with their sources, in item order; grey results
// have one channel.
void TestPipelineBatch::resultsBesideSources()
{
    QDir().mkpath(dir + "/one");
    QDir().mkpath(dir + "/two");
    const QString a = writeBlocks(dir + "/one/page.jpg", 80, 60, 1);
    const QString b = writeBlocks(dir + "/two/page.jpg", 60, 80, 2);
    const QString left = writeBlocks(dir + "/book-l.jpg", 50, 70, 3);
    const QString right = writeBlocks(dir + "/book-r.jpg", 50, 70, 4);
    const QByteArray before = fileBytes(a);
    IImageTansformThread pipeline(nullptr);
    // With three workers the items may finish out of order, so the comparisons by index below show
    // that results are stored by item and not by time of completion.
    pipeline.setBatchThreadCount(3);
    Progress progress(&pipeline);
    const QString cache = pipeline.addFilterImage(
        2, { { a, QString() }, { b }, { left, right }, { QString(), QString() } });
    WAIT_JOB(progress, pipeline);
    // The item with two empty paths counts as one of four, so progress moves in steps of 100 / 4 =
    // 25 after the opening 1.
    QCOMPARE(progress.values, QList<int>({ 1, 25, 50, 75, 100 }));
    QCOMPARE(pipeline.cacheDir, cache);
    // Empty paths are dropped from the stored sources, but the item keeps its place: the last
    // entry is an empty list, not a missing one.
    QCOMPARE(pipeline.batchSources, QList<QStringList>({ { a }, { b }, { left, right }, {} }));
    QCOMPARE(pipeline.batchThumbnails.size(), 4);
    const int side = int(IGSQUARERATE * 150);
    QCOMPARE(pipeline.batchThumbnails[0][0].width(), side);
    // The two halves of a pair share the square of one thumbnail, so each may be at most 150 / 2 =
    // 75 wide.
    QVERIFY(pipeline.batchThumbnails[2][0].width() <= side / 2);
    QVERIFY(pipeline.batchThumbnails[2][0].isGrayscale());
    QStringList outputs;
    for (const QStringList &item : qAsConst(pipeline.batchResults))
        outputs << item;
    // One result each for the first two items, two for the pair and none for the empty item: 1 + 1
    // + 2 + 0 = 4.
    QCOMPARE(outputs.size(), 4);
    // All results lie in one folder although two sources are both called page.jpg. If their names
    // clashed, the set would hold three names instead of four.
    QCOMPARE(QSet<QString>(outputs.begin(), outputs.end()).size(), 4);
    for (const QString &output : outputs) {
        QCOMPARE(QFileInfo(output).path(), cache);
        QCOMPARE(readBack(output).channels(), 1);
    }
    // The second source is 60 x 80 and the first 80 x 60, so results in the wrong order would show
    // up as swapped sides.
    QCOMPARE(readBack(outputs[1]).size(), cv::Size(60, 80));
    QCOMPARE(fileBytes(a), before);
    QVERIFY(leftovers(cache).isEmpty());
}

// The QRect is only a carrier for four margins, not a rectangle to keep: x and width come off the
// picture's width, y and height off its height. An invalid size marks a row in which the picture
// must be left alone and no result written.
void TestPipelineBatch::crop_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QRect>("margins");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("whiteAt"); // (-1, -1): no white probe
    // clang-format off
    QTest::newRow("cut off, no margins")   << 1 << QRect(0, 0, 0, 0)    << QSize()         << QPoint(-1, -1);
    // From the 200 x 100 source: 200 - 10 - 20 = 170 wide and 100 - 5 - 15 = 80 high.
    QTest::newRow("cut off, margins")      << 1 << QRect(10, 5, 20, 15) << QSize(170, 80)  << QPoint(-1, -1);
    // The margins add up to the full width, 100 + 100 = 200, leaving no column. The result is then
    // a 100 x 100 picture, probed for white at its centre, not an empty file.
    QTest::newRow("cut off, nothing left") << 1 << QRect(100, 0, 100, 0) << QSize(100, 100) << QPoint(50, 50);
    // Blanking keeps the 200 x 100 size and paints the margins white; x = 5 lies inside the left
    // one.
    QTest::newRow("leave blank, margins")  << 0 << QRect(10, 5, 20, 15) << QSize(200, 100) << QPoint(5, 50);
    QTest::newRow("leave blank, none")     << 0 << QRect(0, 0, 0, 0)    << QSize()         << QPoint(-1, -1);
    // An unknown type still writes a result, equal in size to the source, so the source is not
    // listed as unchanged.
    QTest::newRow("other type unchanged")  << 5 << QRect(10, 5, 20, 15) << QSize(200, 100) << QPoint(-1, -1);
    // clang-format on
}

void TestPipelineBatch::crop()
{
    QFETCH(int, type);
    QFETCH(QRect, margins);
    QFETCH(QSize, size);
    QFETCH(QPoint, whiteAt);
    cv::imwrite((dir + "/c.png").toStdString(), colourBlocks(200, 100));
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.addCaptureImage(type, { { margins } }, { { dir + "/c.png" } });
    WAIT_JOB(progress, pipeline);
    // An empty size: the picture stays as it is, nothing is written.
    QCOMPARE(pipeline.batchUnchanged,
             size.isValid() ? QStringList() : QStringList { dir + "/c.png" });
    if (!size.isValid()) {
        QCOMPARE(pipeline.batchResults.value(0), QStringList());
        return;
    }
    // value() gives an empty entry where the job stored nothing, so a missing result fails a
    // comparison below instead of indexing past the end of a list.
    const cv::Mat out = readBack(pipeline.batchResults.value(0).value(0));
    QCOMPARE(out.cols, size.width());
    QCOMPARE(out.rows, size.height());
    if (whiteAt.x() >= 0)
        QCOMPARE(out.at<cv::Vec3b>(whiteAt.y(), whiteAt.x()), cv::Vec3b(255, 255, 255));
    else
        QVERIFY(out.at<cv::Vec3b>(size.height() / 4, size.width() / 4)[2] > 200); // red block
}

namespace {

// Queues the batch tool named by tool on items.
void queueTool(IImageTansformThread &pipeline, const QString &tool, const QList<QStringList> &items)
{
    // A name that matches none of the four tests falls through to the unified-size job, so a new
    // tool needs its own branch here. The crop branch builds one margin list per item because the
    // job takes margins by item.
    if (tool == "colour mode")
        pipeline.addFilterImage(1, items);
    else if (tool == "crop")
        pipeline.addCaptureImage(
            1, QVector<QList<QRect>>(items.size(), { QRect(10, 20, 30, 40) }).toList(), items);
    else if (tool == "rotation")
        pipeline.addRotaeImage(1, items, 0);
    else if (tool == "colour balance")
        pipeline.addParameterImage({ 3, 0, 0, 0, 0 }, items);
    else
        pipeline.addFormatImage({ "100", "50", "72", "#ffffff", "1", "1", "0" }, items);
}

} // namespace

// The source is 120 x 80 with its red block at the top left. Each probe lies about 10 pixels
// inside the corner where that block must land, so a turn in the wrong direction or a flip about
// the wrong axis finds another colour. An invalid size again means that nothing may be written.
void TestPipelineBatch::rotate_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("redAt"); // where the red top-left block lands
    // clang-format off
    QTest::newRow("no change")      << 0 << 0  << QSize()        << QPoint(10, 10);
    // A clockwise turn takes (x, y) to (79 - y, x), so (10, 10) lands at (69, 10), next to the
    // probe.
    QTest::newRow("90 cw")          << 1 << 0  << QSize(80, 120) << QPoint(70, 10);
    // Counter-clockwise takes (x, y) to (y, 119 - x), so (10, 10) lands at (10, 109).
    QTest::newRow("90 ccw")         << 2 << 0  << QSize(80, 120) << QPoint(10, 110);
    QTest::newRow("180")            << 3 << 0  << QSize(120, 80) << QPoint(110, 70);
    QTest::newRow("flip vertical")  << 4 << 0  << QSize(120, 80) << QPoint(10, 70);
    QTest::newRow("flip horizontal")<< 5 << 0  << QSize(120, 80) << QPoint(110, 10);
    // Type 9 ignores the angle of 30 and still writes a result with size and red block in place.
    // Only type 0 uses the angle, as the 15 degree row of editsKeepAlphaAndDepth shows.
    QTest::newRow("other")          << 9 << 30 << QSize(120, 80) << QPoint(10, 10);
    // clang-format on
}

void TestPipelineBatch::rotate()
{
    QFETCH(int, type);
    QFETCH(int, angle);
    QFETCH(QSize, size);
    QFETCH(QPoint, redAt);
    cv::imwrite((dir + "/r.png").toStdString(), colourBlocks(120, 80));
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.addRotaeImage(type, { { dir + "/r.png" } }, angle);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(pipeline.batchUnchanged,
             size.isValid() ? QStringList() : QStringList { dir + "/r.png" });
    if (!size.isValid()) {
        QCOMPARE(pipeline.batchResults.value(0), QStringList());
        return;
    }
    const cv::Mat out = readBack(pipeline.batchResults.value(0).value(0));
    QCOMPARE(out.cols, size.width());
    QCOMPARE(out.rows, size.height());
    // OpenCV addresses a pixel by row and then column, hence y before x, and stores it as blue,
    // green, red, so index 2 is the red sample.
    const cv::Vec3b red = out.at<cv::Vec3b>(redAt.y(), redAt.x());
    QVERIFY2(red[2] > 200 && red[1] < 40 && red[0] < 40,
             qPrintable(QString("%1 %2 %3").arg(red[0]).arg(red[1]).arg(red[2])));
}

// One step of exposure, the first of the five values, adds 10 to every channel: 3 gives +30 and -2
// gives -20. Five zeros mean no edit at all, so that row expects no result file.
void TestPipelineBatch::balance_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("shift");
    QTest::newRow("all zero") << QList<int> { 0, 0, 0, 0, 0 } << 0;
    QTest::newRow("exposure 3") << QList<int> { 3, 0, 0, 0, 0 } << 30;
    QTest::newRow("exposure -2") << QList<int> { -2, 0, 0, 0, 0 } << -20;
}

void TestPipelineBatch::balance()
{
    QFETCH(QList<int>, values);
    QFETCH(int, shift);
    // The three levels differ, so swapped channels would show, and they stay away from the ends of
    // the range: the highest becomes 140 + 30 = 170 and the lowest 100 - 20 = 80. PNG is lossless,
    // which allows the exact comparison at the end.
    cv::Mat source(40, 60, CV_8UC3, cv::Scalar(100, 120, 140));
    cv::imwrite((dir + "/b.png").toStdString(), source);
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.addParameterImage(values, { { dir + "/b.png" } });
    WAIT_JOB(progress, pipeline);
    const bool unchanged = values == QList<int> { 0, 0, 0, 0, 0 };
    QCOMPARE(pipeline.batchUnchanged, unchanged ? QStringList { dir + "/b.png" } : QStringList());
    if (unchanged) {
        QCOMPARE(pipeline.batchResults.value(0), QStringList());
        return;
    }
    const cv::Mat out = readBack(pipeline.batchResults.value(0).value(0));
    QCOMPARE(out.at<cv::Vec3b>(20, 30), cv::Vec3b(100 + shift, 120 + shift, 140 + shift));
}

namespace {

// 80 x 60: the left half transparent black, the right half opaque red; 16 bits or 8, with
// alpha or without (then the left half is black).
cv::Mat halfTransparent(int depth, bool alpha)
{
    // Full intensity depends on the depth: 255 written into 16-bit samples would be nearly black
    // and nearly transparent.
    const double top = depth == CV_16U ? 65535 : 255;
    cv::Mat picture(60, 80, CV_MAKETYPE(depth, alpha ? 4 : 3), cv::Scalar(0, 0, 0, 0));
    // Samples are in blue, green, red, alpha order. A three-channel picture ignores the fourth
    // value, so the same call serves both forms.
    picture(cv::Rect(40, 0, 40, 60)).setTo(cv::Scalar(0, 0, top, top));
    return picture;
}

} // namespace

// The colour border is at x = 40 in the 80 x 60 source. Cutting margins of 10 and 5 on each side
// gives 60 x 50 with the border at x = 30, so x = 5 is clear and x = 50 is red; a half turn swaps
// the halves, so 70 is clear and 10 is red. The grey row has no red probe because its colour is
// gone.
void TestPipelineBatch::editsKeepAlphaAndDepth_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("clearAt"); // alpha 0 there; (-1, -1): none
    QTest::addColumn<QPoint>("redAt"); // opaque red there
    // clang-format off
    QTest::newRow("crop cut, RGBA")          << "crop cut"   << int(CV_8U)  << true  << QSize(60, 50) << QPoint(5, 20)   << QPoint(50, 20);
    QTest::newRow("crop white, 16-bit RGB")  << "crop white" << int(CV_16U) << false << QSize(80, 60) << QPoint(-1, -1) << QPoint(60, 30);
    QTest::newRow("crop cut, 16-bit RGBA")   << "crop cut"   << int(CV_16U) << true  << QSize(60, 50) << QPoint(5, 20)   << QPoint(50, 20);
    QTest::newRow("rotation 180, RGBA")      << "rotate 180" << int(CV_8U)  << true  << QSize(80, 60) << QPoint(70, 30)  << QPoint(10, 30);
    QTest::newRow("rotation 180, 16-bit")    << "rotate 180" << int(CV_16U) << true  << QSize(80, 60) << QPoint(70, 30)  << QPoint(10, 30);
    // The canvas grows to hold the tilted picture: 80 cos 15 + 60 sin 15 = 92.8 and 60 cos 15 + 80
    // sin 15 = 78.7, both cut to whole pixels. The corner (0, 0) lies outside the tilted picture
    // and must be transparent.
    QTest::newRow("rotation 15, RGBA")       << "rotate 15"  << int(CV_8U)  << true  << QSize(92, 78) << QPoint(0, 0)    << QPoint(60, 40);
    QTest::newRow("colour mode grey, RGBA")  << "grey"       << int(CV_8U)  << true  << QSize(80, 60) << QPoint(5, 20)   << QPoint(-1, -1);
    QTest::newRow("colour balance, RGBA")    << "balance"    << int(CV_8U)  << true  << QSize(80, 60) << QPoint(5, 20)   << QPoint(60, 20);
    // clang-format on
}

// A PNG with a transparent half through each edit: alpha stays where it was, crop and rotation
// keep 16 bits, and nothing transparent turns into opaque black.
void TestPipelineBatch::editsKeepAlphaAndDepth()
{
    QFETCH(QString, tool);
    QFETCH(int, depth);
    QFETCH(bool, alpha);
    QFETCH(QSize, size);
    QFETCH(QPoint, clearAt);
    QFETCH(QPoint, redAt);
    const QString source = dir + "/half.png";
    QVERIFY(cv::imwrite(source.toStdString(), halfTransparent(depth, alpha)));
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    const QList<QStringList> items { { source } };
    if (tool == "crop cut" || tool == "crop white")
        pipeline.addCaptureImage(tool == "crop cut" ? 1 : 0, { { QRect(10, 5, 10, 5) } }, items);
    else if (tool == "rotate 180")
        pipeline.addRotaeImage(3, items, 0);
    else if (tool == "rotate 15")
        pipeline.addRotaeImage(0, items, 15);
    else if (tool == "grey")
        pipeline.addFilterImage(2, items);
    else
        pipeline.addParameterImage({ 3, 0, 0, 0, 0 }, items);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    // Read unchanged, since OpenCV's default mode would drop the alpha channel and reduce 16 bits
    // to 8, hiding what this test is about.
    const cv::Mat out
        = cv::imread(pipeline.batchResults.value(0).value(0).toStdString(), cv::IMREAD_UNCHANGED);
    QCOMPARE(out.cols, size.width());
    QCOMPARE(out.rows, size.height());
    QCOMPARE(out.channels(), alpha ? 4 : 3);
    // The colour edits work on 8 bits (asked first in the page); crop and rotation keep 16.
    const bool colourEdit = tool == "grey" || tool == "balance";
    QCOMPARE(out.depth(), colourEdit ? int(CV_8U) : depth);
    const double top = out.depth() == CV_16U ? 65535 : 255;
    cv::Mat values;
    // Converting to double lets one set of checks serve both 8-bit and 16-bit results without
    // changing the values.
    out.convertTo(values, CV_64F);
    // Valid only for four-channel results, because at() does not convert the pixel type. The row
    // without alpha therefore has no clear point, and the red check goes through cv::mean, which
    // takes three channels or four.
    auto at = [&values](const QPoint &p) { return values.at<cv::Vec4d>(p.y(), p.x()); };
    if (clearAt.x() >= 0)
        QCOMPARE(at(clearAt)[3], 0.0);
    if (redAt.x() >= 0) {
        const cv::Scalar red = cv::mean(values(cv::Rect(redAt.x(), redAt.y(), 1, 1)));
        // The margins leave room for the colour balance row: exposure 3 lifts green from 0 to 30,
        // still under 255 * 0.2 = 51, while red stays at its maximum.
        QVERIFY2(red[2] > top * 0.9 && red[1] < top * 0.2, qPrintable(QString::number(red[2])));
        if (alpha)
            QCOMPARE(red[3], top);
    }
    if (tool == "crop white") {
        // The blanked margins are 10 wide and 5 high, so this 5 x 5 corner lies wholly inside
        // them.
        const cv::Scalar corner = cv::mean(values(cv::Rect(0, 0, 5, 5)));
        QVERIFY(corner[0] == top && corner[1] == top && corner[2] == top);
    }
}

// A format without alpha gets the transparent area on white, not black; one without 16 bits
// gets 8.
void TestPipelineBatch::alphaLaidOnWhiteWhereTheFormatHasNone()
{
    const CaptureSettings settings = CaptureSettings::fromSettings();
    // The depth constant becomes part of the file name, which keeps the two outputs apart. This
    // matters because the NoReplace mode must not overwrite the first.
    for (const int depth : { CV_8U, CV_16U }) {
        const IImageTansformThread::WriteResult written = IImageTansformThread::writePicture(
            halfTransparent(depth, true), dir + QString("/flat%1.jpg").arg(depth), settings,
            IImageTansformThread::WriteMode::NoReplace);
        QVERIFY2(written.ok, qPrintable(written.reason));
        const cv::Mat back = cv::imread(written.path.toStdString(), cv::IMREAD_UNCHANGED);
        QCOMPARE(back.type(), CV_8UC3);
        // Blue is the telling channel: it is 0 in black and in red and high only in white. The
        // area ends at x = 24, well short of the border at x = 40, where JPEG blurs the edge.
        QVERIFY(cv::mean(back(cv::Rect(5, 5, 20, 50)))[0] > 245); // white, not black
        QVERIFY(back.at<cv::Vec3b>(30, 60)[2] > 240);
    }
}

// A4 portrait, 300 dpi, no change, centred: a 1000 x 800 picture at (740, 1353).
void TestPipelineBatch::unifiedSize()
{
    cv::imwrite((dir + "/u.png").toStdString(), colourBlocks(1000, 800));
    // The first three entries are width and height in millimetres and the resolution: 210 / 25.4 *
    // 300 = 2480.3 and 297 / 25.4 * 300 = 3507.9, rounded to 2480 x 3508.
    const QStringList format = { "210", "297", "300", "#ffffff", "1", "1", "0" };
    const QImage page = IImageTansformThread::formatImage(dir + "/u.png", format);
    QCOMPARE(page.size(), QSize(2480, 3508));
    // The resolution has to travel with the image as dots per metre: 300 / 0.0254 = 11811.
    QCOMPARE(page.dotsPerMeterX(), 11811);
    // The centred picture starts at column (2480 - 1000) / 2 = 740, so 739 is the last white
    // column on its left.
    QCOMPARE(page.pixelColor(739, 1400), QColor(Qt::white));
    QVERIFY(page.pixelColor(745, 1358).red() > 240);
    QCOMPARE(page.pixelColor(745, 1352), QColor(Qt::white));
    QVERIFY(page.pixelColor(1735, 2148).red() < 10); // black block's bottom right
    // 740 + 1000 = 1740 and 1353 + 800 = 2153 give the first pixel past the bottom right corner,
    // so the picture was not enlarged.
    QCOMPARE(page.pixelColor(1740, 2153), QColor(Qt::white));

    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    pipeline.addFormatImage(format, { { dir + "/u.png" } });
    WAIT_JOB(progress, pipeline);
    QCOMPARE(QImage(pipeline.batchResults.value(0).value(0)).size(), QSize(2480, 3508));
}

void TestPipelineBatch::rename()
{
    const QString a = writeBlocks(dir + "/a.jpg", 20, 20);
    cv::imwrite((dir + "/b.png").toStdString(), colourBlocks(20, 20));
    const QString c = writeBlocks(dir + "/c.jpg", 20, 20);
    QDir().mkpath(dir + "/out");
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    // The entries are prefix, number of digits, first number, step and target folder. From 1 in
    // steps of 2 with three digits come 001, 003 and 005.
    pipeline.addRenameImage({ "P", "3", "1", "2", dir + "/out" },
                            { { a, QString() }, { dir + "/b.png" }, { c } });
    WAIT_JOB(progress, pipeline);
    // Percentages are cut, not rounded: 1 * 100 / 3 = 33 and 2 * 100 / 3 = 66.
    QCOMPARE(progress.values, QList<int>({ 1, 33, 66, 100 }));
    QCOMPARE(folderEntries(dir + "/out"), QStringList({ "P001.jpg", "P003.png", "P005.jpg" }));
    // Files are copied byte for byte and keep their own extension; re-encoding would change these
    // bytes.
    QCOMPARE(fileBytes(dir + "/out/P003.png"), fileBytes(dir + "/b.png"));
    // A rename writes straight into the chosen folder, so it has no cache folder to publish from
    // or to remove.
    QVERIFY(pipeline.cacheDir.isEmpty());

    // A pair: right first as "-r", left as "-l"; a taken name is never overwritten and the
    // copy takes the next free "(n)".
    QDir().mkpath(dir + "/pair");
    QFile taken(dir + "/pair/P001-r.jpg");
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("taken");
    taken.close();
    // A second recorder, so that its values and errors hold the second job alone.
    Progress second(&pipeline);
    pipeline.addRenameImage({ "P", "3", "1", "2", dir + "/pair" }, { { a, c } });
    WAIT_JOB(second, pipeline);
    QCOMPARE(folderEntries(dir + "/pair"),
             QStringList({ "P001-l.jpg", "P001-r(1).jpg", "P001-r.jpg" }));
    QCOMPARE(fileBytes(dir + "/pair/P001-r.jpg"), QByteArray("taken"));
    // The second path of the item is the right page: c becomes "-r" and a becomes "-l". Only the
    // name already taken moves on to "(1)"; its partner keeps the plain name.
    QCOMPARE(fileBytes(dir + "/pair/P001-r(1).jpg"), fileBytes(c));
    QCOMPARE(fileBytes(dir + "/pair/P001-l.jpg"), fileBytes(a));
    QCOMPARE(second.values, QList<int>({ 1, 100 }));
    QCOMPARE(second.errors.size(), 0);
}

void TestPipelineBatch::unreadableSourceIsSkippedAndReported()
{
    const QString good = writeBlocks(dir + "/good.jpg", 30, 20);
    QFile bad(dir + "/bad.jpg");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    for (int kind = 0; kind < 3; ++kind) {
        IImageTansformThread pipeline(nullptr);
        Progress progress(&pipeline);
        // The bad file comes first on purpose: the good one must still be processed, and its
        // result must stay at index 1 instead of moving up to 0.
        const QList<QStringList> items = { { dir + "/bad.jpg" }, { good } };
        if (kind == 0)
            pipeline.addFilterImage(1, items);
        else if (kind == 1)
            pipeline.addCaptureImage(1, { { QRect(1, 0, 0, 0) }, { QRect(1, 0, 0, 0) } }, items);
        else
            pipeline.addFormatImage({ "100", "100", "72", "#ffffff", "0", "0", "0" }, items);
        WAIT_JOB(progress, pipeline);
        QCOMPARE(progress.values.last(), 100);
        QCOMPARE(pipeline.batchUnreadable, QStringList { dir + "/bad.jpg" });
        // Named by the job's own end message, not as a failed save.
        QCOMPARE(progress.errors.size(), 0);
        QCOMPARE(pipeline.batchResults.value(0), QStringList());
        QCOMPARE(pipeline.batchResults.value(1).size(), 1);
        // The result name begins with the item's number counted from 1, then the position of the
        // file within the item counted from 0. The skipped item keeps number 0001 for itself and
        // leaves no partial file.
        QCOMPARE(folderEntries(pipeline.cacheDir), QStringList({ ".sources", "0002_0_good.jpg" }));
        // Removes this kind's cache folder before the next pipeline in the loop starts.
        pipeline.stopBatchDocument();
    }
}

void TestPipelineBatch::everyReaderRefusesTheSameFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::newRow("complete JPEG") << "complete" << true;
    QTest::newRow("truncated JPEG") << "truncated" << false;
    QTest::newRow("JPEG header 23000x23000") << "jpeg header" << false;
    QTest::newRow("PNG header 20000x20000") << "png header" << false;
    QTest::newRow("JPEG header 16000x16000 over 1280x960") << "lying jpeg" << false;
    QTest::newRow("JPEG without its quantisation table") << "no quantisation table" << false;
    QTest::newRow("JPEG selecting an undefined table") << "undefined table" << false;
    QTest::newRow("2 GB of zeros named .jpg") << "sparse 2 GB" << false;
}

// One rule for the canvas, the previews, the listing and the batch jobs.
void TestPipelineBatch::everyReaderRefusesTheSameFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    const QString file = hostile::file(kind, dir);
    // The sparse file is far above the 64 MiB limit and the others are below it. Reading it whole
    // would take about 2 GB of memory, so only its length is checked at the end.
    const bool sparse = QFileInfo(file).size() > (64 << 20); // compared by size only
    const QByteArray before = sparse ? QByteArray() : fileBytes(file);
    // From here each reader is asked in turn, and all must give the answer of the row. If one
    // accepted a file that another refuses, a picture could show in one place and fail in the
    // next.
    QCOMPARE(!IImageTansformThread::readPicture(file).isNull(), readable);
    QCOMPARE(!IImageTansformThread::readColourPicture(file).empty(), readable);
    QCOMPARE(!IPreviewOps::readColour(file).empty(), readable);
    QCOMPARE(!loadDocumentImage(file, QSize(200, 200)).isNull(), readable);

    IImageTansformThread pipeline(nullptr);
    QList<QImage> thumbnails;
    connect(&pipeline, &IImageTansformThread::sgDocumentImage, this,
            [&thumbnails](const QImage &thumbnail) { thumbnails << thumbnail; });
    pipeline.addDocumentImages(QStringList { file });
    // The signal crosses from the worker thread, so the event loop has to run for it to arrive;
    // this macro runs it while waiting. One thumbnail comes for an unreadable file too, and it is
    // then a null image.
    QTRY_COMPARE_WITH_TIMEOUT(thumbnails.size(), 1, kHangMs);
    QCOMPARE(!thumbnails.first().isNull(), readable);
    QVERIFY(pipeline.wait(kHangMs));

    Progress progress(&pipeline);
    pipeline.addFilterImage(1, { { file } });
    WAIT_JOB(progress, pipeline);
    // An unreadable file does not fail the job: it still ends at 100 and the file is named in
    // batchUnreadable.
    QCOMPARE(progress.values.last(), 100);
    QCOMPARE(pipeline.batchUnreadable.contains(file), !readable);
    QCOMPARE(pipeline.batchResults.value(0).size(), readable ? 1 : 0);
    if (sparse)
        QCOMPARE(QFileInfo(file).size(), 2000LL * 1024 * 1024);
    else
        QCOMPARE(fileBytes(file), before);
    pipeline.stopBatchDocument();
    if (sparse)
        QFile::remove(file);
}

// 200 pictures on four workers, stopped after item 100: 0 comes, the job's cache folder is
// gone, the sources are unchanged and no temporary file is left anywhere.
void TestPipelineBatch::largeBatchCancelledHalfWay()
{
    QList<QStringList> items;
    QList<QByteArray> before;
    for (int i = 0; i < 200; ++i) {
        const QString path = dir + QString("/p%1.png").arg(i, 3, 10, QChar('0'));
        cv::imwrite(path.toStdString(), colourBlocks(64, 48, unsigned(i)));
        items << QStringList { path };
        before << fileBytes(path);
    }
    IImageTansformThread pipeline(nullptr);
    pipeline.setBatchThreadCount(4);
    Progress progress(&pipeline);
    // With 200 items, item 99 reports 49 and item 100 is the first to reach 100 * 100 / 200 = 50.
    stopAt(&pipeline, 50);
    const QString cache = pipeline.addRotaeImage(1, items, 0);
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 0);
    QVERIFY(!progress.values.contains(100));
    // The opening 1, one report for each of the 100 items finished, and the closing 0. Reports
    // from workers still busy at the stop would raise this count.
    QCOMPARE(progress.values.size(), 1 + 100 + 1);
    // The closing 0 is left out of the range, since it would break the rising order.
    QVERIFY(std::is_sorted(progress.values.begin(), progress.values.end() - 1));
    QCOMPARE(progress.values.count(0), 1); // the first of 200 items reports 1, not 0
    QVERIFY(!QFileInfo::exists(cache));
    QVERIFY(pipeline.cacheDir.isEmpty());
    QVERIFY(pipeline.batchThumbnails.isEmpty());
    for (int i = 0; i < 200; ++i)
        QVERIFY(fileBytes(items[i][0]) == before[i]);
    QVERIFY(leftovers(dir).isEmpty());
    // The whole cache root can be checked here, because cleanup emptied it after the preceding
    // test.
    QVERIFY(folderEntries(cacheRoot()).isEmpty());
}

// The window closes while a batch runs and an export waits: the destructor stops the batch
// at its next item and drops the export, so it returns in a bounded time; the sources stay.
void TestPipelineBatch::destroyedWhileBusy()
{
    QList<QStringList> items;
    QList<QByteArray> before;
    for (int i = 0; i < 200; ++i) {
        const QString path = dir + QString("/p%1.png").arg(i, 3, 10, QChar('0'));
        cv::imwrite(path.toStdString(), colourBlocks(64, 48, unsigned(i)));
        items << QStringList { path };
        before << fileBytes(path);
    }
    // Held by pointer so that the test chooses the moment of destruction and can look at the disk
    // afterwards.
    auto *pipeline = new IImageTansformThread(nullptr);
    pipeline->setBatchThreadCount(2);
    QSemaphore reached;
    // On the worker: at 10 % it waits until the destructor has asked the thread to stop.
    QObject::connect(
        pipeline, &IImageTansformThread::sgScheduleValue, pipeline,
        [pipeline, &reached](int v) {
            // Items 20 and 21 of 200 both report 10. The second call does not wait, because the
            // stop has been requested by then.
            if (v != 10)
                return;
            // The direct connection runs this on the emitting thread. A queued one would need the
            // test thread's event loop, which does not run while that thread blocks in tryAcquire.
            reached.release();
            // Bounds the wait, so the worker goes on even if no stop request ever comes.
            QDeadlineTimer deadline(kHangMs);
            while (!pipeline->isInterruptionRequested() && !deadline.hasExpired())
                QThread::yieldCurrentThread();
        },
        Qt::DirectConnection);
    const QString cache = pipeline->addRotaeImage(1, items, 0);
    // Queued behind the batch, so it has not begun when the destructor runs and its file must
    // never appear.
    pipeline->saveImageToPdf(dir + "/later.pdf", { items[0][0] }, 0);
    QVERIFY(reached.tryAcquire(1, kHangMs));
    // Called only once the semaphore shows the worker inside the batch, so destruction surely
    // meets a running job.
    delete pipeline;
    QVERIFY(!QFileInfo::exists(cache));
    QVERIFY(!QFileInfo::exists(dir + "/later.pdf"));
    for (int i = 0; i < 200; ++i)
        QVERIFY(fileBytes(items[i][0]) == before[i]);
    QVERIFY(leftovers(dir).isEmpty());
}

// A TIFF of seven pages of every kind (RGB, grey JPEG, bilevel fax, 16-bit grey, palette, with
// alpha) through each batch tool: the result holds seven pages, each edited from its own
// source page, in order.
void TestPipelineBatch::multiPageTiffKeepsEveryPage_data()
{
    using tiffpagestest::Page;
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QSize>("size"); // of every page after
    // Pages stored with one sample a pixel: the four grey ones stay grey, black-and-white
    // makes all grey.
    QTest::addColumn<int>("greyPages");
    // From 120 x 80 pages, the crop leaves 120 - 10 - 30 = 80 by 80 - 20 - 40 = 20, and the
    // rotation swaps the sides. Unified size is 100 x 50 mm at 72 dpi: 283.5 and 141.7, giving 283
    // x 142. The four grey pages are the JPEG, bilevel, 16-bit and palette ones.
    for (const auto &row : { std::make_tuple("colour mode", QSize(120, 80), 7),
                             std::make_tuple("crop", QSize(80, 20), 4),
                             std::make_tuple("rotation", QSize(80, 120), 4),
                             std::make_tuple("colour balance", QSize(120, 80), 4),
                             std::make_tuple("unified size", QSize(283, 142), 4) })
        QTest::newRow(std::get<0>(row))
            << QString(std::get<0>(row)) << std::get<1>(row) << std::get<2>(row);
}

void TestPipelineBatch::multiPageTiffKeepsEveryPage()
{
    using tiffpagestest::Page;
    QFETCH(QString, tool);
    QFETCH(QSize, size);
    QFETCH(int, greyPages);
    const QString source = dir + "/pages.tif";
    QVERIFY(tiffpagestest::writeTiff(source,
                                     { Page::RgbLzw, Page::GreyJpeg, Page::Bilevel, Page::Grey16,
                                       Page::Palette, Page::RgbaDeflate, Page::RgbLzw },
                                     120, 80));
    const QByteArray before = fileBytes(source);
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    queueTool(pipeline, tool, { { source } });
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    QCOMPARE(progress.errors.size(), 0);
    QCOMPARE(pipeline.batchUnreadable, QStringList());
    const QString result = pipeline.batchResults.value(0).value(0);
    QVERIFY2(QFileInfo(result).isFile(), qPrintable(result));
    QCOMPARE(fileBytes(source), before); // the page writes it back, not the job
    QCOMPARE(tiffpagestest::pageSizes(result), tiffpagestest::repeated(7, size));
    const QString info = run("tiffinfo", { result });
    // tiffinfo prints this text once for each page that has one sample per pixel, so the count is
    // the number of grey pages in the result.
    QCOMPARE(info.count("Samples/Pixel: 1"), greyPages);
    std::vector<cv::Mat> in, out;
    // Colour mode turns every page into 8-bit blue, green, red, whatever its stored kind, so that
    // pages of different kinds can be subtracted from one another.
    QVERIFY(cv::imreadmulti(source.toStdString(), in, cv::IMREAD_COLOR));
    QVERIFY(cv::imreadmulti(result.toStdString(), out, cv::IMREAD_COLOR));
    QCOMPARE(int(out.size()), 7);
    for (size_t i = 0; i < out.size(); ++i) {
        if (tool == "rotation") {
            // Each page turned from its own source page, compared in 4 x 4 blocks (the turn
            // resamples about the centre); a neighbouring page is further off.
            cv::Mat turned, a, b;
            cv::rotate(in[i], turned, cv::ROTATE_90_CLOCKWISE);
            cv::resize(turned, a, turned.size() / 4, 0, 0, cv::INTER_AREA);
            cv::resize(out[i], b, turned.size() / 4, 0, 0, cv::INTER_AREA);
            // The L1 norm is a sum over all samples. Reduced to 20 x 30 blocks of three channels,
            // it is divided by 1800 to give the mean difference per sample.
            const double mean = cv::norm(a, b, cv::NORM_L1) / double(a.total() * 3);
            QVERIFY2(mean < 6, qPrintable(QString("page %1: %2").arg(i).arg(mean)));
        }
        // The block in each scene moves with the page index, so two equal neighbours would mean
        // that one page had been written twice.
        if (i > 0)
            QVERIFY2(cv::norm(out[i], out[i - 1], cv::NORM_INF) > 0,
                     qPrintable(QString::number(i)));
    }
    QVERIFY(leftovers(QFileInfo(result).path()).isEmpty());
    pipeline.stopBatchDocument();
}

// 10,000 pages: all of them come back.
void TestPipelineBatch::tenThousandPages()
{
    const QString source = dir + "/many.tif";
    QVERIFY(tiffpagestest::writeTiff(
        source, tiffpagestest::repeated(10000, tiffpagestest::Page::RgbLzw), 16, 12));
    IImageTansformThread pipeline(nullptr);
    Progress progress(&pipeline);
    // The quarter turn makes every 16 x 12 page 12 x 16, so the size list shows both that no page
    // is lost and that each one was edited.
    queueTool(pipeline, "rotation", { { source } });
    WAIT_JOB(progress, pipeline);
    QCOMPARE(progress.values.last(), 100);
    const QString result = pipeline.batchResults.value(0).value(0);
    QCOMPARE(tiffpagestest::pageSizes(result), tiffpagestest::repeated(10000, QSize(12, 16)));
    pipeline.stopBatchDocument();
}

// A page the program can't edit (32-bit float samples) leaves the whole file as it is: no
// result, the file named among those not read, nothing left in the cache.
void TestPipelineBatch::pageBeyondEditingLeavesTheFile()
{
    using tiffpagestest::Page;
    const QString source = dir + "/float.tif";
    const QString other = writeBlocks(dir + "/other.jpg", 40, 30);
    // The float page stands between two editable ones, so the first page can be edited before the
    // job meets the one it must refuse. The whole result has to be given up, not cut short at that
    // point.
    QVERIFY(tiffpagestest::writeTiff(source, { Page::RgbLzw, Page::Float, Page::RgbLzw }, 60, 40));
    const QByteArray before = fileBytes(source);
    for (const char *tool :
         { "colour mode", "crop", "rotation", "colour balance", "unified size" }) {
        IImageTansformThread pipeline(nullptr);
        Progress progress(&pipeline);
        queueTool(pipeline, tool, { { source }, { other } });
        WAIT_JOB(progress, pipeline);
        QCOMPARE(progress.values.last(), 100);
        QCOMPARE(progress.errors.size(), 0);
        QCOMPARE(pipeline.batchUnreadable, QStringList { source });
        QCOMPARE(pipeline.batchResults.value(0), QStringList());
        // The refusal concerns one item only; the JPEG after it is still processed and keeps its
        // number 0002.
        QCOMPARE(pipeline.batchResults.value(1).size(), 1);
        QCOMPARE(folderEntries(pipeline.cacheDir), QStringList({ ".sources", "0002_0_other.jpg" }));
        QCOMPARE(fileBytes(source), before);
        pipeline.stopBatchDocument();
    }
}

// Page 2 of three damaged (its LZW data cut by bad codes): every tool leaves the file as it
// is and names it; nothing of it is written, so nothing goes back over it.
void TestPipelineBatch::damagedPageLeavesTheFile()
{
    using tiffpagestest::Page;
    const QString source = dir + "/damaged.tif";
    QVERIFY(
        tiffpagestest::writeTiff(source, { Page::RgbLzw, Page::RgbLzw, Page::RgbLzw }, 240, 160));
    // Pages count from 0 here, so 1 is the middle page. Only part of its first strip is
    // overwritten: the directory stays intact, and the file still opens and lists three pages.
    QVERIFY(tiffpagestest::damagePage(source, 1));
    int toolCode = 0;
    // With -D tiffinfo also reads the picture data. Without it only the directories would be read,
    // and the damage would go unnoticed.
    run("tiffinfo", { "-D", source }, &toolCode);
    QVERIFY(toolCode != 0); // libtiff's own tool calls it damaged
    const QByteArray before = fileBytes(source);
    for (const char *tool :
         { "colour mode", "crop", "rotation", "colour balance", "unified size" }) {
        IImageTansformThread pipeline(nullptr);
        Progress progress(&pipeline);
        queueTool(pipeline, tool, { { source } });
        WAIT_JOB(progress, pipeline);
        QCOMPARE(progress.values.last(), 100);
        QCOMPARE(pipeline.batchUnreadable, QStringList { source });
        QCOMPARE(pipeline.batchResults.value(0), QStringList());
        // Not even the intact first page may leave a file behind, so .sources is the only entry.
        QCOMPARE(folderEntries(pipeline.cacheDir), QStringList({ ".sources" }));
        QCOMPARE(fileBytes(source), before);
        pipeline.stopBatchDocument();
    }
}

// Supplies main() with the application object that queued signals need. The .moc line below it
// brings in the meta-object code, which a Q_OBJECT class declared in a .cpp file has to include
// itself.
QTEST_MAIN(TestPipelineBatch)
#include "tst_pipeline_batch.moc"
