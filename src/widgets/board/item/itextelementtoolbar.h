#pragma once

#include "board/item/ibasewidget.h"
#include "board/item/icolorpalette.h"

#include <QPointer>

class IBoard;
class ITextElement;
class ITextElementFrame;
class QComboBox;
class QGraphicsItem;
class QLabel;
class QToolButton;

// The formatting bar shown under a text element while it is edited: font family and size,
// colour, bold, italic and underline, each acting at once on the bound element. A child of
// the board; the text frame places, shows and hides it. GUI thread only.
class ITextElementToolBar : public IBaseWidget
{
    Q_OBJECT
public:
    ITextElementToolBar(QGraphicsItem *delegate, ITextElementFrame *frame, IBoard *board,
                        QWidget *parent = nullptr);
    // The palette is the board's child; it goes with the bar.
    ~ITextElementToolBar() override;

    virtual void setFrameVisible(const bool &visible);
    virtual void setDelegate(QGraphicsItem *item);
    virtual void setColorPaletteVisible(const bool &visible);
    virtual void CreateUI();

    static QStringList fontSizes();
    QComboBox *familyBox() const { return m_familyBox; }
    QComboBox *sizeBox() const { return m_sizeBox; }
    QLabel *colorBar() const { return m_colorBar; }
    IColorPalette *palette() const { return m_palette; }
    QToolButton *colorButton() const { return m_colorButton; }
    QToolButton *boldButton() const { return m_boldButton; }
    QToolButton *italicButton() const { return m_italicButton; }
    QToolButton *underlineButton() const { return m_underlineButton; }

public slots:
    void onTextColor();
    void onTextBold();
    void onTextItalic();
    void onTextUnderline();
    void onChangeFontSize(QString text);
    void onChangeFontFamily(QString text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ITextElement *text() const;
    void focusText();
    void onPaletteColor(const QColor &color);

    QPointer<IBoard> m_board;
    QGraphicsItem *m_delegate;
    ITextElementFrame *m_frame;
    QComboBox *m_familyBox = nullptr;
    QComboBox *m_sizeBox = nullptr;
    QLabel *m_colorBar = nullptr;
    QPointer<IColorPalette> m_palette;
    QToolButton *m_colorButton = nullptr;
    QToolButton *m_boldButton = nullptr;
    QToolButton *m_italicButton = nullptr;
    QToolButton *m_underlineButton = nullptr;
};
