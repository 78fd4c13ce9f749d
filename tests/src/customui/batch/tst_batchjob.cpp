// Batch jobs end to end on the Document page: black-and-white over the real pipeline, the
// write-back over each source, Cancel, a source that can't be replaced, leaving the page
// during a job.

#include "../../../testpath.h"
#include "../../testtime.h"
#include "app/iappstate.h"
#include "batchtest.h"
#include "service/iconfigureservice.h"

#include "../../pipeline/exportstest.h"
#include "customui/components/islider.h"
#include "customui/document/ibatchfileops.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/iparameterwidget.h"
#include <opencv2/imgproc.hpp>

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace batchtest;

// Drives batch jobs through the page, frame and pipeline of one shared fixture, then judges them
// by the files on disk: byte for byte against copies read beforehand, or by channel count. Most
// cases write scenes, add them as entries, select them, press Apply and wait for sgJobFinished,
// whose bool is true when the job wrote back its pictures and false when it was cancelled, failed
// or left a source unreplaced. Others go below the page and call replaceSource() directly, or
// leave the remains of a dead run and call recoverLeftovers(). Replaceable static hooks answer the
// questions and collect the notices that would otherwise need a user.
class TestBatchJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { f.startSuite(m_home); }

    // Qt Test runs init() and cleanup() around each data row as well as each test function, so the
    // rows of a data-driven test don't share entries or files through the fixture.
    void init() { f.startCase(); }
    void cleanup()
    {
        // The fixture is taken down before the check for thread warnings, so that warnings raised
        // during the teardown count too.
        f.endCase();
        pipelinetest::verifyNoThreadWarnings();
    }

    // Three entries, one from another folder named like an unselected picture of today's
    // folder; the policy backs up; B&W goes back over each source.
    void blackWhiteWritesBackOverSources()
    {
        IConfigureService::instance()->set(&ISettings::createFolderByDate, true);
        IConfigureService::instance()->set(&ISettings::backupPhoto, 1);
        const QString a = writeScene(f.today() + "/a.jpg", 640, 480, 1);
        const QString b = writeScene(f.today() + "/b.jpg", 640, 480, 2);
        const QString namesake = writeScene(f.today() + "/c.jpg", 640, 480, 3);
        const QString other = writeScene(f.root->filePath("elsewhere/c.jpg"), 640, 480, 4);
        QMap<QString, QByteArray> originals;
        // The bytes have to be read before the job, because a successful write-back replaces the
        // files at these same paths.
        for (const QString &path : { a, b, namesake, other })
            originals[path] = pipelinetest::fileBytes(path);
        // An unusual mode is chosen on purpose: a result moved over the source would normally
        // bring its own default mode, such as 0644, and the check for 0640 after the job would
        // show it.
        QVERIFY(::chmod(QFile::encodeName(other).constData(), 0640) == 0);
        for (const QString &path : { a, b, namesake, other })
            f.addEntry(path);
        // Indexes follow the order of addEntry(): 0 is a, 1 is b, 2 is namesake and 3 is other.
        // Leaving out 2 keeps today's c.jpg out of the job while the c.jpg from the other folder
        // is in it.
        f.select({ 0, 1, 3 });
        const QImage oldThumbnail = f.entry(3)->thumbnail();

        // The spy is made before Apply so that no signal is missed. wait() succeeds only on a
        // signal that arrives while it waits, so this pattern also requires the job to end from
        // the event loop and not inside applyBlackWhite().
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        QVERIFY(f.applyBlackWhite());
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(f.messages, QStringList { "File Processing Done" });

        for (const QString &path : { a, b, other })
            QCOMPARE(channels(path), 1);
        // Both files are called c.jpg. If results were matched to sources by file name alone, the
        // unselected one would have been overwritten here.
        QCOMPARE(pipelinetest::fileBytes(namesake), originals[namesake]);
        struct stat info;
        QVERIFY(::stat(QFile::encodeName(other).constData(), &info) == 0);
        QCOMPARE(int(info.st_mode & 0777), 0640);
        // QImage compares pixels, so this holds only if the entry shows a picture of the new
        // content and not merely another copy of the old thumbnail.
        QVERIFY(f.entry(3)->thumbnail() != oldThumbnail);
        QVERIFY(cacheFolders().isEmpty());
        QVERIFY(temporaries(f.root->path()).isEmpty());
        QVERIFY(!f.frame()->applyButton()->isHidden());
        QVERIFY(f.frame()->progressBar()->isHidden());
        QVERIFY(f.page->topBar()->isEnabled());

        // The backup copied back over the photo folder restores every original.
        const QString backup = f.backupFolder(1);
        QVERIFY(QFileInfo(backup).isDir());
        const QString out = testPathString("TEST_OUTPUT_DIR", "/batch/writeback");
        // Results of an earlier run are cleared first, because QFile::copy() refuses to overwrite
        // and would leave the old pictures in place.
        QDir(out).removeRecursively();
        QDir().mkpath(out + "/originals");
        QDir().mkpath(out + "/edited");
        QDir().mkpath(out + "/restored");
        int restored = 0;
        for (const QString &path : { a, b, other }) {
            // backupTarget() turns the path of a source into the place of its copy under the
            // backup folder; the photo path is passed so that the place can depend on where the
            // source lies.
            const QString copy = IBatchFileOps::backupTarget(backup, appSettings().photoPath, path);
            QVERIFY2(QFile::exists(copy), qPrintable(copy));
            // The running number keeps pictures of the same name from different folders apart: the
            // three files become 1-a.jpg, 2-b.jpg and 3-c.jpg.
            const QString name = QString::number(++restored) + '-' + QFileInfo(path).fileName();
            QFile(path).copy(out + "/edited/" + name);
            // The edited file is copied out first and then removed, since QFile::copy() fails when
            // its target exists.
            QFile::remove(path);
            QVERIFY(QFile::copy(copy, path));
            QCOMPARE(pipelinetest::fileBytes(path), originals[path]);
            QFile(path).copy(out + "/restored/" + name);
            QFile orig(out + "/originals/" + name);
            QVERIFY(orig.open(QIODevice::WriteOnly));
            orig.write(originals[path]);
        }
        // A picture of the day folder is kept under that folder's name, so the backup can be laid
        // straight over the photo folder.
        QVERIFY(QFile::exists(backup + '/' + QFileInfo(f.today()).fileName() + "/a.jpg"));
        QVERIFY(QFileInfo(backup + "/other").isDir());
    }

    // Cancel half way: "Cancelling" until 0, sources untouched, nothing left behind.
    void cancelHalfWay()
    {
        // A single worker makes the 60 pictures take long enough for the click below to arrive
        // while the job is still under way.
        f.pipeline->setBatchThreadCount(1);
        QMap<QString, QByteArray> originals;
        for (int i = 0; i < 60; ++i) {
            // The number is padded to two digits, so i = 7 gives p07.jpg.
            const QString path
                = writeScene(f.photo() + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                             800, 600, 10 + i);
            originals[path] = pipelinetest::fileBytes(path);
            f.addEntry(path);
        }
        // Takes the place of f.select() with a full list of indexes: the job that follows takes in
        // all entries.
        f.page->slImgListButtonClick(true, 3);
        QList<int> values;
        bool cancelled = false;
        QString statusAtCancel;
        QObject context; // queued calls die with the test function's locals
        // The context object lives on the test's thread, so a value sent from the pipeline thread
        // is queued and this runs there while finished.wait() spins the event loop. That is what
        // allows it to touch widgets.
        connect(f.pipeline.data(), &IImageTansformThread::sgScheduleValue, &context, [&](int v) {
            values << v;
            // The lower bound lets some pictures be processed first, the upper one rules out a job
            // that is already complete, and the flag limits it to one click. With values 28, 31,
            // 33 the click happens at 31 only.
            if (!cancelled && v >= 30 && v < 100) {
                cancelled = true;
                f.frame()->cancelButton()->click();
                // The text is read directly after the click, because it is meant to show only
                // until the job has wound down.
                statusAtCancel = f.frame()->statusLabel()->text();
            }
        });
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        QVERIFY(f.applyBlackWhite());
        QVERIFY(finished.wait(120000));
        QVERIFY(cancelled);
        QCOMPARE(statusAtCancel, QStringLiteral("Cancelling"));
        // The closing 0 may still be on its way when sgJobFinished arrives, so it is polled for.
        // The list can't be empty here, as cancelled was set from a received value.
        QTRY_COMPARE_WITH_TIMEOUT(values.last(), 0, kHangMs);
        QVERIFY(!values.contains(100));
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(f.messages.isEmpty());
        // Pictures already processed before the click are compared too: their results existed in
        // the cache but must not have reached the sources.
        for (auto it = originals.cbegin(); it != originals.cend(); ++it)
            QVERIFY2(pipelinetest::fileBytes(it.key()) == it.value(), qPrintable(it.key()));
        QVERIFY(cacheFolders().isEmpty());
        QVERIFY(temporaries(f.root->path()).isEmpty());
        QVERIFY(!f.frame()->isRunning());
        QVERIFY(!f.frame()->applyButton()->isHidden());
        QVERIFY(f.page->topBar()->isEnabled());
    }

    // A source replaced by a folder as the job ends: it is named, the others are written,
    // no "done", and the cache folder is kept and named.
    void sourceTurnedIntoFolder()
    {
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths << writeScene(f.photo() + QStringLiteral("/s%1.jpg").arg(i), 480, 360, 20 + i);
            f.addEntry(paths.last());
        }
        f.page->slImgListButtonClick(true, 3);
        // The middle picture is chosen so that there is one source before and one after it; both
        // must be written, which shows that a failure doesn't stop the loop.
        const QString victim = paths.at(1);
        // The folder is made on the pipeline thread before the 100 is queued to the page:
        // slots run in connection order, so the page's connection goes after this one.
        QObject context;
        QVERIFY(disconnect(f.pipeline.data(), &IImageTansformThread::sgScheduleValue, f.page.data(),
                           &IDocument::slScheduleValue));
        // The direct connection runs the lambda on the thread that emits the value. With a queued
        // one the folder could appear only after the write-back had begun.
        connect(
            f.pipeline.data(), &IImageTansformThread::sgScheduleValue, &context,
            [victim](int v) {
                if (v == 100) {
                    // The file has to go first, since no folder can be made where a file stands.
                    // The inner folder keeps the new one from being empty, so it can't be cleared
                    // away with a plain rmdir.
                    QFile::remove(victim);
                    QDir().mkpath(victim + "/inner");
                }
            },
            Qt::DirectConnection);
        connect(f.pipeline.data(), &IImageTansformThread::sgScheduleValue, f.page.data(),
                &IDocument::slScheduleValue);
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        QVERIFY(f.applyBlackWhite());
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(f.messages.size(), 1);
        const QString message = f.messages.first();
        QVERIFY2(message.contains(victim), qPrintable(message));
        QVERIFY(!message.contains(paths.at(0)));
        QVERIFY(!message.contains("File Processing Done"));
        QCOMPARE(channels(paths.at(0)), 1);
        QCOMPARE(channels(paths.at(2)), 1);
        QVERIFY(QFileInfo(victim).isDir());
        // One picture has a result but no place to put it, so the cache folder has to outlive the
        // job, and the message has to say where it is.
        QCOMPARE(cacheFolders().size(), 1);
        QVERIFY2(message.contains(cacheFolders().first()), qPrintable(message));
        // Cancel on the idle panel keeps the named folder.
        f.frame()->stopBatchFiles();
        QCOMPARE(cacheFolders().size(), 1);
    }

    // A 100 whose results the pipeline no longer holds: every picture is named as left
    // unchanged, nothing is reported done.
    void hundredWithoutResultsIsNoSuccess()
    {
        QStringList paths;
        for (int i = 0; i < 2; ++i) {
            paths << writeScene(f.photo() + QStringLiteral("/h%1.jpg").arg(i), 320, 240, 70 + i);
            f.addEntry(paths.last());
        }
        const QByteArray before = pipelinetest::fileBytes(paths.at(0));
        f.page->slImgListButtonClick(true, 3);
        // The page hears nothing of the real job; the test hands it the 100.
        QVERIFY(disconnect(f.pipeline.data(), &IImageTansformThread::sgScheduleValue, f.page.data(),
                           &IDocument::slScheduleValue));
        // With the page disconnected, sgJobFinished can't tell when the real job is over, so its
        // progress values are watched instead.
        QSignalSpy values(f.pipeline.data(), &IImageTansformThread::sgScheduleValue);
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        QVERIFY(f.applyBlackWhite());
        QTRY_VERIFY_WITH_TIMEOUT(!values.isEmpty() && values.last().first().toInt() == 100,
                                 kHangMs);
        // The results are dropped only after the real 100 has arrived; dropping them earlier would
        // let the running job fill them again.
        f.pipeline->batchSources.clear();
        f.pipeline->batchResults.clear();
        f.pipeline->batchThumbnails.clear();
        // The slot is called directly on the test's thread. The wait() after it needs
        // sgJobFinished to come later, from the event loop.
        f.page->slScheduleValue(100);
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(f.messages.size(), 1);
        // Both pictures must be named in the one message, so an empty result list can't pass for a
        // job with nothing to do.
        for (const QString &path : paths)
            QVERIFY2(f.messages.first().contains(path), qPrintable(f.messages.first()));
        QCOMPARE(pipelinetest::fileBytes(paths.at(0)), before);
    }

    // The check of the source and its replacement are one step: whatever the source became
    // meanwhile is left as it is and the failure named; no file appears where none was.
    void replaceSourceChecksWhatItReplaces_data()
    {
        // "before" is what stands at the source path when replaceSource() is called, "meanwhile"
        // what it turns into during the call; an empty "meanwhile" leaves it as it was. Both use
        // the kinds that make() knows: file, folder, link and none.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a file") << "file"
                                << "" << true;
        QTest::newRow("missing") << "none"
                                 << "" << false;
        QTest::newRow("a folder") << "folder"
                                  << "" << false;
        QTest::newRow("turned into a folder") << "file"
                                              << "folder" << false;
        QTest::newRow("removed") << "file"
                                 << "none" << false;
        QTest::newRow("replaced by a link") << "file"
                                            << "link" << false;
    }

    void replaceSourceChecksWhatItReplaces()
    {
        QFETCH(QString, before);
        QFETCH(QString, meanwhile);
        QFETCH(bool, replaced);
        const QString dir = f.root->path();
        const QString source = dir + "/source.jpg";
        const QString result = dir + "/cache/result.jpg";
        QDir().mkpath(dir + "/cache");
        const QByteArray resultBytes("result"), sourceBytes("original");
        // Brings the source path into the given state from any other. QFile::remove() takes away a
        // file or link but not a folder, hence the second call; "none" matches no branch and
        // leaves the path empty. A QVERIFY failing in here leaves only the lambda, though the test
        // is still marked as failed.
        const auto make = [&](const QString &kind) {
            QFile::remove(source);
            QDir(source).removeRecursively();
            if (kind == "file") {
                QFile file(source);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(sourceBytes);
            } else if (kind == "folder") {
                QVERIFY(QDir().mkpath(source + "/inner"));
            } else if (kind == "link") {
                // The link points to a file that doesn't exist, so anything written through it
                // would create elsewhere.jpg, which is looked for at the end.
                QVERIFY(QFile::link(dir + "/elsewhere.jpg", source));
            }
        };
        make(before);
        QFile out(result);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(resultBytes);
        out.close();
        // replaceSource() calls this hook while it is at work, so a change made here plays another
        // program touching the source at the worst moment. Whether it was called isn't checked, as
        // a source refused early need not get this far.
        IBatchFileOps::beforeSwap = [&](const QString &path) {
            QCOMPARE(path, source);
            if (!meanwhile.isEmpty())
                make(meanwhile);
        };
        QString reason;
        const bool ok = IBatchFileOps::replaceSource(result, source, &reason);
        // The hook is static and its lambda refers to locals of this function. It is cleared
        // before the comparisons, because a failing QCOMPARE returns at once and would leave it
        // dangling for the next row.
        IBatchFileOps::beforeSwap = nullptr;
        QCOMPARE(ok, replaced);
        QCOMPARE(reason.isEmpty(), replaced);
        // The state expected after a refusal: "file" then "link" gives "link", while "folder" with
        // no change stays "folder".
        const QString now = meanwhile.isEmpty() ? before : meanwhile;
        if (replaced) {
            QCOMPARE(pipelinetest::fileBytes(source), resultBytes);
            // On success the result is moved rather than copied, so nothing remains in the cache;
            // on refusal it must still be there in full.
            QVERIFY(!QFile::exists(result));
        } else {
            QCOMPARE(QFileInfo(source).isDir(), now == "folder");
            QCOMPARE(QFileInfo(source).isSymLink(), now == "link");
            // QFileInfo::exists() follows links and reports a dangling one as missing, so the link
            // itself has to be asked for separately.
            QCOMPARE(QFileInfo::exists(source) || QFileInfo(source).isSymLink(), now != "none");
            QCOMPARE(pipelinetest::fileBytes(result), resultBytes);
        }
        QVERIFY(!QFile::exists(dir + "/elsewhere.jpg"));
        QVERIFY(temporaries(dir).isEmpty());
    }

    // Leaving the page during a job: the job goes on and is written back; batch mode ends
    // with it; the message waits for the page; on return "Document Output" is checked.
    void leavingThePageDuringAJob()
    {
        f.pipeline->setBatchThreadCount(1);
        QStringList paths;
        for (int i = 0; i < 8; ++i) {
            paths << writeScene(f.photo() + QStringLiteral("/l%1.jpg").arg(i), 800, 600, 40 + i);
            f.addEntry(paths.last());
        }
        f.page->slImgListButtonClick(true, 3);
        bool left = false;
        QObject context;
        connect(f.pipeline.data(), &IImageTansformThread::sgScheduleValue, &context, [&](int v) {
            // Acts once, on the first value from 1 to 99, so the page is left while the job is
            // running.
            if (left || v < 1 || v == 100)
                return;
            // Set before the steps below, so that they aren't run a second time if another value
            // comes in.
            left = true;
            // What the main window does when the Scanner tab is chosen.
            QVERIFY(f.page->isBatchFiles());
            f.page->switchBatchFrame(0);
            f.page->topBar()->button(0)->click();
            appState().pageToken = IBaseFrame::SCANNER;
            f.page->hide();
        });
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        QVERIFY(f.applyBlackWhite());
        QVERIFY(finished.wait(120000));
        QVERIFY(left);
        QCOMPARE(finished.first().first().toBool(), true);
        for (const QString &path : paths)
            QCOMPARE(channels(path), 1);
        // The page is hidden, so nothing may have been shown yet; the frame holds the text in
        // pendingMessage() until the page is back.
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.frame()->pendingMessage(), QStringLiteral("File Processing Done"));
        QVERIFY(!f.page->isBatchFiles());
        QCOMPARE(f.frame()->currentPageIndex(), 0);

        // The token is set before show(), so the page already counts as the current one when it
        // appears and the waiting message can be delivered.
        appState().pageToken = IBaseFrame::DOCUMENT;
        f.page->show();
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList { "File Processing Done" }, kHangMs);
        QVERIFY(f.page->topBar()->button(0)->isChecked());
        QVERIFY(f.page->listPanel->isEnabled());
        QVERIFY(cacheFolders().isEmpty());
    }

    // A failing job (its cache folder made unusable) ends with 0: idle, nothing written.
    void failedJobEndsIdle()
    {
        const QString path = writeScene(f.photo() + "/x.jpg", 320, 240, 60);
        const QByteArray before = pipelinetest::fileBytes(path);
        f.addEntry(path);
        f.select({ 0 });
        QSignalSpy errors(f.pipeline.data(), &IImageTansformThread::sgSaveError);
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        // The cache root is a file: no cache folder can be made.
        const QString cacheRoot
            = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/cache";
        // The path must be free of a folder before a plain file can be created there.
        QDir(cacheRoot).removeRecursively();
        QFile blocker(cacheRoot);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(f.applyBlackWhite());
        QVERIFY(finished.wait(kHangMs));
        // The blocking file is removed before the comparisons, since a failing one would return
        // and leave later cases without a usable cache.
        QFile::remove(cacheRoot);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(pipelinetest::fileBytes(path), before);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(!f.frame()->isRunning());
    }

    // A run that ended abruptly: our partial files go, other files stay; the results of a job
    // that never wrote back are offered, applied over their sources or discarded.
    void leftoversOfAnAbruptEnd_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("apply") << true;
        QTest::newRow("discard") << false;
    }

    void leftoversOfAnAbruptEnd()
    {
        QFETCH(bool, apply);
        IConfigureService::instance()->set(&ISettings::createFolderByDate, true);
        const QString a = writeScene(f.today() + "/a.jpg", 320, 240, 1);
        const QString b = writeScene(f.root->filePath("elsewhere/b.jpg"), 320, 240, 2);
        const QByteArray beforeA = pipelinetest::fileBytes(a), beforeB = pipelinetest::fileBytes(b);
        IConfigureService::instance()->set(&ISettings::documentPath,
                                           f.root->filePath("documents") + '/');
        QDir().mkpath(appSettings().documentPath);
        // These two have the full pattern: the prefix, 16 hexadecimal digits and the ending. They
        // lie in the day's folder and the document folder, so both places have to be searched.
        const QStringList partials { f.today() + "/.pallarix-0123456789abcdef.part",
                                     appSettings().documentPath
                                         + "/.pallarix-fedcba9876543210.part" };
        // Near misses that must survive: one has the prefix but no hexadecimal name, the other
        // only the ending.
        const QStringList others { f.today() + "/.pallarix-notours.part",
                                   f.photo() + "/keep.part" };
        for (const QString &path : partials + others) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
            file.write("partial");
        }
        // A job whose results are in its cache folder when the run ends.
        {
            // A separate pipeline in its own scope plays the earlier run: it is destroyed at the
            // closing brace, and only its cache folder and the partial files remain for the page
            // to find.
            IImageTansformThread pipeline(nullptr);
            QSignalSpy values(&pipeline, &IImageTansformThread::sgScheduleValue);
            const QString cache = pipeline.addFilterImage(1, { { a }, { b } });
            QTRY_VERIFY_WITH_TIMEOUT(!values.isEmpty() && values.last().first().toInt() == 100,
                                     kHangMs);
            // The 100 is sent before the thread has returned, so the thread is waited for before
            // the pipeline goes out of scope.
            QVERIFY(pipeline.wait(kHangMs));
            QCOMPARE(cacheFolders(), QStringList { QFileInfo(cache).fileName() });
            pipeline.setCacheDir(QString()); // nothing cleans up after an abrupt end
        }
        QStringList questions, notices;
        // The hook answers with the row's value and records each question, so the number of times
        // the user is asked can be checked as well.
        IDocument::askApplyInterrupted = [&](QWidget *, const QString &question) {
            questions << question;
            return apply;
        };
        IDocument::showNotice = [&](QWidget *, const QString &text) { notices << text; };
        f.page->recoverLeftovers();
        QCOMPARE(questions.size(), 1);
        QVERIFY(notices.isEmpty()); // no export was under way
        QVERIFY2(questions.first().contains("2 processed picture(s)"),
                 qPrintable(questions.first()));
        for (const QString &path : partials)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : others)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QVERIFY(cacheFolders().isEmpty());
        // A black-and-white result is stored with one channel, the coloured scene with three, so
        // the count shows which of the two is on disk.
        QCOMPARE(channels(a), apply ? 1 : 3);
        QCOMPARE(channels(b), apply ? 1 : 3);
        if (!apply) {
            // Three channels alone wouldn't reveal a picture that had been decoded and saved
            // again, so a discard is also held to the exact bytes.
            QCOMPARE(pipelinetest::fileBytes(a), beforeA);
            QCOMPARE(pipelinetest::fileBytes(b), beforeB);
        }
        // Nothing left to offer at the next start.
        f.page->recoverLeftovers();
        QCOMPARE(questions.size(), 1);
    }

    // Colour Balance as a user set it (exposure -4, hue 9, saturation 6), through the page:
    // a grey JPEG stays grey (one channel), a PNG's transparent area keeps its alpha, and a
    // 16-bit PNG is named before Apply: No changes nothing, Yes writes it with 8 bits.
    void colourBalanceKeepsGreyAndAlpha_data()
    {
        QTest::addColumn<bool>("applyAnyway");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void colourBalanceKeepsGreyAndAlpha()
    {
        QFETCH(bool, applyAnyway);
        const QString grey = f.today() + "/grey.jpg";
        const QString stamp = f.today() + "/stamp.png";
        const QString deep = f.today() + "/deep.png";
        QDir().mkpath(f.today());
        cv::Mat greyScene;
        // The conversion leaves one channel, so imwrite() stores a true greyscale JPEG and not a
        // colour file that merely looks grey.
        cv::cvtColor(exportstest::colourBlocks(320, 240, 3), greyScene, cv::COLOR_BGR2GRAY);
        QVERIFY(cv::imwrite(grey.toStdString(), greyScene, { cv::IMWRITE_JPEG_QUALITY, 90 }));
        cv::Mat bgra(240, 320, CV_8UC4, cv::Scalar(0, 0, 0, 0)); // left half transparent
        // The rectangle covers columns 160 to 319, the right half, with an opaque colour.
        bgra(cv::Rect(160, 0, 160, 240)).setTo(cv::Scalar(40, 60, 200, 255));
        QVERIFY(cv::imwrite(stamp.toStdString(), bgra));
        cv::Mat sixteen;
        // The factor 257 spreads 8 bits over the whole 16-bit range: 255 * 257 = 65535.
        exportstest::colourBlocks(320, 240, 4).convertTo(sixteen, CV_16UC3, 257.0);
        QVERIFY(cv::imwrite(deep.toStdString(), sixteen));
        QMap<QString, QByteArray> before;
        for (const QString &path : { grey, stamp, deep }) {
            before[path] = pipelinetest::fileBytes(path);
            f.addEntry(path);
        }
        f.select({ 0, 1, 2 });
        f.clickTop(4);
        QCOMPARE(f.frame()->currentPageIndex(), 4);
        IParameterWidget *balance = f.frame()->parameterWidget();
        balance->slider(0)->setValue(-4, false, true);
        balance->slider(1)->setValue(9, false, true);
        balance->slider(2)->setValue(6, false, true);
        // Confirms that the sliders reached the parameter list in the order exposure, hue,
        // saturation before the job reads it.
        QCOMPARE(balance->parameter().mid(0, 3), QList<int>({ -4, 9, 6 }));
        QStringList questions;
        IBatchFrame::askQuestion = [&](const QString &text, QWidget *) {
            questions << text;
            return applyAnyway;
        };
        QSignalSpy finished(f.frame(), &IBatchFrame::sgJobFinished);
        // The question is asked inside click(), which is why it can be checked on the next line
        // without running the event loop.
        f.frame()->applyButton()->click();
        QCOMPARE(questions.size(), 1);
        // Only the 16-bit picture may be named: the 8-bit PNG loses nothing, and naming it would
        // alarm the user for no reason.
        QVERIFY2(questions.first().contains(deep) && !questions.first().contains(stamp)
                     && questions.first().contains("16 bits"),
                 qPrintable(questions.first()));
        if (!applyAnyway) {
            QVERIFY(!f.frame()->isRunning());
            for (const QString &path : { grey, stamp, deep })
                QCOMPARE(pipelinetest::fileBytes(path), before[path]);
            return;
        }
        QVERIFY(finished.wait(kHangMs));
        QCOMPARE(finished.first().first().toBool(), true);
        // IMREAD_UNCHANGED matters here: by default imread() converts to three 8-bit channels,
        // which would hide the grey, alpha and depth that are being checked.
        const cv::Mat greyAfter = cv::imread(grey.toStdString(), cv::IMREAD_UNCHANGED);
        QCOMPARE(greyAfter.channels(), 1);
        QVERIFY(pipelinetest::fileBytes(grey) != before[grey]);
        const cv::Mat stampAfter = cv::imread(stamp.toStdString(), cv::IMREAD_UNCHANGED);
        QCOMPARE(stampAfter.channels(), 4);
        // at() takes the row first, so (120, 40) lies in the transparent left half and (120, 240)
        // in the opaque right half.
        QCOMPARE(int(stampAfter.at<cv::Vec4b>(120, 40)[3]), 0);
        QCOMPARE(int(stampAfter.at<cv::Vec4b>(120, 240)[3]), 255);
        QVERIFY(stampAfter.at<cv::Vec4b>(120, 240) != cv::Vec4b(40, 60, 200, 255)); // balanced
        QCOMPARE(cv::imread(deep.toStdString(), cv::IMREAD_UNCHANGED).depth(), CV_8U);
    }

    // An export killed (kill -9) while it builds its pages: at the next start its hidden part
    // file goes and the user is told which export was not finished, also in a folder the user
    // chose elsewhere; the older file of the name stays byte for byte, and an OFD's package
    // folder goes too.
    void unfinishedExportIsNamedAtTheNextStart_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("pdf") << "pdf" << false;
        QTest::newRow("tif") << "tif" << false;
        QTest::newRow("ofd") << "ofd" << false;
        QTest::newRow("pdf in a chosen folder") << "pdf" << true;
        QTest::newRow("tif in a chosen folder") << "tif" << true;
        QTest::newRow("ofd in a chosen folder") << "ofd" << true;
    }

    void unfinishedExportIsNamedAtTheNextStart()
    {
        QFETCH(QString, format);
        QFETCH(bool, elsewhere);
        IConfigureService::instance()->set(&ISettings::documentPath,
                                           f.root->filePath("documents") + '/');
        QDir().mkpath(appSettings().documentPath);
        // A folder the next start would not search: only the record names it.
        const QString folder
            = elsewhere ? f.root->filePath("chosen/deep") + '/' : appSettings().documentPath;
        QDir().mkpath(folder);
        const QString target = folder + "report." + format;
        const QByteArray older = "older export of the same name";
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(older);
        }
        QStringList files;
        for (unsigned i = 0; i < 3; ++i)
            files << writeScene(f.today() + QString("/page%1.jpg").arg(i), 640, 480, i + 1);
        const QDir packages(appDataPath("ofd"));
        // Only the calling thread goes on in the child, so the child builds its own pipeline
        // instead of using the fixture's. SIGKILL can't be caught, so no destructor or cleanup
        // runs there, just as in a real kill.
        const pid_t child = ::fork();
        if (child == 0) {
            // The real pipeline, killed as it reports its first page of three.
            IImageTansformThread pipeline(nullptr);
            // Connected without a context object, the lambda runs directly on the emitting thread.
            // The child has no event loop running, so a queued call would never be delivered.
            QObject::connect(&pipeline, &IImageTansformThread::sgScheduleValue, [](int value) {
                if (value > 1 && value < 100)
                    ::kill(::getpid(), SIGKILL);
            });
            if (format == "pdf")
                pipeline.saveImageToPdf(target, files, 1);
            else if (format == "tif")
                pipeline.saveImageToTif(target, files, 5);
            else
                pipeline.saveImageToOfd(target, files);
            pipeline.wait();
            ::_exit(1); // the export ended without being killed
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // An export that ran to its end would reach _exit(1) and count as a normal exit, so this
        // also proves that the kill struck while it was running.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Names that begin with a dot are hidden on Unix, and entryList() leaves them out unless
        // QDir::Hidden is given.
        const QStringList parts
            = QDir(folder).entryList({ ".pallarix-*" }, QDir::Files | QDir::Hidden);
        QCOMPARE(parts.size(), 1);
        // The export builds in its part file, so a kill half way leaves the earlier file under the
        // target name whole.
        QCOMPARE(pipelinetest::fileBytes(target), older);
        QCOMPARE(packages.entryList({ "ofd_*" }, QDir::Dirs).size(), format == "ofd" ? 1 : 0);
        QStringList notices;
        IDocument::showNotice = [&](QWidget *, const QString &text) { notices << text; };
        f.page->recoverLeftovers();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QDir::toNativeSeparators(target))
                     && notices.first().contains("not finished"),
                 qPrintable(notices.first()));
        QVERIFY(QDir(folder).entryList({ ".pallarix-*" }, QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(packages.entryList({ "ofd_*" }, QDir::Dirs).isEmpty());
        QCOMPARE(pipelinetest::fileBytes(target), older);
        f.page->recoverLeftovers(); // told once
        QCOMPARE(notices.size(), 1);
    }

private:
    // Declared before the fixture because members are destroyed in reverse order: the temporary
    // home is deleted only after the fixture is gone.
    QTemporaryDir m_home;
    PageFixture f;
};

// The class with Q_OBJECT is defined in a .cpp, so the output of moc has to be included in the
// same file, after the class.
QTEST_MAIN(TestBatchJob)
#include "tst_batchjob.moc"
