#pragma once

#include "iitoolbutton.h"

class QLabel;

// An icon and a text drawn by two child widgets, beside or under each other, with a normal, a
// hover and a checked look (icon, text colour and, in background mode, a rounded background).
// The pressed look is the checked look. GUI thread only.
class ITextIconButton : public IIToolButton
{
    Q_OBJECT
public:
    // spacing: design pixels between icon and text; the last int is not used.
    ITextIconButton(QVariant id, const QString &text, const QString &icon, const QString &hoverIcon,
                    const QString &checkedIcon, QSize size, bool checkable,
                    Qt::ToolButtonStyle style, int spacing, int unused, QWidget *parent = nullptr);
    // A circular indicator as the icon child and the given icon in a second icon child;
    // spacing and gap are design pixels around the indicator.
    ITextIconButton(QVariant id, const QString &text, const QString &icon, QSize size,
                    bool checkable, Qt::ToolButtonStyle style, int spacing, int gap,
                    QWidget *parent = nullptr);

    void setNormalColor(const QColor &color);
    void setHoverColor(const QColor &color);
    void setCheckedColor(const QColor &color);
    void setBGNormalColor(const QColor &color);
    void setBGHoverColor(const QColor &color);
    void setBGCheckedColor(const QColor &color);
    void setFont(const QFont &font);
    void setTextx(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void checkStateSet() override;

private:
    enum class Look { Normal, Hover, Checked };

    void build(const QString &text, const QString &icon, const QString &hoverIcon,
               const QString &checkedIcon, QSize size, bool checkable, int iconSide,
               const QString &labelStyle);
    void layOutFirst(Qt::ToolButtonStyle style);
    void layOutSecond(Qt::ToolButtonStyle style, int gap);
    void widenTo(int width);
    void applyLook(Look look);
    void slClick(bool checked, QVariant id);

    int m_spacing = 0;
    QLabel *m_label = nullptr;
    QToolButton *m_iconChild = nullptr;
    QString m_icon2;
    QToolButton *m_iconChild2 = nullptr;
    QColor m_normalColor { 0xdd, 0xdd, 0xdd };
    QColor m_hoverColor { 0x7d, 0x8a, 0x99 };
    QColor m_checkedColor { 0xed, 0x84, 0x0f };
    bool m_backgroundMode = false;
    QColor m_bgNormalColor { Qt::transparent };
    QColor m_bgHoverColor { Qt::transparent };
    QColor m_bgCheckedColor { Qt::transparent };
};
