#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QToolButton>
#include <QVariant>

// "rgba(r,g,b,a)" with the components 0..255; keeps the alpha.
QString colorToRgba(const QColor &color);

// The kit's tool button: carries an id and reports every click as sgButtonClick(checked, id).
// Each constructor is one complete look built from a style-sheet template; every design size
// is multiplied by IGSQUARERATE and truncated. Owned by its Qt parent. GUI thread only.
class IIToolButton : public QToolButton
{
    Q_OBJECT
public:
    enum RadiusType : int {
        AllCorners = 1,
        LeftCorners = 2,
        RightCorners = 3,
        TopCorners = 4,
        BottomCorners = 5,
        TopLeftCorner = 6,
        TopRightCorner = 7,
        BottomLeftCorner = 8,
        BottomRightCorner = 9,
    };

    // Style 1: id only; no size, no look.
    explicit IIToolButton(QVariant id, QWidget *parent = nullptr);
    // Style 2: rounded bold text button on a background colour.
    IIToolButton(QVariant id, const QString &text, QSize size, QColor background, int radius,
                 QWidget *parent = nullptr);
    // Style 3: image button (normal, hover, pressed images) or, without image mode, an icon
    // beside the text.
    IIToolButton(QVariant id, const QString &text, const QString &normalImage,
                 const QString &hoverImage, const QString &pressedImage, QSize size, bool checkable,
                 bool imageMode, QWidget *parent = nullptr);
    // Style 4: white text on slate with the chosen corners rounded.
    IIToolButton(QVariant id, const QString &text, QSize size, IIToolButton::RadiusType type,
                 bool checkable, QWidget *parent = nullptr);
    // Style 5: icon on gradients (hover shaded, pressed/checked flat).
    IIToolButton(QVariant id, const QString &tooltip, const QString &icon, bool checkable,
                 QSize size, int padding, QWidget *parent = nullptr);
    // Style 6: icon and checked icon on gradients.
    IIToolButton(QVariant id, const QString &tooltip, const QString &icon,
                 const QString &checkedIcon, bool checkable, QSize size, int padding,
                 QWidget *parent = nullptr);
    // Style 7: icon with text under or beside it in a text colour.
    IIToolButton(QVariant id, QString text, QString icon, QSize size, Qt::ToolButtonStyle style,
                 QColor textColor, QWidget *parent = nullptr);
    // Style 8: icon with an accent bar at the bottom (indicator 0) or left (indicator 1).
    IIToolButton(QVariant id, QString tooltip, QString icon, QString checkedIcon, QSize size,
                 bool checkable, int indicator, QWidget *parent = nullptr);
    // Style 9: four-colour text button; checkable unless both checked colours are transparent.
    // radius is in pixels, unscaled; 0 means half the height.
    IIToolButton(QVariant id, QString text, QSize size, QColor textColor, QColor background,
                 QColor checkedTextColor, QColor checkedBackground, int radius,
                 QWidget *parent = nullptr);
    // Style 10: composite of an icon child and a label, with disabled icon and colour.
    IIToolButton(QVariant id, QString text, QString icon, QString disabledIcon, QColor textColor,
                 QColor disabledTextColor, QSize size, QWidget *parent = nullptr);

    // Style-sheet radius declarations for the corners of type; empty for an unknown type.
    virtual QString RadiusTypeQss(IIToolButton::RadiusType type, int radius);

    QVariant buttonIdentifier() const { return m_id; }

signals:
    void sgButtonClick(bool checked, QVariant id);

protected:
    // Design size times IGSQUARERATE, each side truncated.
    static QSize scaledSize(const QSize &designSize);
    // n times IGSQUARERATE, truncated.
    static int scaled(double n);

    bool m_checkable = false;
    bool m_imageMode = false;
    QSize m_size { -1, -1 };
    QString m_text;
    QString m_icon;
    QString m_hoverIcon;
    QString m_checkedIcon;
    QVariant m_id;

private:
    void connectClick();
    void setKitToolTip(const QString &text);
};
