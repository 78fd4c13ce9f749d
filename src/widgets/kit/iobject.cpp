/*
 * Keeps a map from QVariant ids to buttons and offers factories that fill it. Each factory
 * constructs one kind of button and passes it to the virtual insertButton, where the owner stores
 * it through storeButton and hooks up its clicks. The state methods look the button up with
 * button() and treat an unknown id as a harmless miss. Which ids count as the same key is decided
 * by variantCompare through IVariantLess.
 */
#include "iobject.h"

#include "iicolorbutton.h"
#include "itexticonbutton.h"
#include "kit/iglobals_ui.h"

namespace {

// Decides by the stored type, not the content: the string "12" is not numeric and is compared as
// text.
bool isNumeric(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Returns a negative, zero or positive result, like a string comparison. Numbers go through
// double, so int 2 and double 2.0 give 0 and share one map entry; the strings "10" and "9" compare
// as text, which puts "10" first.
int variantCompare(const QVariant &a, const QVariant &b)
{
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a == b)
        return 0;
    // Case is ignored, so the strings "save" and "Save" get 0 here and, having the same type, 0
    // from the type comparison below: they are one id.
    const int r = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    if (r != 0)
        return r;
    return a.userType() < b.userType() ? -1 : (a.userType() > b.userType() ? 1 : 0);
}

} // namespace

// std::map takes two ids as the same key when neither is less than the other, so a result of 0
// must give false both ways.
bool IVariantLess::operator()(const QVariant &a, const QVariant &b) const
{
    return variantCompare(a, b) < 0;
}

// Kept as a double without truncation, unlike the button sizes: a scale of 1.25 gives 12.5.
IObject::IObject()
    : m_radius(10 * IGSQUARERATE)
{
}

IIToolButton *IObject::button(QVariant id)
{
    // Uses find because operator[] would insert a null entry for an unknown id.
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// Gives the button's top-left corner in screen coordinates, or (0, 0) for an unknown id.
QPoint IObject::buttonGlobslPos(QVariant id)
{
    IIToolButton *b = button(id);
    return b ? b->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
}

void IObject::setButtonEnable(QVariant id, bool enable)
{
    if (IIToolButton *b = button(id))
        b->setEnabled(enable);
}

void IObject::setButtonChecked(QVariant id, bool checked)
{
    // setChecked can emit toggled but not clicked, and has no effect on a button that is not
    // checkable.
    if (IIToolButton *b = button(id))
        b->setChecked(checked);
}

bool IObject::isEnable(QVariant id)
{
    IIToolButton *b = button(id);
    // Also false while a parent widget is disabled, since Qt disables the children with it.
    return b && b->isEnabled();
}

bool IObject::isChecked(QVariant id)
{
    IIToolButton *b = button(id);
    return b && b->isChecked();
}

void IObject::storeButton(const QVariant &id, IIToolButton *button)
{
    // Replacing an entry does not delete the earlier button, which stays with its Qt parent. The
    // map also keeps the first key: storing under 2.0 after 2 changes the pointer but leaves the
    // key 2.
    m_buttons[id] = button;
}

// The tooltip is set here because the IIColorButton constructor takes no text. Registration goes
// through insertButton rather than storeButton, since only the owner's override can forward clicks
// as its own signal.
IIToolButton *IObject::CreateButton(QVariant id, QString tooltip, QColor color, QSize size,
                                    bool checkable, QWidget *parent)
{
    auto *b = new IIColorButton(id, color, checkable, size, parent);
    b->setToolTip(tooltipHtml(tooltip));
    insertButton(id, b);
    return b;
}

IIToolButton *IObject::CreateColorButton(QVariant id, QString tooltip, QColor color, QSize size,
                                         bool checkable, double radius, QWidget *parent)
{
    auto *b = new IIColorButton2(id, color, checkable, size, radius, parent);
    b->setToolTip(tooltipHtml(tooltip));
    insertButton(id, b);
    return b;
}

// The tooltip goes to the constructor, so unlike in the two colour factories nothing is set here.
IIToolButton *IObject::CreateButton(QVariant id, QString tooltip, QString icon, bool checkable,
                                    QSize size, int padding, QWidget *parent)
{
    auto *b = new IIToolButton(id, tooltip, icon, checkable, size, padding, parent);
    insertButton(id, b);
    return b;
}

// Differs from the colour overload by argument order: here the size precedes the colour, and the
// string is the visible text.
IIToolButton *IObject::CreateButton(QVariant id, QString text, QSize size, QColor background,
                                    int radius, QWidget *parent)
{
    auto *b = new IIToolButton(id, text, size, background, radius, parent);
    insertButton(id, b);
    return b;
}

IIToolButton *IObject::CreateButton(QVariant id, QString text, QString normalImage,
                                    QString hoverImage, QString pressedImage, QSize size,
                                    bool checkable, bool imageMode, QWidget *parent)
{
    auto *b = new IIToolButton(id, text, normalImage, hoverImage, pressedImage, size, checkable,
                               imageMode, parent);
    insertButton(id, b);
    return b;
}

IIToolButton *IObject::CreateButton(QVariant id, QString text, QString icon, QString hoverIcon,
                                    QString checkedIcon, QSize size, bool checkable,
                                    Qt::ToolButtonStyle style, int spacing, int unused,
                                    QWidget *parent)
{
    // The value named unused is still handed to the constructor in its place.
    auto *b = new ITextIconButton(id, text, icon, hoverIcon, checkedIcon, size, checkable, style,
                                  spacing, unused, parent);
    insertButton(id, b);
    return b;
}

IIToolButton *IObject::CreateButton(QVariant id, QString text, QString icon, QSize size,
                                    bool checkable, Qt::ToolButtonStyle style, int spacing, int gap,
                                    QWidget *parent)
{
    auto *b = new ITextIconButton(id, text, icon, size, checkable, style, spacing, gap, parent);
    insertButton(id, b);
    return b;
}

IIToolButton *IObject::CreateButton2(QVariant id, QString text, QString icon, QSize size,
                                     Qt::ToolButtonStyle style, QColor textColor, QWidget *parent)
{
    auto *b = new IIToolButton(id, text, icon, size, style, textColor, parent);
    insertButton(id, b);
    return b;
}

IIToolButton *IObject::CreateButton2(QVariant id, QString tooltip, QString icon,
                                     QString checkedIcon, QSize size, bool checkable, int indicator,
                                     QWidget *parent)
{
    auto *b = new IIToolButton(id, tooltip, icon, checkedIcon, size, checkable, indicator, parent);
    insertButton(id, b);
    return b;
}

// The size is scaled by the button but radius is not: at a scale of 2, an 80 by 30 button with
// radius 5 becomes 160 by 60 with corners still 5 pixels. Passing both checked colours as
// transparent makes it non-checkable.
IIToolButton *IObject::CreateButton2(QVariant id, QString text, QSize size, QColor textColor,
                                     QColor background, QColor checkedTextColor,
                                     QColor checkedBackground, int radius, QWidget *parent)
{
    auto *b = new IIToolButton(id, text, size, textColor, background, checkedTextColor,
                               checkedBackground, radius, parent);
    insertButton(id, b);
    return b;
}

IIToolButton *IObject::CreateButton2(QVariant id, QString text, QString icon, QString disabledIcon,
                                     QColor textColor, QColor disabledTextColor, QSize size,
                                     QWidget *parent)
{
    auto *b = new IIToolButton(id, text, icon, disabledIcon, textColor, disabledTextColor, size,
                               parent);
    insertButton(id, b);
    return b;
}
