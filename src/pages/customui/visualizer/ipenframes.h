#pragma once

#include "kit/ibaseframe.h"

#include <QColor>
#include <QVariant>

class ICustomSlider;
class IIColorButton2;
class QButtonGroup;
class QComboBox;

// The annotation tool bar's pen pop-ups (eraser size, colour, shapes, thickness,
// transparency): small rounded panels that open beside their tool-bar button. Values go to
// IConfigureService at once (the transparency only when its panel hides). GUI thread.
class IPenFrame : public IBaseFrame
{
    Q_OBJECT
public:
    // offset: design pixels from the button's left edge to the panel's.
    IPenFrame(IKitApplication *app, QVariant buttonId, int offset, QWidget *parent = nullptr);
    // true: placed beside its tool-bar button, then shown; false: hidden.
    void setFrameVisible(const bool &visible) override;

protected:
    // The panel's own step before it shows.
    virtual void aboutToShow() { }

private:
    QVariant m_buttonId;
    int m_offset;
};

class IEraseFrame : public IPenFrame
{
    Q_OBJECT
public:
    IEraseFrame(IKitApplication *app, QWidget *parent = nullptr);
    ICustomSlider *slider() const { return m_slider; }

protected:
    void aboutToShow() override;

private slots:
    void slChangeValue(int value);

private:
    ICustomSlider *m_slider = nullptr;
};

class IColorFrame : public IPenFrame
{
    Q_OBJECT
public:
    IColorFrame(IKitApplication *app, QWidget *parent = nullptr);
    virtual void setColor(const QColor &color);
    virtual void CreateUI();
    QColor color() const { return m_color; }

signals:
    void sgColor(QColor color);

public slots:
    void slButtonClick(bool checked, QVariant id);

private:
    void slMore();

    QColor m_color;
};

class IFigureFrame : public IPenFrame
{
    Q_OBJECT
public:
    IFigureFrame(IKitApplication *app, QWidget *parent = nullptr);
    // The board's shape mode for id 0..5; any other value does nothing.
    virtual void setFigure(QVariant id);
    virtual void CreateUI();
    virtual void setButtonSelectState(QVariant id, bool select);
    QVariant figure() const { return m_figure; }

protected:
    void aboutToShow() override;

private:
    QVariant m_figure = QVariant(0);
};

class IThicknessFrame : public IPenFrame
{
    Q_OBJECT
public:
    IThicknessFrame(IKitApplication *app, QWidget *parent = nullptr);
    virtual void setThickness(const int &thickness);
    virtual void CreateUI();
    int thickness() const { return m_thickness; }
    QComboBox *lineStyleBox() const { return m_lineStyle; }

public slots:
    void slButtonClick(bool checked, QVariant id);

private:
    int m_thickness = 0;
    QComboBox *m_lineStyle = nullptr;
    QButtonGroup *m_dots = nullptr;
};

class ITransparentFrame : public IPenFrame
{
    Q_OBJECT
public:
    ITransparentFrame(IKitApplication *app, QWidget *parent = nullptr);
    virtual void CreateUI();
    // Stores the slider's value as the pen transparency when hiding.
    void setFrameVisible(const bool &visible) override;
    ICustomSlider *slider() const { return m_slider; }
    IIColorButton2 *preview() const { return m_preview; }
    // Alpha of the preview swatch for a transparency percent (1 previews as 2).
    static int previewAlpha(int percent);

protected:
    void aboutToShow() override;

private slots:
    void slChangeValue(int value);

private:
    ICustomSlider *m_slider = nullptr;
    IIColorButton2 *m_preview = nullptr;
};
