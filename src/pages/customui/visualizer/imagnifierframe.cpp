#include "customui/visualizer/imagnifierframe.h"

#include "kit/iglobals_ui.h"
#include "kit/ikitapplication.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The label's size in pixels; the grab is half of it.
QSize labelSize()
{
    return QSize(int(500 * IGSQUARERATE), int(300 * IGSQUARERATE));
}

} // namespace

IMagnifierFrame::IMagnifierFrame(IKitApplication *app, QWidget *parent)
    : ICustomWidget(tr("Magnifier"), true, parent)
    , m_app(app)
{
    setMoveState(true);
    m_label = createBlackLabel(QString(), this);
    m_label->setFixedSize(labelSize());

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(m_label);
    row->addStretch();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(int(6 * IGSQUARERATE), int((6 + 40) * IGSQUARERATE),
                               int(6 * IGSQUARERATE), int(6 * IGSQUARERATE));
    column->addStretch();
    column->addLayout(row);
    column->addStretch();
    adjustSize();

    connect(
        this, &ICustomWidget::sgClose, this, [this] { setFrameVisible(false); },
        Qt::DirectConnection);
}

void IMagnifierFrame::setFrameVisible(const bool &visible)
{
    if (!visible) {
        stopFollowing();
        setVisible(false);
        return;
    }
    // Against the right of an area as wide as the page, just below the usable area's top.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const int pageWidth = parentWidget() ? parentWidget()->width() : width();
    move(available.left() + pageWidth - width(), int(available.top() + 40 * IGSQUARERATE));
    if (!m_following && m_app)
        m_following = connect(IKitApplication::instance(), &IKitApplication::sgGMouseMoveEvent,
                              this, &IMagnifierFrame::slGMouseMoveEvent);
    setVisible(true);
}

void IMagnifierFrame::slGMouseMoveEvent(QMouseEvent *event)
{
    if (!event)
        return;
    const QPoint global = event->globalPos();
    QScreen *screen = QGuiApplication::screenAt(global);
    if (!screen)
        return;
    const QSize label = labelSize();
    const int w = int(std::lround(label.width() * 0.5));
    const int h = int(std::lround(label.height() * 0.5));
    const QPixmap grab = screen->grabWindow(0, global.x() - w / 2, global.y() - h / 2, w, h);
    if (grab.isNull())
        return;
    const int ratio = std::max(1, int(qApp->devicePixelRatio()));
    QPixmap shown = grab.scaled(label.width() * ratio, label.height() * ratio,
                                Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // scaled() drops the ratio: without it, at scale 2 the label would show a quarter of the
    // picture, off the pointer.
    shown.setDevicePixelRatio(ratio);
    m_label->setPixmap(shown);
}

void IMagnifierFrame::hideEvent(QHideEvent *event)
{
    // A window manager's unmap (the main window minimised) leaves it shown to Qt.
    if (!event->spontaneous())
        stopFollowing();
    ICustomWidget::hideEvent(event);
}

void IMagnifierFrame::stopFollowing()
{
    if (m_following) {
        disconnect(m_following);
        m_following = QMetaObject::Connection();
    }
}
