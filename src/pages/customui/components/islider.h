#pragma once

#include <QSlider>
#include <QWidget>

class QCheckBox;
class QLineEdit;

// A QSlider whose whole look is one generated style sheet: groove, the two groove pages and a
// round handle. GUI thread.
class ISlider : public QSlider
{
    Q_OBJECT
public:
    ISlider(Qt::Orientation orientation, QWidget *parent = nullptr);
    // sizeFactor multiplies every size of the style sheet together with IGSQUARERATE.
    ISlider(int sizeFactor, Qt::Orientation orientation, QWidget *parent = nullptr);

    // Groove 6, handle 16, margin 10.
    virtual void setCustomStyle(const QColor &color, const QColor &color2, const bool &flag);
    // Sizes in design pixels. color: the handle and the page before it; color2: the other
    // page. flag exchanges the two pages' colours (horizontal rules only).
    virtual void setCustomStyle(int groove, int handle, int margin, const QColor &color,
                                const QColor &color2, const bool &flag);

    // The style sheet setCustomStyle applies.
    static QString styleSheetFor(double factor, int groove, int handle, int margin,
                                 const QColor &color, const QColor &color2, bool flag);

private:
    int m_sizeFactor = 1;
};

// A labelled slider: an ISlider (range 0-100 at creation), a value box showing and accepting
// the number, and an optional check box ("Auto" of the camera controls), kept in step.
// GUI thread.
class ICustomSlider : public QWidget
{
    Q_OBJECT
public:
    ICustomSlider(Qt::Orientation orientation, int sizeFactor, QWidget *parent = nullptr);
    ICustomSlider(const bool &hasCheckBox, Qt::Orientation orientation, int sizeFactor,
                  QWidget *parent = nullptr);

    virtual int minimum();
    virtual int maximum();
    virtual void setMinimum(const int &minimum);
    virtual void setMaximum(const int &maximum);
    // Design pixels along the slider.
    virtual void setSliderLength(const int &length);
    virtual int value();
    // notify false keeps the resulting change from sgValueChanged; checked goes to the check
    // box, also when it is hidden.
    virtual void setValue(const int &value, const bool &checked, const bool &notify);
    virtual void setRange(const int &minimum, const int &maximum);
    virtual bool isChecked();
    virtual void setChecked(const bool &checked);
    virtual void setSingleStep(const int &step);
    virtual void setCustomStyle(const QColor &color, const QColor &color2, const bool &flag);
    virtual void setCustomStyle(int groove, int handle, int margin, const QColor &color,
                                const QColor &color2, const bool &flag);
    virtual void CreateUI();

    ISlider *slider() const { return m_slider; }
    QLineEdit *valueBox() const { return m_box; }
    QCheckBox *checkBox() const { return m_checkBox; }

signals:
    void sgValueChanged(int value);
    // Qt::CheckState of the check box.
    void sgStateChanged(int state);

private:
    void slTextChanged(const QString &text);
    void slSliderValueChanged(int value);
    void slCheckStateChanged(int state);
    void resetValidator();

    bool m_notify = true;
    bool m_hasCheckBox = false;
    QCheckBox *m_checkBox = nullptr;
    ISlider *m_slider = nullptr;
    QLineEdit *m_box = nullptr;
    bool m_sliderFollowsBox = true;
    bool m_boxFollowsSlider = true;
    Qt::Orientation m_orientation = Qt::Horizontal;
    int m_sizeFactor = 1;
};
