/*
 * Shows a button's icon and text through child widgets and swaps their picture and colours with
 * the mouse and check state. Both constructors first run build(), which makes the children and
 * sets the fixed size, then a layout function that measures those children and may widen the
 * button. From then on mouse events, sgButtonClick and checkStateSet() lead to applyLook(), which
 * reads the stored icons and colours. Background mode stays on once a background setter has
 * switched it on.
 */
#include "itexticonbutton.h"

#include "kit/iglobals_ui.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>

ITextIconButton::ITextIconButton(QVariant id, const QString &text, const QString &icon,
                                 const QString &hoverIcon, const QString &checkedIcon, QSize size,
                                 bool checkable, Qt::ToolButtonStyle style, int spacing, int unused,
                                 QWidget *parent)
    : IIToolButton(id, parent)
    , m_spacing(spacing)
{
    Q_UNUSED(unused);
    const int h = scaledSize(size).height();
    // The icon is 4 design pixels lower than the button: at a scale factor of 1 a height of 40
    // gives an icon side of 36.
    build(text, icon, hoverIcon, checkedIcon, size, checkable, int(h - 4 * IGSQUARERATE),
          QStringLiteral("color:%1;"));
    layOutFirst(style);
    connect(this, &IIToolButton::sgButtonClick, this, &ITextIconButton::slClick);
}

ITextIconButton::ITextIconButton(QVariant id, const QString &text, const QString &icon, QSize size,
                                 bool checkable, Qt::ToolButtonStyle style, int spacing, int gap,
                                 QWidget *parent)
    : IIToolButton(id, parent)
    , m_spacing(spacing)
    , m_icon2(icon)
{
    // The indicator pictures take the place of the three state icons, so applyLook() changes only
    // the indicator; the caller's icon waits in m_icon2 and looks the same in every state.
    build(text, QStringLiteral(":/utils/utils/point1.svg"),
          QStringLiteral(":/utils/utils/point3.svg"), QStringLiteral(":/utils/utils/point4.svg"),
          size, checkable, scaled(16), QStringLiteral("color:%1"));
    layOutSecond(style, gap);
    connect(this, &IIToolButton::sgButtonClick, this, &ITextIconButton::slClick);
}

void ITextIconButton::build(const QString &text, const QString &icon, const QString &hoverIcon,
                            const QString &checkedIcon, QSize size, bool checkable, int iconSide,
                            const QString &labelStyle)
{
    setStyleSheet(QStringLiteral("border:none;"));
    m_checkable = checkable;
    setCheckable(checkable);
    m_text = text;
    m_icon = icon;
    m_hoverIcon = hoverIcon;
    m_checkedIcon = checkedIcon;
    m_size = scaledSize(size);
    setFixedSize(m_size);

    m_iconChild = new QToolButton(this);
    // Without this attribute on both children they would take the mouse events over them, and the
    // button would miss presses on its own icon and text.
    m_iconChild->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_iconChild->setIcon(QIcon(icon));
    m_iconChild->setIconSize(QSize(iconSide, iconSide));
    // The layout functions read this child's width before any layout has run, so it must have its
    // real size here.
    m_iconChild->adjustSize();

    m_label = new QLabel(text, this);
    m_label->setFont(uiFont(12, 50));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setStyleSheet(labelStyle.arg(m_normalColor.name()));
    m_label->adjustSize();
}

// Only ever widens, and keeps m_size and the fixed size equal: with a width of 60, a request for
// 75 gives 75 and one for 50 changes nothing.
void ITextIconButton::widenTo(int width)
{
    if (width > m_size.width()) {
        m_size.setWidth(width);
        setFixedSize(m_size);
    }
}

void ITextIconButton::layOutFirst(Qt::ToolButtonStyle style)
{
    const int textWidth = QFontMetrics(m_label->font()).horizontalAdvance(m_label->text());
    const double gap = m_spacing * IGSQUARERATE;
    if (style == Qt::ToolButtonTextBesideIcon) {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_iconChild, 0, Qt::AlignCenter);
        layout->addSpacing(int(gap));
        layout->addWidget(m_label, 0, Qt::AlignCenter);
        layout->addStretch();
        // The fractional gap is cut off once, in the sum: a text of 40, a gap of 7.5 and an icon
        // of 30 give 77, which matches the 7 pixels of spacing added above.
        widenTo(int(textWidth + gap + m_iconChild->width()));
    } else if (style == Qt::ToolButtonTextUnderIcon) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_iconChild, 0, Qt::AlignCenter);
        layout->addSpacing(int(gap));
        layout->addWidget(m_label, 0, Qt::AlignCenter);
        widenTo(textWidth);
    } else {
        // Any other style leaves the icon child alone, without a layout; code that uses layout()
        // has to allow for null.
        m_label->hide();
    }
}

void ITextIconButton::layOutSecond(Qt::ToolButtonStyle style, int gap)
{
    const int textWidth = QFontMetrics(m_label->font()).horizontalAdvance(m_label->text());
    const double spacing = m_spacing * IGSQUARERATE;
    if (style == Qt::ToolButtonTextBesideIcon) {
        const int h = m_size.height();
        m_iconChild2 = new QToolButton(this);
        m_iconChild2->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_iconChild2->setIconSize(QSize(h, h));
        m_iconChild2->setIcon(QIcon(m_icon2));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_iconChild2);
        layout->addSpacing(int(spacing));
        layout->addWidget(m_iconChild);
        layout->addSpacing(int(gap * IGSQUARERATE));
        layout->addWidget(m_label);
        // The second icon child's width is the one it has as created, before any layout.
        widenTo(int(textWidth + gap * IGSQUARERATE + m_iconChild->width() + spacing
                    + m_iconChild2->width()));
    } else if (style == Qt::ToolButtonTextUnderIcon) {
        m_iconChild2 = new QToolButton(this);
        m_iconChild2->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_iconChild2->setIcon(QIcon(m_icon2));
        // Widening comes before the side is computed, because the lower icon follows the final
        // width: at a scale factor of 1 a width of 100 gives a side of 80.
        widenTo(int(textWidth + 10 * IGSQUARERATE + m_iconChild->width()));
        const int side = int(m_size.width() - 20 * IGSQUARERATE);
        m_iconChild2->setIconSize(QSize(side, side));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(m_iconChild);
        row->addSpacing(scaled(10));
        row->addWidget(m_label);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The row was made without a parent; addLayout() hands it over to the outer layout, which
        // then owns it.
        layout->addLayout(row);
        layout->addSpacing(int(spacing));
        layout->addWidget(m_iconChild2, 0, Qt::AlignRight);
    } else {
        m_label->hide();
    }
}

// Points at the stored values of one look and writes them to the children, so build() must have
// run. The text colour goes through name(), which drops any alpha. In background mode the button's
// whole style sheet is replaced, with half the height as radius: a height of 30 gives 15.
void ITextIconButton::applyLook(Look look)
{
    const QString *icon = &m_icon;
    const QColor *text = &m_normalColor;
    const QColor *background = &m_bgNormalColor;
    if (look == Look::Hover) {
        icon = &m_hoverIcon;
        text = &m_hoverColor;
        background = &m_bgHoverColor;
    } else if (look == Look::Checked) {
        icon = &m_checkedIcon;
        text = &m_checkedColor;
        background = &m_bgCheckedColor;
    }
    m_iconChild->setIcon(QIcon(*icon));
    m_label->setStyleSheet(QStringLiteral("color:%1").arg(text->name()));
    if (m_backgroundMode) {
        setStyleSheet(QStringLiteral("background-color:%1;border-radius:%2px;")
                          .arg(colorToRgba(*background))
                          .arg(height() / 2));
    }
}

// Settles the look of a checkable button after a click, replacing the pressed look. Qt does not
// call checkStateSet() for the toggle a click makes, so that path cannot do it.
void ITextIconButton::slClick(bool checked, QVariant id)
{
    Q_UNUSED(id);
    if (isCheckable())
        applyLook(checked ? Look::Checked : Look::Normal);
}

// Recolours the label at once, so call it while the button has its normal look; the hover and
// checked colours wait for the next applyLook().
void ITextIconButton::setNormalColor(const QColor &color)
{
    m_normalColor = color;
    m_label->setStyleSheet(QStringLiteral("color:%1").arg(color.name()));
}

void ITextIconButton::setHoverColor(const QColor &color)
{
    m_hoverColor = color;
}

void ITextIconButton::setCheckedColor(const QColor &color)
{
    m_checkedColor = color;
}

// Besides the colour, this fits the content into the rounded shape. At a scale factor of 1 and a
// height of 40 the icon side becomes 22 and the left and right margins 20 each, equal to the
// corner radius, so the content starts past the curve.
void ITextIconButton::setBGNormalColor(const QColor &color)
{
    m_backgroundMode = true;
    m_bgNormalColor = color;
    const int h = m_size.height();
    const int side = int(h - 18 * IGSQUARERATE);
    m_iconChild->setIconSize(QSize(side, side));
    m_iconChild->adjustSize();
    // Buttons without a text style have no layout; they only take the background.
    if (layout())
        layout()->setContentsMargins(h / 2, 0, h / 2, 0);
    setStyleSheet(QStringLiteral("background-color:%1;border-radius:%2px;")
                      .arg(colorToRgba(m_bgNormalColor))
                      .arg(height() / 2));
}

// Stored for the next hover; the smaller icon and the side margins come from setBGNormalColor()
// alone.
void ITextIconButton::setBGHoverColor(const QColor &color)
{
    m_backgroundMode = true;
    m_bgHoverColor = color;
}

void ITextIconButton::setBGCheckedColor(const QColor &color)
{
    m_backgroundMode = true;
    m_bgCheckedColor = color;
}

// Hides QWidget::setFont(), since the label draws the text. The button keeps the width computed in
// the constructor, here and in setTextx().
void ITextIconButton::setFont(const QFont &font)
{
    m_label->setFont(font);
}

void ITextIconButton::setTextx(const QString &text)
{
    m_label->setText(text);
}

void ITextIconButton::mousePressEvent(QMouseEvent *event)
{
    if (!isChecked())
        applyLook(Look::Checked);
    QToolButton::mousePressEvent(event);
}

void ITextIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Goes back to normal before the base handler runs, because that one emits clicked() and a
    // slot may change the button's look. A checkable button is left to slClick().
    if (!isChecked() && !isCheckable())
        applyLook(Look::Normal);
    QToolButton::mouseReleaseEvent(event);
}

void ITextIconButton::enterEvent(QEvent *event)
{
    if (!isChecked() && isEnabled())
        applyLook(Look::Hover);
    QToolButton::enterEvent(event);
}

void ITextIconButton::leaveEvent(QEvent *event)
{
    if (!isChecked() && isEnabled())
        applyLook(Look::Normal);
    QToolButton::leaveEvent(event);
}

// Qt calls this for setChecked() from code, where no mouse event or click would update the look.
void ITextIconButton::checkStateSet()
{
    applyLook(isChecked() ? Look::Checked : Look::Normal);
    QToolButton::checkStateSet();
}
