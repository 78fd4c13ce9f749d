/*
 * Lays out a page with a scanner board above a Scan button. The button, its Space shortcut and
 * doCaptureImage(false) all lead to one sgButtonClick handler, which logs the capture. Showing the
 * page calls openCamera; the other handlers log what they are told or ignore it.
 */
#include "customui/scanner/iscanner.h"

#include "board/iboard.h"
#include "customui/kit/iitoolbutton.h"
#include "iglobals.h"

#include <QDebug>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

// The board is created before m_token and m_app are assigned, so its creation cannot rely on
// either through the parent pointer.
IScanner::IScanner(IBaseFrame::ITOKEN token, IApplication *app, QWidget *parent)
    : IBaseFrame(parent), m_board(IBoard::createPageBoard(ZK_IBOARD_ENUM::SCENE_SCANNER, this))
{
    m_token = token;
    m_app = app;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the board all the spare height; the button below keeps its own.
    layout->addWidget(m_board, 1);
    IIToolButton *capture = CreateButton(1, tr("Scan"),
                                         QSize(int(120 * IGSQUARERATE), int(36 * IGSQUARERATE)),
                                         QColor(85, 99, 119), int(4 * IGSQUARERATE), this);
    capture->setShortcut(QKeySequence(QStringLiteral("Space")));
    layout->addWidget(capture, 0, Qt::AlignHCenter);
    connect(this, &IBaseFrame::sgButtonClick, this, [](bool, QVariant id) {
        if (id.toInt() == 1)
            qDebug() << "IScanner::capture";
    });
}

void IScanner::openCamera()
{
    qDebug() << "IScanner::openCamera";
}

void IScanner::doCaptureImage(bool flag)
{
    qDebug() << "IScanner::doCaptureImage" << flag;
    // Going through the button keeps a single capture path, and a disabled button blocks this call
    // too. With true, the call is just logged.
    if (!flag)
        button(1)->click();
}

void IScanner::deviceDropped(const bool &connected, const QString &name)
{
    qDebug() << "IScanner::deviceDropped" << connected << name;
}

void IScanner::closeScanner()
{
    qDebug() << "IScanner::closeScanner";
}

void IScanner::hideFrames(int type)
{
    qDebug() << "IScanner::hideFrames" << type;
}

void IScanner::slScannerError(const IImageTansformThread::ErrorCode &code)
{
    qDebug() << "IScanner::slScannerError" << code;
}

void IScanner::slScannerImage(const QImage &, const QString &path, const QImage &, const QString &)
{
    qDebug() << "IScanner::slScannerImage" << path;
}

void IScanner::slScheduleValue(const int &value)
{
    Q_UNUSED(value);
}

void IScanner::showEvent(QShowEvent *event)
{
    // Runs every time the page is shown, not just the first, so openCamera has to cope with
    // repeated calls.
    openCamera();
    IBaseFrame::showEvent(event);
}
