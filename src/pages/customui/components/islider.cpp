/*
 * Provides a slider styled by a generated style sheet, and a compound widget that ties such a
 * slider to a number box and an optional check box. The slider holds the value; the box is a
 * second way to enter and show it. A change in either reaches the other through its signal, and
 * two flags stop it from coming straight back. A third flag lets code set a value without
 * reporting it to listeners. When the check box is in use, a tick locks both inputs and clearing
 * it releases them.
 */
#include "customui/components/islider.h"

#include "kit/iglobals_ui.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QIntValidator>
#include <QLineEdit>

// ---- ISlider ------------------------------------------------------------------------------

ISlider::ISlider(Qt::Orientation orientation, QWidget *parent)
    : ISlider(1, orientation, parent)
{
}

// The size factor must be set before the body runs, because the style multiplies its measures by
// it.
ISlider::ISlider(int sizeFactor, Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
    , m_sizeFactor(sizeFactor)
{
    setCustomStyle(accentColor(), QColor(0xdd, 0xdd, 0xdd), false);
}

// Keeps the default measures of groove 6, handle 16 and end margin 10, and changes the colours
// alone.
void ISlider::setCustomStyle(const QColor &color, const QColor &color2, const bool &flag)
{
    setCustomStyle(6, 16, 10, color, color2, flag);
}

void ISlider::setCustomStyle(int groove, int handle, int margin, const QColor &color,
                             const QColor &color2, const bool &flag)
{
    setStyleSheet(
        styleSheetFor(IGSQUARERATE * m_sizeFactor, groove, handle, margin, color, color2, flag));
}

// The measures are design pixels, multiplied by factor and cut to whole pixels. With flag off,
// color fills the part up to the handle and color2 the rest; with flag on, the two swap on a
// horizontal slider and the vertical page rules are left out.
QString ISlider::styleSheetFor(double factor, int groove, int handle, int margin,
                               const QColor &color, const QColor &color2, bool flag)
{
    const int g = int(groove * factor);
    const int h = int(handle * factor);
    const QString horizontal = QStringLiteral(
        "QSlider::sub-page:horizontal {    background: %1;    border: none;    border-radius: "
        "%2px;}QSlider::add-page:horizontal {    background: %3;    border: none;    "
        "border-radius: %2px;}");
    // The colours are the other way round here: a vertical slider has its minimum at the bottom,
    // so the part already passed is the add-page below the handle.
    const QString vertical = QStringLiteral(
        "QSlider::sub-page:Vertical {    background: %3;    border: none;    border-radius: "
        "%2px;}QSlider::add-page:Vertical {    background: %1;    border: none;    "
        "border-radius: %2px;}");
    // Each chained arg() fills the lowest placeholder left, so the order of the calls decides
    // which colour becomes %1 and which %3.
    const QString pages = flag
        ? horizontal.arg(color2.name()).arg(g / 2).arg(color.name())
        : (horizontal + vertical).arg(color.name()).arg(g / 2).arg(color2.name());
    const QString grooves
        = QStringLiteral(
              "QSlider::groove:horizontal {    border: none;    height: %1px;    margin: 0 %2px;}"
              "QSlider::groove:vertical {    border: none;    width: %1px;    margin: %2px 0;}")
              .arg(g)
              .arg(int(margin * factor));
    // A negative margin lets the handle stand out over the groove. At factor 1 with groove 6 and
    // handle 16 it is (16 - 6) / -2 = -5, so 6 + 5 + 5 gives the full 16; the corner radius is 16
    // / 2 - 1 = 7, nearly a circle.
    const QString handles = QStringLiteral("QSlider::handle {    border: none;    width: %1px;    "
                                           "height: %1px;    margin: %2px;    "
                                           "background: %3;    border-radius: %4px;}")
                                .arg(h)
                                .arg((h - g) / -2)
                                .arg(color.name())
                                .arg(h / 2 - 1);
    return QStringLiteral("QSlider { background: transparent; }%1%2%3")
        .arg(pages, grooves, handles);
}

// ---- ICustomSlider ------------------------------------------------------------------------

ICustomSlider::ICustomSlider(Qt::Orientation orientation, int sizeFactor, QWidget *parent)
    : ICustomSlider(false, orientation, sizeFactor, parent)
{
}

ICustomSlider::ICustomSlider(const bool &hasCheckBox, Qt::Orientation orientation, int sizeFactor,
                             QWidget *parent)
    : QWidget(parent)
    , m_hasCheckBox(hasCheckBox)
    , m_orientation(orientation)
    , m_sizeFactor(sizeFactor)
{
    setAttribute(Qt::WA_TranslucentBackground);
    CreateUI();
}

// Builds the children, then the range-dependent validator, and connects last, so no slot runs
// while the widget is half made.
void ICustomSlider::CreateUI()
{
    const double s = IGSQUARERATE;
    const int k = m_sizeFactor;
    // This constructor gives the slider a style factor of 1, so k enlarges the widgets below but
    // not the groove and handle.
    m_slider = new ISlider(m_orientation, this);
    m_slider->setRange(0, 100);
    m_box = new QLineEdit(this);
    m_box->setFont(uiFont(12, QFont::Normal));
    m_box->setStyleSheet(
        QStringLiteral("border:1px solid gray;color:rgb(100,100,100);border-radius:%1px;")
            .arg(2 * s));
    m_box->setAlignment(Qt::AlignCenter);
    m_checkBox = new QCheckBox(this);
    m_checkBox->setStyleSheet(QStringLiteral("color:white;background-color:transparent;"));
    m_checkBox->setFont(uiFont(12, QFont::Normal));
    m_checkBox->setChecked(true);
    m_checkBox->setVisible(m_hasCheckBox);
    // The check box starts ticked, and a tick locks the inputs. Its slot is not connected yet, so
    // the lock is applied by hand.
    if (m_hasCheckBox) {
        m_slider->setEnabled(false);
        m_box->setEnabled(false);
    }
    QBoxLayout *layout = nullptr;
    if (m_orientation == Qt::Horizontal) {
        m_slider->setFixedHeight(int(k * 25 * s));
        m_slider->setMinimumWidth(int(k * 100 * s));
        m_box->setFixedSize(int(30 * s * k), int(20 * s * k));
        layout = new QHBoxLayout(this);
    } else {
        m_slider->setFixedWidth(int(k * 30 * s));
        m_slider->setMinimumHeight(int(k * 100 * s));
        m_box->setFixedSize(int(30 * s * k), int(40 * s * k));
        layout = new QVBoxLayout(this);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
    layout->addWidget(m_box);
    layout->addWidget(m_checkBox);
    resetValidator();
    connect(m_box, &QLineEdit::textChanged, this, &ICustomSlider::slTextChanged);
    connect(m_slider, &QSlider::valueChanged, this, &ICustomSlider::slSliderValueChanged);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &ICustomSlider::slCheckStateChanged);
}

// Must follow every change of range, since it copies the slider's limits into the box and fits the
// box's width to them.
void ICustomSlider::resetValidator()
{
    // The old validator goes with the box's children list; one at a time.
    delete m_box->validator();
    m_box->setValidator(new QIntValidator(m_slider->minimum(), m_slider->maximum(), m_box));
    // The box is wider than its design width where the range's longest number needs it: the
    // text, its border and the two pixels QLineEdit keeps clear at each side.
    const QFontMetrics metrics = m_box->fontMetrics();
    // Both ends are measured because a negative minimum can be the wider one: -100 against 50.
    const int text = qMax(metrics.horizontalAdvance(QString::number(m_slider->minimum())),
                          metrics.horizontalAdvance(QString::number(m_slider->maximum())));
    // Border, padding and one spare pixel add up to 7. At scale and factor 1 a 28 pixel text needs
    // 35, more than the usual 30; a 20 pixel text stays at 30.
    m_box->setFixedWidth(qMax(int(30 * IGSQUARERATE * m_sizeFactor), text + 2 * 1 + 2 * 2 + 1));
}

int ICustomSlider::minimum()
{
    return m_slider->minimum();
}
int ICustomSlider::maximum()
{
    return m_slider->maximum();
}
int ICustomSlider::value()
{
    return m_slider->value();
}

// Qt raises the maximum as well if the new minimum passes it, so the validator reads both limits
// back from the slider.
void ICustomSlider::setMinimum(const int &minimum)
{
    m_slider->setMinimum(minimum);
    resetValidator();
}

void ICustomSlider::setMaximum(const int &maximum)
{
    m_slider->setMaximum(maximum);
    resetValidator();
}

// A value outside the new range is clamped by the slider and reported like a user's change: 80 in
// a range cut to 0-50 becomes 50, in the box and in sgValueChanged.
void ICustomSlider::setRange(const int &minimum, const int &maximum)
{
    m_slider->setRange(minimum, maximum);
    resetValidator();
}

// Scales by the screen rate alone; the size factor is not applied.
void ICustomSlider::setSliderLength(const int &length)
{
    const int pixels = int(length * IGSQUARERATE);
    if (m_orientation == Qt::Horizontal)
        m_slider->setFixedWidth(pixels);
    else
        m_slider->setFixedHeight(pixels);
}

// With notify false the value changes without sgValueChanged. The flag is set first because the
// slider calls its slot inside setValue. It does not cover the check box, whose change still emits
// sgStateChanged.
void ICustomSlider::setValue(const int &value, const bool &checked, const bool &notify)
{
    m_notify = notify;
    // An unchanged slider emits nothing, so the box is written here. Without this, setting 0 on a
    // new slider would leave the box empty.
    if (m_slider->value() == value)
        m_box->setText(QString::number(value));
    m_slider->setValue(value);
    // A value the slider already had (or clamped to the one it had) reported nothing: the
    // user's next move is reported again.
    m_notify = true;
    m_checkBox->setChecked(checked);
}

// False without a check box, although the hidden one starts ticked.
bool ICustomSlider::isChecked()
{
    return m_hasCheckBox && m_checkBox->isChecked();
}

void ICustomSlider::setChecked(const bool &checked)
{
    if (m_hasCheckBox)
        m_checkBox->setChecked(checked);
}

void ICustomSlider::setSingleStep(const int &step)
{
    m_slider->setSingleStep(step);
}

void ICustomSlider::setCustomStyle(const QColor &color, const QColor &color2, const bool &flag)
{
    m_slider->setCustomStyle(color, color2, flag);
}

void ICustomSlider::setCustomStyle(int groove, int handle, int margin, const QColor &color,
                                   const QColor &color2, const bool &flag)
{
    m_slider->setCustomStyle(groove, handle, margin, color, color2, flag);
}

// Typing moves the slider but must not rewrite the text being typed. In a range of 10-100, a first
// "5" puts the slider at 10 while the box keeps its 5, so the user can go on to 50. An empty box
// counts as 0.
void ICustomSlider::slTextChanged(const QString &text)
{
    m_boxFollowsSlider = false;
    if (m_sliderFollowsBox)
        m_slider->setValue(text.toInt());
    m_boxFollowsSlider = true;
}

// The counterpart of slTextChanged: writing the box would set the slider again, so that direction
// is blocked for the duration. When the change came from the box, the text is left alone and just
// the tool tip and the signal follow.
void ICustomSlider::slSliderValueChanged(int value)
{
    m_sliderFollowsBox = false;
    if (m_boxFollowsSlider)
        m_box->setText(QString::number(value));
    m_sliderFollowsBox = true;
    m_slider->setToolTip(
        fontHtml(QString::number(value), uiFont(15, QFont::Normal), QColor(87, 118, 118)));
    if (m_notify)
        emit sgValueChanged(value);
    // Silence lasts for one change; the next one is reported again.
    m_notify = true;
}

void ICustomSlider::slCheckStateChanged(int state)
{
    // A hidden check box governs nothing: without one the slider and its box stay usable.
    if (m_hasCheckBox && state != Qt::PartiallyChecked) {
        // A tick hands the value over to whoever listens to the check box, so slider and box are
        // locked until it is cleared.
        m_slider->setEnabled(state == Qt::Unchecked);
        m_box->setEnabled(state == Qt::Unchecked);
    }
    // Emitted for each state change, with or without a visible check box.
    emit sgStateChanged(state);
}
