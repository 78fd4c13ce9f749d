#pragma once

#include "kit/ibaseframe.h"

#include <QStringList>

#include <functional>

class IKitApplication;
class QComboBox;
class QLineEdit;
class QToolButton;

// Unified size page of the batch panel (page 5). The format list: width and height in mm,
// dpi, colour name, vertical place (0 top, 1 centred, 2 bottom), horizontal place (0 left,
// 1 centred, 2 right), adjustment (0 none, 1 maximize, 2 overspread). GUI thread.
class IUnifiedFormatWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IUnifiedFormatWidget(IKitApplication *app, QWidget *parent = nullptr);

    QStringList formatData() const;
    // Checks the sizes and announces the format list.
    void doDataChange();
    void initData();

    QComboBox *sizeBox() const { return m_size; }
    QComboBox *dpiBox() const { return m_dpi; }
    QComboBox *verticalBox() const { return m_vertical; }
    QComboBox *horizontalBox() const { return m_horizontal; }
    QComboBox *adjustBox() const { return m_adjust; }
    QLineEdit *widthBox() const { return m_width; }
    QLineEdit *heightBox() const { return m_height; }
    QToolButton *colorButton() const { return m_color; }

    // Seam: the colour dialog (current colour in, an invalid colour on Cancel).
    static std::function<QColor(const QColor &)> pickColor;

signals:
    void sgFormatDataChange(QStringList format);

public slots:
    void slA4CurrentIndexChanged(int index);
    void slDpiCurrentIndexChanged(int index);
    void slAdjustCurrentIndexChanged(int index);
    void slVerticalCurrentIndexChanged(int index);
    void slHorizontalCurrentIndexChanged(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateUI();
    void setColor(const QString &name);
    void slColorClicked();
    void slWidthChanged(const QString &text);
    void slHeightChanged(const QString &text);

    QComboBox *m_size = nullptr;
    QComboBox *m_dpi = nullptr;
    QComboBox *m_vertical = nullptr;
    QComboBox *m_horizontal = nullptr;
    QComboBox *m_adjust = nullptr;
    QLineEdit *m_width = nullptr;
    QLineEdit *m_height = nullptr;
    QToolButton *m_color = nullptr;
    bool m_announce = true;
};
