#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <QWidget>

class QTimer;

// Hand-drawn on/off switch: a pill carrying the state's text and a round knob that slides to
// the right end when on, to the left end when off. Any press toggles it. GUI thread.
class ISwitchButton : public QWidget
{
    Q_OBJECT
public:
    explicit ISwitchButton(QWidget *parent = nullptr);

    int space() const { return m_space; }
    int radius() const { return m_radius; }
    bool checked() const { return m_checked; }
    bool showText() const { return m_showText; }
    bool showCircel() const { return m_showCircle; }
    bool animation() const { return m_animation; }
    QColor bgColorOn() const { return m_bgColorOn; }
    QColor bgColorOff() const { return m_bgColorOff; }
    QColor sliderColorOn() const { return m_sliderColorOn; }
    QColor sliderColorOff() const { return m_sliderColorOff; }
    QColor textColor() const { return m_textColor; }
    QString textOn() const { return m_textOn; }
    QString textOff() const { return m_textOff; }
    int step() const { return m_step; }
    int startX() const { return m_startX; }
    int endX() const { return m_endX; }

    // Sets the state, reports it (also when unchanged) and moves the knob.
    void setSwitchStatus(const bool &status);

signals:
    void statusChanged(bool checked);

public slots:
    void setSpace(int space);
    void setRadius(int radius);
    // State and look only: the knob stays, nothing is reported.
    void setChecked(bool checked);
    void setShowText(bool show);
    void setShowCircle(bool show);
    void setAnimation(bool ok);
    void setBgColorOn(QColor color);
    void setBgColorOff(QColor color);
    void setSliderColorOn(QColor color);
    void setSliderColorOff(QColor color);
    void setTextColor(QColor color);
    void setTextOn(QString text);
    void setTextOff(QString text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void drawBackGround(QPainter *painter);
    void drawSlider(QPainter *painter);

private slots:
    void updateValue();

private:
    void startMotion();

    int m_space;
    int m_radius;
    bool m_checked = false;
    bool m_showText = false;
    bool m_showCircle = false;
    bool m_animation = true;
    QColor m_bgColorOn { 255, 255, 255 };
    QColor m_bgColorOff { 255, 255, 255 };
    QColor m_sliderColorOn { 51, 51, 51 };
    QColor m_sliderColorOff { 100, 100, 100 };
    QColor m_textColor { 51, 51, 51 };
    QString m_textOn;
    QString m_textOff;
    int m_step = 0;
    int m_startX = 0;
    int m_endX = 0;
    QTimer *m_timer; // 30 ms knob ticks
};

// Item delegate of the shared widgets: passes every call on to QStyledItemDelegate. Nothing
// creates one yet.
class IComboxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit IComboxDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};
