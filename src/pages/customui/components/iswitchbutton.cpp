/*
 * Paints an on/off switch and animates its knob. A press or setSwitchStatus changes m_checked,
 * emits statusChanged and calls startMotion, which sets the target m_endX; timer ticks then move
 * m_startX, the knob's current offset, towards it, and each repaint draws the knob there. The
 * delegate methods at the end forward to their base class.
 */
#include "customui/components/iswitchbutton.h"

#include "kit/iglobals_ui.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

ISwitchButton::ISwitchButton(QWidget *parent)
    : QWidget(parent)
    , m_space(int(2 * IGSQUARERATE))
    , m_radius(int(5 * IGSQUARERATE))
    , m_textOn(tr("On"))
    , m_textOff(tr("Off"))
    , m_timer(new QTimer(this))
{
    setFixedSize(int(65 * IGSQUARERATE), int(24 * IGSQUARERATE));
    m_timer->setInterval(30);
    // Connected by name at run time, so updateValue must stay declared under slots, and a rename
    // on one side isn't caught by the compiler.
    connect(m_timer, SIGNAL(timeout()), this, SLOT(updateValue()));
}

// m_checked is set before the signal, so a receiver calling checked() gets the new state.
void ISwitchButton::setSwitchStatus(const bool &status)
{
    m_checked = status;
    emit statusChanged(m_checked);
    startMotion();
}

// Acts on the press, not the release. The base class isn't called, so the event stays accepted and
// doesn't go on to the parent.
void ISwitchButton::mousePressEvent(QMouseEvent *)
{
    m_checked = !m_checked;
    emit statusChanged(m_checked);
    startMotion();
}

void ISwitchButton::startMotion()
{
    // At least one pixel: a switch under 10 pixels wide would never reach its end.
    m_step = qMax(1, width() / 10);
    // The travel is the width less one knob cell: at 65 by 24 the end is 41 and the step 6.
    // m_startX isn't reset, so a toggle in mid-run turns the knob round where it is.
    m_endX = m_checked ? width() - height() : 0;
    if (m_animation) {
        m_timer->start();
    } else {
        m_startX = m_endX;
        update();
    }
}

// Steps may overshoot, and the tick after that snaps to the end and stops the timer. With step 6
// and end 41, m_startX runs 6, 12 and so on to 42, then the eighth tick sets 41.
void ISwitchButton::updateValue()
{
    if (m_checked) {
        if (m_startX < m_endX) {
            m_startX += m_step;
        } else {
            m_startX = m_endX;
            m_timer->stop();
        }
    } else {
        if (m_startX > m_endX) {
            m_startX -= m_step;
        } else {
            m_startX = m_endX;
            m_timer->stop();
        }
    }
    update();
}

void ISwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    drawBackGround(&painter);
    drawSlider(&painter);
}

void ISwitchButton::drawBackGround(QPainter *painter)
{
    painter->save();
    painter->setPen(QPen(QColor(176, 176, 176), 1));
    QColor fill = m_checked ? m_bgColorOn : m_bgColorOff;
    if (isEnabled())
        fill.setAlpha(60);
    painter->setBrush(fill);
    const int w = width();
    const int h = height();
    const int d = qMin(w, h);
    QPainterPath left;
    left.addEllipse(QRect(0, 0, d, d));
    QPainterPath right;
    right.addEllipse(QRect(w - d, 0, d, d));
    QPainterPath middle;
    middle.addRect(QRect(d / 2, 0, w - d, h));
    // United into one path so that the pen draws a single outline, without the inner edges of
    // circles and rectangle.
    painter->drawPath(left.united(middle).united(right));

    painter->setFont(uiFont(12, QFont::Normal));
    painter->setPen(m_textColor);
    // Room kept free for the knob: at 65 by 24 with a space of 2 and a rate of 1 it is 24 - 4 - 5
    // = 15. The text is centred in the other 50 pixels, on the side away from the knob.
    const int offset = int(d - 2 * m_space - 5 * IGSQUARERATE);
    if (m_checked)
        painter->drawText(QRect(0, 0, w - offset, h), Qt::AlignCenter, m_textOn);
    else
        painter->drawText(QRect(offset, 0, w - offset, h), Qt::AlignCenter, m_textOff);
    painter->restore();
}

void ISwitchButton::drawSlider(QPainter *painter)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_checked ? m_sliderColorOn : m_sliderColorOff);
    // At 65 by 24 with a space of 2 the knob is 20 wide. At the on end it starts at 2 + 41 = 43
    // and stops at 63, leaving the same gap of 2 as on the left.
    const int side = qMin(width(), height()) - 2 * m_space;
    painter->drawEllipse(QRect(m_space + m_startX, m_space, side, side));
    painter->restore();
}

// The setters repaint only for a new value.
#define SWITCH_SETTER(name, type, member)                                                          \
    void ISwitchButton::name(type value)                                                           \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        update();                                                                                  \
    }
// The type must match the slot's declaration and have operator==, which the guard uses.
SWITCH_SETTER(setSpace, int, m_space)
SWITCH_SETTER(setRadius, int, m_radius)
SWITCH_SETTER(setChecked, bool, m_checked)
SWITCH_SETTER(setShowText, bool, m_showText)
SWITCH_SETTER(setShowCircle, bool, m_showCircle)
SWITCH_SETTER(setAnimation, bool, m_animation)
SWITCH_SETTER(setBgColorOn, QColor, m_bgColorOn)
SWITCH_SETTER(setBgColorOff, QColor, m_bgColorOff)
SWITCH_SETTER(setSliderColorOn, QColor, m_sliderColorOn)
SWITCH_SETTER(setSliderColorOff, QColor, m_sliderColorOff)
SWITCH_SETTER(setTextColor, QColor, m_textColor)
SWITCH_SETTER(setTextOn, QString, m_textOn)
SWITCH_SETTER(setTextOff, QString, m_textOff)
#undef SWITCH_SETTER

// ---- IComboxDelegate ----------------------------------------------------------------------

IComboxDelegate::IComboxDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void IComboxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget *IComboxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    return QStyledItemDelegate::createEditor(parent, option, index);
}

// Data moves in two directions: this call fills the editor from the model, setModelData writes the
// edited value back.
void IComboxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
}

void IComboxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    QStyledItemDelegate::setModelData(editor, model, index);
}

void IComboxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}
