/*
 * Stores the drawing settings and reports changes through notifyStateChanged, with the new value
 * wrapped in a QVariant. Ink and eraser setters return early on an equal value, and store before
 * emitting so that a slot reading the state back sees the new value. The touch flag, text element
 * and device event are stored without a signal.
 */
#include "board/iboardstate.h"

#include "board/item/itextelement.h"

IBoardState::IBoardState(QObject *parent)
    : QObject(parent)
{
    // Queued connections can carry the enum only once it is registered.
    qRegisterMetaType<IBoardState::NotifyStatePropertyType>();
}

void IBoardState::setInkOpacity(int opacity)
{
    if (opacity == m_inkOpacity)
        return;
    m_inkOpacity = opacity;
    emit notifyStateChanged(STATE_INK_OPACITY, opacity);
}

void IBoardState::setInkColor(const QColor &color)
{
    if (color == m_inkColor)
        return;
    m_inkColor = color;
    emit notifyStateChanged(STATE_INK_COLOR, color);
}

void IBoardState::setInkThickness(int thickness)
{
    // The default is 10, so setting 10 first emits nothing.
    if (double(thickness) == m_inkThickness)
        return;
    m_inkThickness = thickness;
    emit notifyStateChanged(STATE_INK_THICKNESS, m_inkThickness);
}

void IBoardState::setInkLineStyle(Qt::PenStyle style)
{
    if (style == m_inkLineStyle)
        return;
    m_inkLineStyle = style;
    emit notifyStateChanged(STATE_INK_LINE_STYLE, int(style));
}

void IBoardState::setInkImage(const QString &path, QString id)
{
    // A repeated path returns here, so the picture is not loaded again.
    if (path == m_inkImagePath)
        return;
    m_inkImagePath = path;
    m_inkImageId = id;
    m_inkImage = QPixmap(path);
    emit notifyStateChanged(STATE_INK_IMAGE, path);
}

void IBoardState::setFigureForegroundColor(const QColor &color)
{
    m_figureForeground = color;
    emit notifyStateChanged(STATE_FIGURE_FOREGROUND, color);
}

void IBoardState::setFigureBackgroundColor(const QColor &color)
{
    m_figureBackground = color;
    emit notifyStateChanged(STATE_FIGURE_BACKGROUND, color);
}

void IBoardState::setFigureThickness(int thickness)
{
    m_figureThickness = thickness;
    emit notifyStateChanged(STATE_FIGURE_THICKNESS, thickness);
}

void IBoardState::setPointEraserSize(QSizeF size)
{
    if (qFuzzyCompare(size.width(), m_pointEraserSize.width())
        && qFuzzyCompare(size.height(), m_pointEraserSize.height()))
        return;
    m_pointEraserSize = size;
    emit notifyStateChanged(STATE_POINT_ERASER_SIZE, size);
}

void IBoardState::setTouchingBoard(bool touching)
{
    m_touchingBoard = touching;
}

void IBoardState::setTextElement(ITextElement *element)
{
    m_textElement = element;
}

void IBoardState::setDeviceEventArgs(IDeviceEventArgs *args)
{
    // Null keeps the previous event arguments.
    if (args)
        m_deviceEvent.assignFrom(*args);
}

ITextElement *IBoardState::textElement() const
{
    // The pointer turns null when the element is destroyed, and the cast passes that null on.
    return dynamic_cast<ITextElement *>(m_textElement.data());
}
