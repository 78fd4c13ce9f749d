/*
 * Shows a scanned picture, or a pair, until it is accepted or rejected. setPreviewImage switches
 * the live preview off, keeps pictures and paths in the members and starts the timer; the timer
 * and the Save button both lead to slSave, the other button to slRescanner. Either slot ends the
 * count, switches the preview on again, hides the widget and emits sgSaveImage, with an empty path
 * after a rejection.
 */
#include "customui/components/iautopreviewframe.h"

#include "app/iglobals.h"
#include "camera/icamera.h"
#include "customui/components/ilistslog.h"
#include "customui/components/ipagehost.h"
#include "kit/iitoolbutton.h"
#include "pipeline/iimagetansformthread.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

IAutoPreviewFrame::IAutoPreviewFrame(IKitApplication *app, const QRect &startRect, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_startRect(startRect)
{
    setObjectName(QStringLiteral("sdssdxsd"));
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);

    const QString base = QStringLiteral(":/scanner/scanner/");
    m_save = new IIToolButton(0, tr("Save"), base + "save1.svg", base + "save2.svg",
                              base + "save3.svg", QSize(80, 80), false, true, m_label);
    m_rescan = new IIToolButton(1, tr("Rescan"), base + "rescanner1.svg", base + "rescanner2.svg",
                                base + "rescanner3.svg", QSize(80, 80), false, true, m_label);
    auto *row = new QHBoxLayout(m_label);
    row->setContentsMargins(0, 0, 0, int(50 * IGSQUARERATE));
    row->setSpacing(int(50 * IGSQUARERATE));
    row->addStretch();
    row->addWidget(m_save, 1, Qt::AlignBottom);
    row->addWidget(m_rescan, 1, Qt::AlignBottom);
    row->addStretch();

    m_timer = new QTimer(this);
    m_timer->setInterval(3000);
    connect(m_timer, &QTimer::timeout, this, &IAutoPreviewFrame::slSave);
    connect(m_save, &IIToolButton::sgButtonClick, this, &IAutoPreviewFrame::slSave);
    connect(m_rescan, &IIToolButton::sgButtonClick, this, &IAutoPreviewFrame::slRescanner);
    // Hidden from the start, so slSave returns early until a picture has been set.
    hide();
}

void IAutoPreviewFrame::setAutoSaveInterval(int ms)
{
    m_timer->setInterval(ms);
}

bool IAutoPreviewFrame::isCounting() const
{
    return m_timer->isActive();
}

void IAutoPreviewFrame::setPreviewFlag(bool on)
{
    if (m_app)
        ICamera::instance()->setPreviewFlag(on);
}

// Fits the picture into the box undistorted: with IGSQUARERATE 1 a 3000 x 2000 picture becomes 150
// x 100, or 75 x 50 as one of a pair.
QImage IAutoPreviewFrame::thumbnail(const QImage &picture, bool half)
{
    const QSize box(int((half ? 75 : 150) * IGSQUARERATE), int(150 * IGSQUARERATE));
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void IAutoPreviewFrame::setPreviewImage(const QImage &picture, const QString &path,
                                        const QImage &picture2, const QString &path2)
{
    setPreviewFlag(false);
    m_path = path;
    m_picture = picture;
    m_label->setPixmap(QPixmap::fromImage(picture));
    // Cleared first, so a single scan after a pair does not keep the old second picture, by which
    // slSave chooses between one and two thumbnails.
    m_path2.clear();
    m_picture2 = QImage();
    if (!path2.isEmpty()) {
        m_path2 = path2;
        m_picture2 = picture2;
    }
    show();
    raise();
    auto *animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(200);
    animation->setStartValue(m_startRect);
    // Moves each edge in by 50: 800 x 600 at (0, 0) ends as 700 x 500 at (50, 50).
    animation->setEndValue(m_startRect.adjusted(50, 50, -50, -50));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    m_timer->start();
}

void IAutoPreviewFrame::slSave()
{
    // The timer is not single shot and would fire again. isHidden() is about this widget alone, so
    // a count that ends while only the parent is hidden still saves.
    m_timer->stop();
    // A late timeout or a second click finds the preview hidden.
    if (isHidden())
        return;
    setPreviewFlag(true);
    hide();
    IImageTansformThread::settleKeptOriginal(m_path, true);
    if (m_picture2.isNull())
        emit sgSaveImage(thumbnail(m_picture, false), m_path, QImage(), m_path2);
    else
        emit sgSaveImage(thumbnail(m_picture, true), m_path, thumbnail(m_picture2, true), m_path2);
}

void IAutoPreviewFrame::slRescanner()
{
    m_timer->stop();
    setPreviewFlag(true);
    IPageHost *host = IPageHost::of(m_app);
    if (IBaseFrame *scanner = host ? host->page(IBaseFrame::SCANNER) : nullptr)
        scanner->setButtonEnable(1, true);
    hide();
    // A rescan that replaced a picture puts the original back; a new scan's file goes.
    const bool replaced = IImageTansformThread::settleKeptOriginal(m_path, false);
    // The order of the tests matters: the number is given back only once the file is really
    // removed, and the log line appears only when that was refused.
    if (!replaced && !m_path.isEmpty() && QFile::remove(m_path)
        && !IImageTansformThread::giveBackFileNumber(m_path))
        qCInfo(lcLists) << "file number kept: another number was taken since" << m_path;
    emit sgSaveImage(QImage(), QString(), QImage(), QString());
}
