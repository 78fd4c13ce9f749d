/*
 * Builds the page as a board above a single capture button and logs the calls it receives. The
 * Space key and doCaptureImage(false) both go through that button, so a capture has one entry
 * point, the sgButtonClick handler. Showing the page calls openCamera(), and a NoImage error gives
 * the file number back.
 */
#include "customui/doccamera/idoccamera.h"

#include "board/iboard.h"
#include "customui/kit/iitoolbutton.h"
#include "iglobals.h"

#include <QDebug>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

// The board is made in the initialiser list with the page as parent, so it exists before the
// layout takes it.
IDoccamera::IDoccamera(IBaseFrame::ITOKEN token, IApplication *app, QWidget *parent)
    : IBaseFrame(parent), m_board(IBoard::createPageBoard(ZK_IBOARD_ENUM::SCENE_DOCCAMERA, this))
{
    m_token = token;
    m_app = app;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_board, 1);
    IIToolButton *capture = CreateButton(1, tr("Capture"),
                                         QSize(int(120 * IGSQUARERATE), int(36 * IGSQUARERATE)),
                                         QColor(85, 99, 119), int(4 * IGSQUARERATE), this);
    capture->setShortcut(QKeySequence(QStringLiteral("Space")));
    layout->addWidget(capture, 0, Qt::AlignHCenter);
    // The signal is shared by the page's buttons; the id tells which one was pressed.
    connect(this, &IBaseFrame::sgButtonClick, this, [](bool, QVariant id) {
        if (id.toInt() == 1)
            qDebug() << "IDoccamera::capture";
    });
}

void IDoccamera::openCamera()
{
    qDebug() << "IDoccamera::openCamera";
}

void IDoccamera::doCaptureImage(bool flag)
{
    qDebug() << "IDoccamera::doCaptureImage" << flag;
    // Goes through click(), so a disabled button also blocks this call. With true, nothing is
    // triggered.
    if (!flag)
        button(1)->click();
}

void IDoccamera::deviceDropped(const bool &connected, const QString &name)
{
    qDebug() << "IDoccamera::deviceDropped" << connected << name;
}

void IDoccamera::closeDoccamera()
{
    qDebug() << "IDoccamera::closeDoccamera";
}

void IDoccamera::hideFrames(int type)
{
    qDebug() << "IDoccamera::hideFrames" << type;
}

void IDoccamera::ResetBoard()
{
    qDebug() << "IDoccamera::ResetBoard";
}

void IDoccamera::slDoccameraError(const IImageTansformThread::ErrorCode &code)
{
    qDebug() << "IDoccamera::slDoccameraError" << code;
    // A capture that produced nothing returns its file number when none was taken since.
    if (code == IImageTansformThread::NoImage)
        IImageTansformThread::giveBackFileNumber();
}

void IDoccamera::slIDCardInfo(QStringList texts)
{
    qDebug() << "IDoccamera::slIDCardInfo" << texts;
}

void IDoccamera::slDoccameraImage(QImage, QString path)
{
    qDebug() << "IDoccamera::slDoccameraImage" << path;
}

void IDoccamera::slBarcodeIdentify(QString text, QString path)
{
    qDebug() << "IDoccamera::slBarcodeIdentify" << text << path;
}

void IDoccamera::slScheduleValue(const int &value)
{
    Q_UNUSED(value);
}

void IDoccamera::showEvent(QShowEvent *event)
{
    // Runs at each show event, also when the window is restored, so openCamera() must bear
    // repeated calls.
    openCamera();
    IBaseFrame::showEvent(event);
}
