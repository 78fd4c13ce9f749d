#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

// Toast notice: a rounded, half-transparent dark box with white bold text, held at full
// opacity for 1000 ms, then faded out and closed. A new notice stops a running fade and gets
// its full time again. The fade runs on an opacity effect so a child box fades too.
// A centred box keeps clear of the other labels shown in its window (other toasts, and
// widgets with the property "pallarixNotice"): it moves just below or above them.
// GUI thread only.
class ITimeMsgBox : public QWidget
{
    Q_OBJECT
public:
    // Without parent the box is a frameless tool window that stays on top.
    explicit ITimeMsgBox(QWidget *parent = nullptr);
    ~ITimeMsgBox() override;

    // The box over the main window, a child of it and deleted with it. Asked for before the
    // main window exists, a top-level box stands in until the main window is there.
    static ITimeMsgBox *instance();
    // A top-level box for notices over dialogs; made on first use, deleted when the event
    // loop ends.
    static ITimeMsgBox *instanceTop();

    // pos (-1000, -1000) centres the box on its parent, or without parent on the screen under
    // the mouse cursor, clear of the other labels and of keepClear (a text of the caller's, in
    // the same coordinates as pos). fadeMs is the length of the fade after the 1000 ms hold.
    void showMessageBox(const QString &text, int fadeMs, QPoint pos,
                        const QRect &keepClear = QRect());
    void showMessageBox(const QString &text, QPoint pos);
    // Horizontally centred, 120 design pixels below the top.
    void showMessageBoxForTop(const QString &text);
    using QWidget::setFont;
    // Font and colour of the notice text.
    void setFont(const QFont &font, QColor colour);
    void setBackgroundColor(const QColor &colour, int radius);

    virtual void CreateUI();

    static ITimeMsgBox *_instance;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static ITimeMsgBox *s_top;

    void fitToText(const QString &text);
    // The nearest position to wanted, inside area, that covers no other label and not
    // keepClear (wanted when none is clear); all in the parent's coordinates, or global ones
    // without parent.
    QPoint clearOfLabels(const QPoint &wanted, const QRect &area, const QRect &keepClear) const;
    void startFade();

    double m_radius;
    QColor m_bgColor { 0, 0, 0, 100 };
    QLabel *m_label = nullptr;
    QPropertyAnimation *m_animation = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QTimer *m_holdTimer = nullptr;
    int m_fadeMs = 1000;
};
