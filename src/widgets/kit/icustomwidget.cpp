/*
 * Paints a dialog's body, title strip and close button itself and handles the mouse the way a
 * system title bar would. An empty title selects a bare mode: paintEvent draws just the m_bgColor2
 * body and the mouse handlers pass events straight on to QDialog. With a title, a press can set
 * m_closePressed, m_dragging or both, moves and the release act on those flags, and closeRect
 * gives painting and hit testing the same square.
 */
#include "icustomwidget.h"

#include "iitoolbutton.h"
#include "iroundedmask.h"
#include "kit/iglobals_ui.h"
#include "kitresources.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

ICustomWidget::ICustomWidget(QWidget *parent)
    : ICustomWidget(QString(), false, parent)
{
}

ICustomWidget::ICustomWidget(const QString &title, QWidget *parent)
    : ICustomWidget(title, false, parent)
{
}

ICustomWidget::ICustomWidget(const QString &title, const bool &closeButton, QWidget *parent)
    : QDialog(parent)
    , m_title(title)
    , m_closeButton(closeButton)
{
    initKitResources();
    m_radius = 10 * IGSQUARERATE;
    m_bgColor = QColor(242, 242, 242);
    m_bgColor2 = QColor(0, 0, 0, 200);
    // A virtual call from a constructor runs this class's InitData, not an override in a derived
    // class. m_radius must be set before it, since the mask is built from it.
    InitData();
}

void ICustomWidget::InitData()
{
    m_closePressed = false;
    m_dragging = false;
    m_moveIcon = false;
    m_movable = false;
    m_titleFontSize = 12;
    m_titlePos = LEFT;
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    if (!m_mask)
        m_mask = new IRoundedMask(this, m_radius);
}

void ICustomWidget::setBackgroundColor(const QColor &color)
{
    m_bgColor = color;
    update();
}

void ICustomWidget::setBackgroundColor2(const QColor &color)
{
    m_bgColor2 = color;
    update();
}

void ICustomWidget::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

void ICustomWidget::setTitleBackgroundColor(const QColor &color)
{
    m_titleBgColor = color;
    update();
}

void ICustomWidget::setBorder(const int &width, const QColor &color)
{
    m_borderColor = color;
    // Truncated to whole pixels: 3 at a scale of 1.5 gives 4. A result of 0 means no border in
    // paintEvent.
    m_borderWidth = int(width * IGSQUARERATE);
    update();
}

void ICustomWidget::setTitle(const QString &text, const int &size, ICustomWidget::TitlePos pos)
{
    m_title = text;
    m_titleFontSize = size;
    m_titlePos = pos;
    update();
}

void ICustomWidget::setTitlePos(ICustomWidget::TitlePos pos)
{
    setTitle(m_title, m_titleFontSize, pos);
}

void ICustomWidget::setTitleTxt(const QString &text)
{
    setTitle(text, m_titleFontSize, LEFT);
}

void ICustomWidget::setTitleFontSize(const int &size)
{
    setTitle(m_title, size, LEFT);
}

void ICustomWidget::setMoveState(const bool &movable)
{
    m_movable = movable;
}

void ICustomWidget::setCloseButtonState(const bool &shown)
{
    m_closeButton = shown;
    update();
}

void ICustomWidget::setMoveIcon(const bool &moveIcon)
{
    m_moveIcon = moveIcon;
    update();
}

bool ICustomWidget::hasMoveIcon()
{
    return m_moveIcon;
}

void ICustomWidget::insertButton(QVariant id, IIToolButton *button)
{
    storeButton(id, button);
    connect(button, &IIToolButton::sgButtonClick, this, &ICustomWidget::sgButtonClick);
}

QRectF ICustomWidget::closeRect() const
{
    // At scale 1 and width 400 this is the square from (364, 10), 20 wide: 16 from the right edge
    // and centred in the 40 high strip.
    const double s = IGSQUARERATE;
    const int c = int(20 * s);
    return QRectF(width() - 16 * s - c, (40 * s - c) / 2, c, c);
}

void ICustomWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const double s = IGSQUARERATE;
    const double w = width();
    const double h = height();
    const double r = m_radius;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    if (m_title.isEmpty()) {
        painter.setBrush(m_bgColor2);
        painter.drawRoundedRect(QRectF(0, 0, w, h), r, r);
        return;
    }

    if (m_borderWidth > 0)
        painter.setPen(QPen(QBrush(m_borderColor), m_borderWidth, Qt::SolidLine, Qt::SquareCap,
                            Qt::BevelJoin));
    painter.setBrush(m_bgColor);
    painter.drawRoundedRect(QRectF(0, 0, w, h), r, r);
    if (m_borderWidth > 0)
        painter.setPen(Qt::NoPen);
    // Under a mask (no compositor) the corners are cut a little rounder: the border follows them.
    const qreal maskRadius = m_mask ? m_mask->maskRadius() : 0;
    if (m_borderWidth > 0 && maskRadius > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QBrush(m_borderColor), m_borderWidth));
        painter.drawRoundedRect(QRectF(0, 0, w, h), maskRadius, maskRadius);
        painter.setPen(Qt::NoPen);
    }

    painter.setBrush(m_titleBgColor);
    painter.drawRoundedRect(QRectF(0, 0, w, 40 * s), r, r);
    // Squares off the strip's lower corners and leaves the upper ones rounded; this holds while
    // the radius is at most 20 * s, and the default is 10 * s.
    painter.fillRect(QRectF(0, 20 * s, w, 20 * s), m_titleBgColor);

    int align = -1;
    if (m_titlePos == LEFT)
        align = Qt::AlignLeft;
    else if (m_titlePos == CENTER)
        align = Qt::AlignHCenter;
    else if (m_titlePos == RIGHT)
        align = Qt::AlignRight;
    if (align >= 0) {
        painter.setFont(uiFont(m_titleFontSize, 75));
        painter.setPen(m_titleColor);
        painter.drawText(QRectF(16 * s, 0, w - 32 * s, 40 * s), align | Qt::AlignVCenter, m_title);
        painter.setPen(Qt::NoPen);
    }

    if (m_closeButton) {
        QRectF rect = closeRect();
        if (m_closePressed) {
            const int shift = int(rect.width()) / 10;
            rect.translate(shift, shift);
        }
        QSvgRenderer renderer(QStringLiteral(":/title/title/tclosenormal.svg"));
        renderer.render(&painter, rect);
    }
}

void ICustomWidget::mousePressEvent(QMouseEvent *event)
{
    if (!m_title.isEmpty() && event->button() == Qt::LeftButton) {
        const QPoint point = event->localPos().toPoint();
        if (m_closeButton && !m_moveIcon && closeRect().contains(point)) {
            m_closePressed = true;
            update();
        }
        // A press on the close button lies in the strip too, so both flags can be set;
        // mouseMoveEvent then gives the close press precedence and does not move the dialog.
        if (m_movable && point.y() <= 40 * IGSQUARERATE) {
            m_dragging = true;
            // The cursor's distance from the dialog's corner: a press at (500, 310) on a dialog at
            // (480, 300) keeps (20, 10), and a cursor at (600, 400) then puts it at (580, 390).
            m_dragOffset = event->screenPos().toPoint() - pos();
        }
    }
    QDialog::mousePressEvent(event);
}

void ICustomWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_title.isEmpty() && m_movable && m_dragging && !m_closePressed) {
        move(event->screenPos().toPoint() - m_dragOffset);
        if (m_moveIcon)
            setMoveIcon(false);
    }
    QDialog::mouseMoveEvent(event);
}

void ICustomWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_title.isEmpty()) {
        if (m_closePressed) {
            // Releasing outside the square drops the press without closing.
            if (closeRect().contains(event->localPos().toPoint()))
                close();
            m_closePressed = false;
            update();
        }
        m_dragging = false;
    }
    QDialog::mouseReleaseEvent(event);
}

namespace {

// A function-local static is built on first use, so setKeyHook works even during the static
// initialisation of another source file. One hook serves all dialogs; setting another replaces it.
std::function<void(const QKeyEvent *)> &keyHook()
{
    static std::function<void(const QKeyEvent *)> hook;
    return hook;
}

} // namespace

void ICustomWidget::setKeyHook(std::function<void(const QKeyEvent *)> hook)
{
    keyHook() = std::move(hook);
}

void ICustomWidget::keyPressEvent(QKeyEvent *event)
{
    // The hook gets the event as const and returns nothing, so it cannot hold a key back: QDialog
    // still handles it, Escape included.
    if (keyHook())
        keyHook()(event);
    QDialog::keyPressEvent(event);
}

void ICustomWidget::closeEvent(QCloseEvent *event)
{
    // Emitted before QDialog::closeEvent, which rejects a visible dialog, so directly connected
    // listeners run ahead of reject.
    emit sgClose();
    QDialog::closeEvent(event);
}
