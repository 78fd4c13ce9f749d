/*
 * Builds the strip that shows captures on a page and lets the user expand it, pick pictures and
 * print or export them. The list holds the items; its count signal shows or hides the strip, and
 * the counter button's click switches between one row and the expanded number. Most item calls are
 * passed straight to the list, but a bare image is first encoded and saved. The long capture modes
 * are passed to the timer panel, which lies over the list and whose results are relayed; starting
 * one hides the counter button, and stop() brings it back.
 */
#include "customui/components/iviewimglist.h"

#include "customui/components/idoccameralist.h"
#include "customui/components/ilistslog.h"
#include "customui/components/ipagehost.h"
#include "customui/components/itimerwidget.h"
#include "ffmpeg/iffmpegapi.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itimemsgbox.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

void toast(const QString &text)
{
    ITimeMsgBox::instance()->showMessageBox(text, 1000, QPoint(-1000, -1000));
}

} // namespace

// ---- counter button ---------------------------------------------------------------------------

IPopupButton::IPopupButton(QWidget *parent)
    : QToolButton(parent)
{
    setCheckable(true);
    // Same width formula as the timer panel, so the button and the panel line up.
    const int width = int(std::lround((isSimplifiedChinese() ? 120 : 140) * IGSQUARERATE));
    setFixedSize(width, int(30 * IGSQUARERATE));
    arrowLabel = new QLabel(this);
    arrowLabel->setFixedSize(13, 8);
    arrowLabel->setScaledContents(true);
    arrowLabel->setPixmap(QPixmap(QStringLiteral(":/doccamera/doccamera/up.svg")));
    countLabel = createColorLabel(QStringLiteral("(120)"), Qt::white, uiFont(10, 50), this);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(15, 0, 15, 0);
    layout->addWidget(createColorLabel(tr("Thumbnail"), Qt::white, uiFont(10, 50), this), 0,
                      Qt::AlignCenter);
    layout->addWidget(countLabel, 0, Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(arrowLabel, 0, Qt::AlignCenter);
    // A radius of half the height makes the ends of the button round.
    setStyleSheet(QStringLiteral("color:white;background:rgba(44, 48, 61, 0.8);border-radius:%1")
                      .arg(height() / 2));
    // Reacts to clicked, which setChecked() does not emit. Code that changes the state itself must
    // use click() or emit clicked, or the arrow and the strip will not follow.
    connect(this, &QToolButton::clicked, this, [this](bool checked) {
        arrowLabel->setPixmap(QPixmap(checked ? QStringLiteral(":/doccamera/doccamera/down.svg")
                                              : QStringLiteral(":/doccamera/doccamera/up.svg")));
        emit sgClicked(checked);
    });
}

void IPopupButton::setCount(const int &n)
{
    countLabel->setText(QStringLiteral(" (%1)").arg(n));
    countLabel->adjustSize();
}

// ---- strip
// ----------------------------------------------------------------------------------------

IViewImglist::IViewImglist(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    m_list = new IDoccameraList(this);
    // The list decides the width of the whole strip.
    setFixedWidth(m_list->width());
    m_popup = new IPopupButton(this);
    m_timer = new ITimerWidget(app, this);
    m_timer->hide();

    m_actionBar = new QWidget(this);
    m_actionBar->hide();
    m_actionBar->setFixedHeight(40);
    m_actionBar->setStyleSheet(
        QStringLiteral("QWidget{color:white;background:rgba(44, 48, 61, 0.8);border-radius:%1;}")
            .arg(m_actionBar->height() / 2));
    auto *bar = new QHBoxLayout(m_actionBar);
    bar->setContentsMargins(12, 0, 12, 0);
    const QStringList tips = { tr("Pdf composite"), tr("Picture printing"), tr("Edit mode") };
    const QStringList icons
        = { QStringLiteral("pdf"), QStringLiteral("print"), QStringLiteral("other") };
    // The id indexes both lists and is the value slButtonClick switches on, so the order here and
    // the cases there must stay in step.
    for (int id = 0; id < 3; ++id) {
        const QString base = QStringLiteral(":/doccamera/doccamera/") + icons[id];
        bar->addWidget(CreateButton(id, tips[id], base + "1.svg", base + "2.svg", base + "2.svg",
                                    QSize(22, 22), false, true, m_actionBar),
                       0, Qt::AlignCenter);
    }

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(m_popup);
    column->addSpacing(5);
    column->addWidget(m_list);
    column->addWidget(m_actionBar);
    auto *panel = new QVBoxLayout;
    panel->addStretch();
    panel->addWidget(m_timer);
    panel->addSpacing(5);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Both layouts share one grid cell, so the timer panel overlaps the list instead of pushing it
    // away. The stretch at the top of each keeps the contents at the bottom.
    grid->addLayout(column, 0, 0);
    grid->addLayout(panel, 0, 0);
    adjustSize();

    connect(m_timer, &ITimerWidget::sgResultInfo, this, &IViewImglist::sgResultInfo);
    connect(m_list, &IDoccameraList::sgCountChange, this, &IViewImglist::slCountChange);
    connect(m_popup, &IPopupButton::sgClicked, this, &IViewImglist::slExpand);
    connect(this, &IBaseFrame::sgButtonClick, this, &IViewImglist::slButtonClick);
    setBackgroundColor(Qt::transparent);
    // The strip stays hidden until slCountChange reports an item or a photo or scanning mode shows
    // it.
    setVisible(false);
}

void IViewImglist::slCountChange(int count)
{
    setVisible(count != 0);
    m_popup->setCount(count);
    if (count == 0) {
        // Emitting clicked by hand turns the arrow and runs slExpand(false), which collapses the
        // list and hides the action bar. The signal does not change the button's own state, so
        // setChecked follows.
        emit m_popup->clicked(false);
        m_popup->setChecked(false);
    } else if (count < expandedItemCount && m_popup->isChecked()) {
        // The expanded row number is applied again when there are fewer items than rows, for
        // example 3 items with expandedItemCount at 4.
        m_list->setItemCounts(expandedItemCount, false);
    }
}

void IViewImglist::slExpand(bool expanded)
{
    m_list->setItemCounts(expanded ? expandedItemCount : 1, false);
    m_actionBar->setVisible(expanded);
}

QStringList IViewImglist::selectedPictures()
{
    // Asks for the selected items and for images only, so a selected video does not count as a
    // picture to print or export.
    const QStringList paths = getAllPath(true, true);
    if (paths.isEmpty())
        toast(tr("Please select an image file first!"));
    return paths;
}

// Switching to the document page needs no selection, while printing and exporting stop after the
// toast when nothing is selected. Without a page host no action is taken.
void IViewImglist::slButtonClick(bool checked, QVariant id)
{
    Q_UNUSED(checked);
    IPageHost *host = IPageHost::of(m_app);
    switch (id.toInt()) {
    case 2:
        if (host)
            host->switchPage(IBaseFrame::DOCUMENT, true);
        break;
    case 1: {
        const QStringList paths = selectedPictures();
        if (!paths.isEmpty() && host)
            host->printView(paths);
        break;
    }
    case 0: {
        const QStringList paths = selectedPictures();
        if (!paths.isEmpty() && host)
            host->exportPdf(paths);
        break;
    }
    default:
        break;
    }
}

bool IViewImglist::insertItemx(QImage image)
{
    // The same settings object is read again below for the replace targets and the allocated
    // number, so it has to live through the whole save.
    CaptureSettings settings = CaptureSettings::fromSettings();
    const QString target
        = IImageTansformThread::savePath(settings, appSettings().photoFormat, QString(), false);
    // The picture is encoded in memory first, so an encoder error is found before anything is
    // written to the target.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format follows the suffix of the chosen path: a name ending in ".png" is written as PNG.
    QImageWriter writer(&buffer, QFileInfo(target).suffix().toLatin1());
    IImageTansformThread::WriteResult written;
    if (!writer.write(image)) {
        // Only the reason is filled in here; the failure branch below relies on a fresh
        // WriteResult having ok false.
        written.reason = writer.errorString();
    } else {
        // Replacing is allowed only when the settings name replace targets.
        const auto mode = settings.replaceTargets.isEmpty()
            ? IImageTansformThread::WriteMode::NoReplace
            : IImageTansformThread::WriteMode::Replace;
        written = IImageTansformThread::writeBytes(bytes, target, mode);
    }
    if (!written.ok) {
        qCCritical(lcLists) << "cannot save the strip picture" << target << written.reason;
        // The number is released on failure alone; after a successful save it stays taken by the
        // new file.
        IImageTansformThread::markAllocationFailed(settings.allocatedNumber);
        IImageTansformThread::giveBackFileNumber();
        toast(tr("The picture could not be saved: %1").arg(written.reason));
        return false;
    }
    const QSize box(150, 150);
    // On a scaled display the thumbnail is made from the saved file instead of the image in
    // memory. This must come after the write, since it reads written.path.
    if (qApp->devicePixelRatio() > 1.0)
        image = loadLocalImage(written.path, box);
    // Fits the picture into the box and keeps its proportions: 3000x2000 becomes 150x100. The list
    // gets the path the write reported, not the requested one.
    m_list->insertItemx(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                        written.path, QImage(), QString());
    return true;
}

void IViewImglist::insertItemx(const QImage &thumb, const QString &path, const QImage &thumb2,
                               const QString &path2)
{
    m_list->insertItemx(thumb, path, thumb2, path2);
}

void IViewImglist::insertItemx(const int &kind, const QString &path)
{
    m_list->insertItemx(kind, path);
}

QString IViewImglist::insertBarcodeInfo(QString path, QString text)
{
    return m_list->insertBarcodeInfo(path, text);
}

void IViewImglist::clearItem(bool selectedOnly)
{
    m_list->clearItem(selectedOnly);
}

void IViewImglist::setSelectAll(bool select)
{
    m_list->setSelectAll(select);
}

int IViewImglist::count() const
{
    return m_list->count();
}

void IViewImglist::getAllThumbnail(QStringList &paths, QList<QImage> &thumbs,
                                   const bool &imagesOnly) const
{
    m_list->getAllThumbnail(paths, thumbs, imagesOnly);
}

void IViewImglist::getLastThumbnail(QStringList &paths, QList<QImage> &thumbs,
                                    const bool &imagesOnly) const
{
    m_list->getLastThumbnail(paths, thumbs, imagesOnly);
}

QStringList IViewImglist::getAllPath(const bool &selectedOnly, const bool &imagesOnly) const
{
    return m_list->getAllPath(selectedOnly, imagesOnly);
}

QStringList IViewImglist::getBeginPath(const int &n, const bool &imagesOnly) const
{
    return m_list->getBeginPath(n, imagesOnly);
}

QStringList IViewImglist::getLastPath(const int &n, const bool &imagesOnly) const
{
    return m_list->getLastPath(n, imagesOnly);
}

QStringList IViewImglist::getLastPathInCaptureOrder(const int &n, const bool &imagesOnly) const
{
    return m_list->getLastPathInCaptureOrder(n, imagesOnly);
}

bool IViewImglist::startRecordVideo()
{
    m_popup->hide();
    m_actionBar->hide();
    if (!m_timer->startRecordVideo())
        return false;
    // The entry is added while the recording is still running. The path is read after the start
    // has succeeded, so a refused start adds no item.
    insertItemx(IDoccameraList::VideoItem, IFFmpegApi::instance()->recordVideoPath());
    m_list->setItemCounts(1, false);
    return true;
}

bool IViewImglist::startTimelapse(int intervalSeconds)
{
    m_popup->hide();
    m_actionBar->hide();
    m_timer->startTimelapse(intervalSeconds);
    // As with a recording, the video gets its entry at the start, and its path is read once the
    // timer panel has been started.
    insertItemx(IDoccameraList::VideoItem, IFFmpegApi::instance()->synthesisVideoPath());
    m_list->setItemCounts(1, false);
    return true;
}

bool IViewImglist::startContinuousPhoto(int count, int intervalSeconds)
{
    // click() is used instead of setChecked(false) because it also emits clicked, which collapses
    // the list and hides the action bar.
    if (m_popup->isChecked())
        m_popup->click();
    m_popup->hide();
    // An empty strip is hidden, and a hidden parent would hide the timer panel too. No item is
    // added here that could make the strip appear.
    show();
    return m_timer->startContinuousPhoto(count, intervalSeconds);
}

bool IViewImglist::startAutoScanner()
{
    if (m_popup->isChecked())
        m_popup->click();
    m_popup->hide();
    // Shown for the same reason as in startContinuousPhoto: scanning may begin with an empty
    // strip.
    show();
    return m_timer->startAutoScanner();
}

void IViewImglist::pause()
{
    m_timer->pause();
}

void IViewImglist::resume()
{
    m_timer->resume();
}

void IViewImglist::stop()
{
    // Comes first and without a condition: the timer panel returns early if its mode has already
    // ended, for example after a failed recording, and the counter button must come back then too.
    m_popup->show();
    m_timer->stop();
}

// Failed pictures have to be reported as well: the timer panel opens the next interval, or arms
// the scanner again, only from this call.
void IViewImglist::takephotoFinished(const bool &ok)
{
    m_timer->takephotoFinished(ok);
}

bool IViewImglist::isVideoRecod() const
{
    // isHidden() looks at the panel's own state, so the answer stays right while the strip or its
    // page is not on screen. The type alone is not enough, because it keeps its value after the
    // mode ends. A paused mode still counts, since pausing does not hide the panel.
    return !m_timer->isHidden() && m_timer->type() == ITimerWidget::RecordVideo;
}

bool IViewImglist::isTimelapse() const
{
    return !m_timer->isHidden() && m_timer->type() == ITimerWidget::Timelapse;
}

bool IViewImglist::isTimerTakephoto() const
{
    // Stays true after the last picture of a series, until stop() hides the panel.
    return !m_timer->isHidden() && m_timer->type() == ITimerWidget::ContinuousPhoto;
}

bool IViewImglist::isAutoScanner() const
{
    return !m_timer->isHidden() && m_timer->type() == ITimerWidget::AutoScanner;
}
