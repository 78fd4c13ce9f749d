/*
 * Holds the settings that the drawing tools read, with defaults for the pen, and exposes part of
 * them as Qt properties. Setters write the members and share one change signal, whose enum tells
 * the listener which setting changed and so how to unpack the value.
 */
#pragma once

#include "board/model/imodebase.h"

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QVariant>

class ITextElement;

// Pen, figure and eraser settings of one board; the drawing modes read them at each step.
// Every change is announced by notifyStateChanged. Owned by the board; GUI thread.
class IBoardState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int inkOpacity READ inkOpacity WRITE setInkOpacity)
    Q_PROPERTY(QColor inkColor READ inkColor WRITE setInkColor)
    Q_PROPERTY(double inkThickness READ inkThickness WRITE setInkThickness)
    Q_PROPERTY(QColor figureForeground READ figureForeground WRITE setFigureForegroundColor)
    Q_PROPERTY(QColor figureBackground READ figureBackground WRITE setFigureBackgroundColor)
    Q_PROPERTY(int figureThickness READ figureThickness WRITE setFigureThickness)
    Q_PROPERTY(QSizeF pointEraserSize READ pointEraserSize WRITE setPointEraserSize)
public:
    // The value sent along is an int for opacity, line style and figure thickness, a double for
    // ink thickness, a QColor for the colours, the path as QString for the image and a QSizeF for
    // the eraser.
    enum NotifyStatePropertyType {
        STATE_INK_OPACITY = 0,
        STATE_INK_COLOR = 1,
        STATE_INK_THICKNESS = 2,
        STATE_INK_LINE_STYLE = 3,
        STATE_INK_IMAGE = 4,
        STATE_FIGURE_FOREGROUND = 5,
        STATE_FIGURE_BACKGROUND = 6,
        STATE_FIGURE_THICKNESS = 7,
        STATE_POINT_ERASER_SIZE = 8,
    };
    Q_ENUM(NotifyStatePropertyType)

    explicit IBoardState(QObject *parent = nullptr);

    // Setters of the ink notify only on change; the figure setters notify every time.
    void setInkOpacity(int opacity); // alpha 0..255
    void setInkColor(const QColor &color);
    void setInkThickness(int thickness);
    void setInkLineStyle(Qt::PenStyle style);
    void setInkImage(const QString &path, QString id);
    void setFigureForegroundColor(const QColor &color);
    void setFigureBackgroundColor(const QColor &color);
    void setFigureThickness(int thickness);
    void setPointEraserSize(QSizeF size); // compared fuzzily
    // This setter and the two below it emit no signal.
    void setTouchingBoard(bool touching);
    void setTextElement(ITextElement *element);
    void setDeviceEventArgs(IDeviceEventArgs *args);

    int inkOpacity() const { return m_inkOpacity; }
    QColor inkColor() const { return m_inkColor; }
    double inkThickness() const { return m_inkThickness; }
    Qt::PenStyle inkLineStyle() const { return m_inkLineStyle; }
    QString inkImagePath() const { return m_inkImagePath; }
    QString inkImageId() const { return m_inkImageId; }
    QPixmap inkImage() const { return m_inkImage; }
    QColor figureForeground() const { return m_figureForeground; }
    QColor figureBackground() const { return m_figureBackground; }
    int figureThickness() const { return m_figureThickness; }
    QSizeF pointEraserSize() const { return m_pointEraserSize; }
    bool isTouchingBoard() const { return m_touchingBoard; }
    // Refers to the state's own object, so a later setDeviceEventArgs may change what the caller
    // sees.
    const IDeviceEventArgs &deviceEventArgs() const { return m_deviceEvent; }
    ITextElement *textElement() const;

signals:
    // The enum is written with its class name so that string-based connections match the
    // registered type.
    void notifyStateChanged(IBoardState::NotifyStatePropertyType type, QVariant value);

private:
    // Serves the inkThickness property, whose type is double. Being private, it makes a direct
    // call with a double from outside fail to compile. Fractions are dropped, so 2.9 becomes 2.
    void setInkThickness(double thickness) { setInkThickness(int(thickness)); }

    int m_inkOpacity = 255;
    double m_inkThickness = 10;
    int m_figureThickness = 0;
    QColor m_inkColor = Qt::black;
    // Invalid colour until the setter is called; the same holds for the background.
    QColor m_figureForeground;
    QColor m_figureBackground;
    QString m_inkImagePath;
    QString m_inkImageId;
    QPixmap m_inkImage;
    // An invalid size, so the first real size differs and is announced.
    QSizeF m_pointEraserSize = QSizeF(-1, -1);
    bool m_touchingBoard = false;
    IDeviceEventArgs m_deviceEvent;
    Qt::PenStyle m_inkLineStyle = Qt::SolidLine;
    // A text element may be destroyed by a clear while the state still names it.
    QPointer<QObject> m_textElement;
};

Q_DECLARE_METATYPE(IBoardState::NotifyStatePropertyType)
