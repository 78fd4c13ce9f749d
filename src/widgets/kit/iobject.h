#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariant>

#include <map>

class IKitApplication;
class IIToolButton;
class QWidget;

// Orders ids as QVariant's own comparison does: numbers by value, equal variants equal, the
// rest by their text (case-insensitive), ties by type.
struct IVariantLess
{
    bool operator()(const QVariant &a, const QVariant &b) const;
};

// The button registry every page, bar and dialog mixes in. Buttons are created through the
// factories, kept under a QVariant id and addressed by it; the owner re-emits every click as
// its own sgButtonClick(bool, QVariant). The map holds raw pointers: buttons belong to their
// Qt parent. Never deleted through an IObject pointer. GUI thread only.
class IObject
{
public:
    IObject();

    // Null when id is not registered; never adds an entry.
    IIToolButton *button(QVariant id);

    virtual QPoint buttonGlobslPos(QVariant id);
    virtual void setButtonEnable(QVariant id, bool enable);
    // Emits no click.
    virtual void setButtonChecked(QVariant id, bool checked);
    virtual bool isEnable(QVariant id);
    virtual bool isChecked(QVariant id);
    // Registers (or replaces) the entry and forwards the button's clicks to the owner.
    virtual void insertButton(QVariant id, IIToolButton *button) = 0;

    // Factories: build the button with the arguments unchanged, register it under id.
    // The first two use their text as a rich-text tooltip instead of passing it on.
    IIToolButton *CreateButton(QVariant id, QString tooltip, QColor color, QSize size,
                               bool checkable, QWidget *parent);
    IIToolButton *CreateColorButton(QVariant id, QString tooltip, QColor color, QSize size,
                                    bool checkable, double radius, QWidget *parent);
    IIToolButton *CreateButton(QVariant id, QString tooltip, QString icon, bool checkable,
                               QSize size, int padding, QWidget *parent);
    IIToolButton *CreateButton(QVariant id, QString text, QSize size, QColor background, int radius,
                               QWidget *parent);
    IIToolButton *CreateButton(QVariant id, QString text, QString normalImage, QString hoverImage,
                               QString pressedImage, QSize size, bool checkable, bool imageMode,
                               QWidget *parent);
    IIToolButton *CreateButton(QVariant id, QString text, QString icon, QString hoverIcon,
                               QString checkedIcon, QSize size, bool checkable,
                               Qt::ToolButtonStyle style, int spacing, int unused, QWidget *parent);
    IIToolButton *CreateButton(QVariant id, QString text, QString icon, QSize size, bool checkable,
                               Qt::ToolButtonStyle style, int spacing, int gap, QWidget *parent);
    IIToolButton *CreateButton2(QVariant id, QString text, QString icon, QSize size,
                                Qt::ToolButtonStyle style, QColor textColor, QWidget *parent);
    IIToolButton *CreateButton2(QVariant id, QString tooltip, QString icon, QString checkedIcon,
                                QSize size, bool checkable, int indicator, QWidget *parent);
    IIToolButton *CreateButton2(QVariant id, QString text, QSize size, QColor textColor,
                                QColor background, QColor checkedTextColor,
                                QColor checkedBackground, int radius, QWidget *parent);
    IIToolButton *CreateButton2(QVariant id, QString text, QString icon, QString disabledIcon,
                                QColor textColor, QColor disabledTextColor, QSize size,
                                QWidget *parent);

protected:
    ~IObject() = default;

    // Registry map update shared by the owners' insertButton.
    void storeButton(const QVariant &id, IIToolButton *button);

    double m_radius;
    QColor m_bgColor;
    QColor m_bgColor2 { 0, 0, 0, 200 };
    IKitApplication *m_app = nullptr;
    std::map<QVariant, IIToolButton *, IVariantLess> m_buttons;
};
