#pragma once

#include "iobject.h"

#include <QDialog>

#include <functional>

class IRoundedMask;
class QKeyEvent;

// Base of every dialog: frameless, translucent window background, a self-painted rounded
// body, an optional title strip (text and close button, 40 design pixels high) the user drags
// the dialog by, an optional border, and the button registry. Every key first goes to the key
// hook, if one is set. GUI thread only.
class ICustomWidget : public QDialog, public IObject
{
    Q_OBJECT
public:
    enum TitlePos : int { LEFT = 0, CENTER = 1, RIGHT = 2 };

    explicit ICustomWidget(QWidget *parent = nullptr);
    ICustomWidget(const QString &title, QWidget *parent = nullptr);
    ICustomWidget(const QString &title, const bool &closeButton, QWidget *parent = nullptr);

    virtual void setBackgroundColor(const QColor &color);
    virtual void setBackgroundColor2(const QColor &color);
    virtual void setTitleColor(const QColor &color);
    virtual void setTitleBackgroundColor(const QColor &color);
    // width in design pixels.
    virtual void setBorder(const int &width, const QColor &color);
    virtual void setTitlePos(ICustomWidget::TitlePos pos);
    // Also puts the title back to the left.
    virtual void setTitleTxt(const QString &text);
    // Also puts the title back to the left.
    virtual void setTitleFontSize(const int &size);
    virtual void setTitle(const QString &text, const int &size, ICustomWidget::TitlePos pos);
    virtual void setMoveState(const bool &movable);
    virtual void setCloseButtonState(const bool &shown);
    virtual void setMoveIcon(const bool &moveIcon);
    virtual bool hasMoveIcon();
    void insertButton(QVariant id, IIToolButton *button) override;
    virtual void InitData();

    // What every dialog does with a key before its own handling, set by the layer that knows
    // what the keys drive (the main window's F9/F10); an empty hook, the default, does nothing.
    static void setKeyHook(std::function<void(const QKeyEvent *)> hook);

signals:
    // Emitted by close() (the title's close button among others), not by accept or reject.
    void sgClose();
    void sgButtonClick(bool checked, QVariant id);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // The close button's square, in dialog coordinates.
    QRectF closeRect() const;

    TitlePos m_titlePos = LEFT;
    QString m_title;
    int m_titleFontSize = 12;
    bool m_closeButton = false;
    bool m_closePressed = false;
    bool m_dragging = false;
    bool m_moveIcon = false;
    bool m_movable = false;
    QPoint m_dragOffset { 0, 0 };
    QColor m_titleColor { 255, 255, 255 };
    QColor m_titleBgColor { 44, 48, 61 };
    int m_borderWidth = 0; // pixels, already scaled
    QColor m_borderColor { 44, 48, 61 };
    IRoundedMask *m_mask = nullptr;
};
