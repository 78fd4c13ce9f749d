/*
 * Builds a Document page wired to an image pipeline for each test and replaces the dialogs that
 * would wait for a user. startSuite() runs once, then startCase() and endCase() enclose each test;
 * in between, tests add entries, select them and click the real buttons. Answers for the backup
 * question are queued in backupAnswers beforehand, while messages and questions record what the
 * page showed. The free functions create source photos and inspect what a batch left on disk.
 */
#pragma once

// Shared fixture of the batch tests: the real Document page over the real pipeline, a photo
// folder of generated JPEGs in a temporary root, and the message box, backup question and
// folder dialog answered through their seams.

#include "../../pipeline/pipelinetest.h"
#include "app/iappstate.h"
#include "customui/components/iimglist.h"
#include "customui/components/iimglistitem.h"
#include "customui/document/ibackupframe.h"
#include "customui/document/ibatchframe.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/ifilterwidget.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QDate>
#include <QDirIterator>
#include <QSignalSpy>
#include <QStandardPaths>

#include <opencv2/imgcodecs.hpp>

namespace batchtest {

// A page in perspective on a desk, shaded and noisy, as JPEG q85.
inline QString writeScene(const QString &path, int width, int height, unsigned seed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The parity of the seed switches one scene option: seed 2 passes true, seed 3 passes false.
    // The same seed is also handed on, so neighbouring seeds differ in more than one way.
    const QImage scene = pipelinetest::documentScene(width, height, seed % 2 == 0, seed);
    if (!scene.save(path, "JPEG", 85))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Batch folders still in the application's cache.
inline QStringList cacheFolders()
{
    const QDir cache(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                     + "/cache");
    return cache.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// Hidden temporary files left anywhere under root.
inline QStringList temporaries(const QString &root)
{
    QStringList found;
    // QDir::Hidden adds hidden files to the ordinary ones, so the leading dot still has to be
    // tested for each name.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName().startsWith('.'))
            found << path;
    }
    return found;
}

// Reads the file as it is stored; the default mode would turn a grey JPEG into three channels and
// hide the difference between 1 and 3.
inline int channels(const QString &path)
{
    return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED).channels();
}

// Keep the object alive while pages can open dialogs: the functions installed in startCase() hold
// a pointer to it and stay installed after endCase().
class PageFixture
{
public:
    // initTestCase: application data in home, scale 1, English.
    void startSuite(const QTemporaryDir &home)
    {
        pipelinetest::startPipelineTests(home);
        IGSQUARERATE = 1.0;
        IConfigureService::instance()->set(&ISettings::langId, QStringLiteral("1033"));
    }

    void startCase()
    {
        pipelinetest::newPhotoRoot(root);
        // Cache folders a previous case kept on purpose.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/cache")
            .removeRecursively();
        IConfigureService::instance()->set(&ISettings::backupPhoto, 2);
        appState().pageToken = 0;
        messages.clear();
        backupAnswers.clear();
        IBatchFrame::showMessage = [this](const QString &text, QWidget *) { messages << text; };
        // Stands in for the modal loop: the frame is shown, its real buttons are clicked, and the
        // result is whatever the frame itself set.
        IBackupFrame::run = [this](IBackupFrame *frame) {
            ++questions;
            frame->show();
            // With no answer queued the question is declined with the check box left alone, so a
            // test that expects no question does not hang; it can check questions instead.
            const QPair<int, bool> answer = backupAnswers.isEmpty()
                ? qMakePair(int(QDialog::Rejected), false)
                : backupAnswers.takeFirst();
            // Clicked before the buttons, because those end the dialog.
            if (answer.second)
                frame->checkBox()->click();
            // Accepted is 1 and Rejected is 0, so any other number, such as 2, takes the close
            // branch.
            if (answer.first == QDialog::Accepted)
                frame->backupButton()->click();
            else if (answer.first == QDialog::Rejected)
                frame->noBackupButton()->click();
            else
                frame->close(); // the title's close button
            frame->hide();
            return frame->result();
        };
        questions = 0;
        // Created before the page, which receives a plain pointer to it.
        pipeline.reset(new IImageTansformThread(nullptr));
        page.reset(new IDocument(IBaseFrame::DOCUMENT, nullptr));
        page->setImageThread(pipeline.data());
        QObject::connect(pipeline.data(), &IImageTansformThread::sgScheduleValue, page.data(),
                         &IDocument::slScheduleValue);
        page->resize(1400, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.data()));
    }

    void endCase()
    {
        // The page goes first because it still points to the pipeline. The member order below
        // gives the same sequence if endCase() is not reached.
        page.reset();
        pipeline.reset();
        appState().pageToken = 0;
    }

    // cleanPath() removes a trailing slash, so the paths built from this do not get a double one.
    QString photo() const { return QDir::cleanPath(appSettings().photoPath); }
    QString today() const
    {
        return photo() + '/' + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    }

    // Both thumbnails are scaled to 60x45 regardless of proportions. Without a second path the
    // page receives a null image and an empty string.
    void addEntry(const QString &path, const QString &path2 = QString())
    {
        page->slDocumentImage(QImage(path).scaled(60, 45), path,
                              path2.isEmpty() ? QImage() : QImage(path2).scaled(60, 45), path2);
    }

    IImgListItem *entry(int row) const
    {
        return page->imgList()->entry(page->imgList()->item(row));
    }

    // Adds the rows to the selection; entries that are already selected stay so.
    void select(std::initializer_list<int> rows)
    {
        for (int row : rows)
            entry(row)->setSelect(true);
    }

    IBatchFrame *frame() const { return page->batchFrame(); }
    void clickTop(int id) { page->topBar()->button(id)->click(); }

    // Colour mode page, "B&W Mode", Apply.
    bool applyBlackWhite()
    {
        clickTop(1);
        // The click may leave the frame on another page, and then nothing is applied.
        if (frame()->currentPageIndex() != 1)
            return false;
        frame()->filterWidget()->button(1)->click();
        frame()->applyButton()->click();
        // True means only that the batch has started; the caller still has to wait for its end.
        return frame()->isRunning();
    }

    // backupFolder(2) is the path of today() followed by -backup2. arg() works on the suffix
    // alone, so a percent sign in the photo path does no harm.
    QString backupFolder(int n) const
    {
        return photo() + QDate::currentDate().toString(QStringLiteral("/yyyy-MM-dd"))
            + QStringLiteral("-backup%1").arg(n);
    }

    // Matches backup folders of any date and number, so one that was not expected shows up as
    // well.
    QStringList backupFolders() const
    {
        return QDir(photo()).entryList({ QStringLiteral("*-backup*") }, QDir::Dirs);
    }

    // Declared first and so destroyed last, after the page and the pipeline that work in it.
    QScopedPointer<QTemporaryDir> root;
    QScopedPointer<IImageTansformThread> pipeline;
    QScopedPointer<IDocument> page;
    QStringList messages;
    // (QDialog result, check box) per question; 2 closes the dialog.
    QList<QPair<int, bool>> backupAnswers;
    // Counts each backup question, including those answered by default, since an empty
    // backupAnswers alone does not show how many were asked.
    int questions = 0;
};

} // namespace batchtest
