/*
 * Draws two kinds of circular colour button. IIColorButton keeps a colour, a size and a selected
 * flag, and paintEvent turns them into a disc or a wheel of sectors, with a ring around it when
 * selected. IIColorButton2 leaves the drawing to a style sheet, which updateStyle rebuilds
 * whenever one of its colours or its radius changes. Both rely on the IIToolButton constructor to
 * report clicks with the button's id.
 */
#include "iicolorbutton.h"

#include "app/iglobals.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

struct Sector
{
    // Degrees counter-clockwise from three o'clock, as QPainterPath::arcTo counts them. Each
    // sector is drawn 72 wide, so the last one, 288 + 72 = 360, closes the circle.
    int start;
    QColor color;
};

// clang-format off
const Sector kWheel[] = {
    {0, Qt::red}, {72, Qt::blue}, {144, Qt::yellow}, {216, Qt::magenta}, {288, Qt::green},
};
// clang-format on

QString spacedRgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

} // namespace

IIColorButton::IIColorButton(QVariant id, const QColor &color, const bool &checkable,
                             const QSize &size, QWidget *parent)
    : IIToolButton(id, parent)
    , m_buttonSize(size)
    , m_color(color)
    , m_selected(false)
    , m_colorCheckable(checkable)
{
    // Although CreateUI is virtual, this call runs the version of this class, since a subclass is
    // not yet constructed here.
    CreateUI();
}

// Meant to run once: it replaces the design size by the scaled one, so a second run would scale it
// again and connect clicked twice.
void IIColorButton::CreateUI()
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_buttonSize = scaledSize(m_buttonSize);
    setFixedSize(m_buttonSize);
    if (m_colorCheckable)
        setCheckable(true);
    // The base constructor connected clicked earlier, so slots directly connected to sgButtonClick
    // run before m_selected changes and should go by the checked value they receive. On a button
    // that isn't checkable, checked is false.
    connect(this, &QToolButton::clicked, this, [this](bool checked) {
        m_selected = checked;
        update();
    });
}

QColor IIColorButton::buttonColor()
{
    return m_color;
}
QSize IIColorButton::buttonSize()
{
    return m_buttonSize;
}
bool IIColorButton::selectState()
{
    return m_selected;
}
QVariant IIColorButton::buttonId()
{
    return m_id;
}

void IIColorButton::setSelectState(const bool &selected)
{
    // setChecked doesn't emit clicked, so the flag has to be set here too. On a button that isn't
    // checkable it has no visible effect, as the ring needs both.
    m_selected = selected;
    setChecked(selected);
    update();
}

void IIColorButton::setButtonSize(const QSize &size)
{
    m_buttonSize = size;
    setFixedSize(size);
}

void IIColorButton::setButtonColor(const QColor &color)
{
    m_color = color;
    update();
}

// The sector is centred on the origin, so the caller must first translate the painter to the
// middle of the button. Positive angles run counter-clockwise.
void IIColorButton::gradientSector(QPainter *painter, int radius, int startAngle, int sweepLength,
                                   int unused, QColor color)
{
    Q_UNUSED(unused);
    QPainterPath path;
    path.moveTo(0, 0);
    path.arcTo(QRectF(-radius, -radius, 2 * radius, 2 * radius), startAngle, sweepLength);
    path.closeSubpath();
    painter->fillPath(path, QBrush(color));
}

// Cuts a disc of radius minus width out of a pie sector: radius 20 and width 2 leave the band from
// 18 to 20. A sweep of 360 gives a full ring. It needs the same translated painter as
// gradientSector.
void IIColorButton::gradientArc(QPainter *painter, int radius, int startAngle, int sweepLength,
                                int width, QColor color)
{
    QPainterPath sector;
    sector.moveTo(0, 0);
    sector.arcTo(QRectF(-radius, -radius, 2 * radius, 2 * radius), startAngle, sweepLength);
    sector.closeSubpath();
    const int inner = radius - width;
    QPainterPath disc;
    disc.addEllipse(QRectF(-inner, -inner, 2 * inner, 2 * inner));
    painter->fillPath(sector.subtracted(disc), QBrush(color));
}

void IIColorButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const int w = width();
    const int h = height();
    // Width of the ring, the gap and the black rim, at least 2 pixels: 2 up to rate 1.0, 3 at 1.5.
    const int c = int(2 * qMax(IGSQUARERATE, 1.0));
    // An exact match with black at alpha 0; another colour with alpha 0 is painted as a plain
    // disc.
    const bool wheel = m_color == QColor(Qt::transparent);
    const bool checkable = isCheckable();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    if (wheel) {
        // Leaves room for a gap and the ring. With w 40 and c 2 the wheel ends at 16 and the ring
        // covers 18 to 20. Without a ring the wheel grows to 18 and the black disc shows as a rim.
        int radius = w / 2 - 2 * c;
        if (!checkable) {
            painter.setBrush(Qt::black);
            painter.drawEllipse(rect());
            radius = w / 2 - c;
        }
        // The move to the centre is undone afterwards, because the ring below translates again and
        // would otherwise land half a button off.
        painter.save();
        painter.translate(w / 2, h / 2);
        for (const Sector &s : kWheel)
            gradientSector(&painter, radius, s.start, 72, 0, s.color);
        painter.restore();
    } else if (checkable) {
        painter.setBrush(m_color);
        painter.drawEllipse(rect().adjusted(2 * c, 2 * c, -2 * c, -2 * c));
    } else {
        painter.setBrush(Qt::black);
        painter.drawEllipse(rect());
        painter.setBrush(m_color);
        painter.drawEllipse(rect().adjusted(c, c, -c, -c));
    }

    if (checkable && m_selected) {
        painter.translate(w / 2, h / 2);
        if (wheel) {
            for (const Sector &s : kWheel)
                gradientArc(&painter, w / 2, s.start, 72, c, s.color);
        } else {
            gradientArc(&painter, w / 2, 0, 360, c, m_color);
        }
    }
}

IIColorButton2::IIColorButton2(QVariant id, const QColor &color, const bool &checkable,
                               const QSize &size, double radius, QWidget *parent)
    : IIToolButton(id, parent)
    , m_radius(radius)
    , m_color(color)
{
    updateStyle();
    if (checkable)
        setCheckable(true);
    // A side of 15 at rate 1.5 becomes 23 here, where scaledSize would give 22.
    m_size = QSize(qRound(size.width() * IGSQUARERATE), qRound(size.height() * IGSQUARERATE));
    setFixedSize(m_size);
}

void IIColorButton2::setColor(const QColor &color)
{
    m_color = color;
    updateStyle();
}

void IIColorButton2::setBGColor(const QColor &color)
{
    m_bgColor = color;
    updateStyle();
}

void IIColorButton2::setRadius(const double &radius)
{
    m_radius = radius;
    updateStyle();
}

// The stops at about 0.48 and 0.52 lie close together, which gives the disc a sharp but smooth
// edge. They count in parts of the gradient radius: with 0.7 the edge lies at 0.7 * 0.48 = 0.34 of
// the button from its centre, a disc about 27 pixels wide on a 40 pixel button. Outside it the
// button is clear, or filled with m_bgColor while checked.
void IIColorButton2::updateStyle()
{
    // clang-format off
    static const char *const tmpl = "QToolButton{border:none;border-radius:%1px;background-color: qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:%2, fx:0.5, fy:0.5, stop:0 %3, stop:0.479904 %3, stop:0.522685 rgba(0, 0, 0, 0), stop:1 rgba(0, 0, 0, 0));}QToolButton::checked{background-color: qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:%2, fx:0.5, fy:0.5, stop:0 %3, stop:0.479904 %3, stop:0.522685 %4, stop:1 %4);}";
    // clang-format on
    setStyleSheet(QString::fromLatin1(tmpl)
                      .arg(6 * IGSQUARERATE)
                      .arg(m_radius)
                      .arg(spacedRgba(m_color))
                      .arg(spacedRgba(m_bgColor)));
}
