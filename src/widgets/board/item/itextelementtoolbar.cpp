/*
 * Builds the two-row formatting bar and passes what the user picks on to the element behind
 * m_delegate. Data runs both ways: setDelegate copies an element's font and colour into the
 * widgets, and the slots write widget values back through text(). The colour palette is a child of
 * the board, not of the bar, so its visibility, position and deletion are handled here by hand.
 * Opening the palette or pointing at a combo box switches off the element's focus-out; closing or
 * leaving switches it on again.
 */
#include "board/item/itextelementtoolbar.h"

#include "board/iboard.h"
#include "board/item/icolorpalette.h"
#include "board/item/iframeicons.h"
#include "board/item/itextelement.h"
#include "kit/iglobals_ui.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

ITextElementToolBar::ITextElementToolBar(QGraphicsItem *delegate, ITextElementFrame *frame,
                                         IBoard *board, QWidget *parent)
    : IBaseWidget(parent)
    , m_board(board)
    , m_delegate(delegate)
    , m_frame(frame)
{
    CreateUI();
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

ITextElementToolBar::~ITextElementToolBar()
{
    // The QPointer reads null if the board has already destroyed the palette, and deleting null
    // does nothing.
    delete m_palette.data();
}

QStringList ITextElementToolBar::fontSizes()
{
    // The decimal point suits QString::toFloat in onChangeFontSize, which reads the C locale:
    // "6.5" gives 6.5 whatever the user's locale is.
    return { "3",  "4",    "5",   "6",    "6.5", "7",    "7.5", "8",    "8.8", "9",  "9.5",
             "10", "10.5", "11",  "11.5", "12",  "12.5", "13",  "13.5", "14",  "15", "16",
             "17", "18",   "19",  "20",   "22",  "24",   "26",  "28",   "30",  "32", "34",
             "36", "38",   "40",  "44",   "48",  "52",   "56",  "62",   "72",  "76", "80",
             "88", "96",   "104", "112",  "120", "128",  "136", "144" };
}

ITextElement *ITextElementToolBar::text() const
{
    // Null when the delegate is null or some other kind of item, hence the check in each caller.
    // The pointer is not tracked, so the item must outlive its binding to the bar.
    return dynamic_cast<ITextElement *>(m_delegate);
}

void ITextElementToolBar::CreateUI()
{
    setMinimumWidth(int(280 * IGSQUARERATE));
    const QFont boxFont = uiFont(14, 50);
    m_sizeBox = createComboBox(fontSizes(), 25, boxFont, 25, boxFont, this);
    // Both start values go in before the connects further down; after them they would run the font
    // slots and write 36 and Arial into the constructor's delegate.
    m_sizeBox->setCurrentText(QStringLiteral("36"));
    m_familyBox = createComboBox(QFontDatabase().families(), 25, boxFont, 25, boxFont, this);
    m_familyBox->setFixedWidth(int(180 * IGSQUARERATE));
    m_familyBox->setCurrentText(QStringLiteral("Arial"));
    auto *firstRow = new QHBoxLayout;
    firstRow->addWidget(m_familyBox);
    firstRow->addWidget(m_sizeBox);

    const QSize size(22, 22);
    m_colorButton = createToolButton(tr("color"), QStringLiteral(":/ui/ui/txtcolor.svg"), size);
    m_boldButton = createToolButton(tr("bold"), QStringLiteral(":/ui/ui/txtbold.svg"), size);
    m_italicButton = createToolButton(tr("italic"), QStringLiteral(":/ui/ui/txtitalic.svg"), size);
    m_underlineButton
        = createToolButton(tr("underline"), QStringLiteral(":/ui/ui/txtunderline.svg"), size);
    m_colorBar = new QLabel(this);
    m_colorBar->setFixedSize(int(22 * IGSQUARERATE), int(4 * IGSQUARERATE));
    m_colorBar->setStyleSheet(QStringLiteral("border:none;background:red;"));
    auto *colorColumn = new QVBoxLayout;
    colorColumn->setContentsMargins(0, 0, 0, 0);
    colorColumn->setSpacing(0);
    colorColumn->addWidget(m_colorButton);
    colorColumn->addWidget(m_colorBar);
    auto *secondRow = new QHBoxLayout;
    secondRow->addLayout(colorColumn);
    secondRow->addWidget(m_boldButton);
    secondRow->addWidget(m_italicButton);
    secondRow->addWidget(m_underlineButton);

    auto *layout = new QVBoxLayout(this);
    // Truncated to whole pixels: at a rate of 1.25 the margin of 10 becomes 12.
    const int margin = int(10 * IGSQUARERATE);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(firstRow);
    layout->addLayout(secondRow);
    adjustSize();

    m_sizeBox->installEventFilter(this);
    m_familyBox->installEventFilter(this);
    connect(m_colorButton, &QToolButton::clicked, this, &ITextElementToolBar::onTextColor);
    connect(m_boldButton, &QToolButton::clicked, this, &ITextElementToolBar::onTextBold);
    connect(m_italicButton, &QToolButton::clicked, this, &ITextElementToolBar::onTextItalic);
    connect(m_underlineButton, &QToolButton::clicked, this, &ITextElementToolBar::onTextUnderline);
    connect(m_sizeBox, &QComboBox::currentTextChanged, this,
            &ITextElementToolBar::onChangeFontSize);
    connect(m_familyBox, &QComboBox::currentTextChanged, this,
            &ITextElementToolBar::onChangeFontFamily);

    // Parented to the board, so move() takes board coordinates and the destructor has to delete
    // it.
    m_palette = new IColorPalette(m_board);
    m_palette->hide();
    connect(m_palette, &IColorPalette::sgChangeColor, this, &ITextElementToolBar::onPaletteColor);
}

void ITextElementToolBar::setDelegate(QGraphicsItem *item)
{
    if (!item || item == m_delegate)
        return;
    m_delegate = item;
    ITextElement *t = text();
    if (!t)
        return;
    // Both are copied before the boxes change: setCurrentText can fire onChangeFontSize and
    // onChangeFontFamily, which write to this same element.
    const QFont font = t->font();
    const QColor color = t->defaultTextColor();
    m_colorBar->setStyleSheet(QStringLiteral("background:%1;").arg(color.name()));
    m_sizeBox->setCurrentText(QString::number(font.pointSize()));
    m_familyBox->setCurrentText(font.family());
    m_palette->setCurrentColor(color);
}

void ITextElementToolBar::setFrameVisible(const bool &visible)
{
    // The palette would not hide along with the bar, so it is closed first in either case.
    setColorPaletteVisible(false);
    setVisible(visible);
}

void ITextElementToolBar::setColorPaletteVisible(const bool &visible)
{
    // Without a change of visibility focus-out stays untouched; otherwise closing a closed palette
    // would undo the lock that eventFilter set on Enter.
    if (m_palette->isVisible() == visible)
        return;
    if (ITextElement *t = text())
        t->setCanFocusOut(!visible);
    m_palette->setVisible(visible);
    if (visible)
        m_palette->raise();
}

void ITextElementToolBar::onTextColor()
{
    if (!text())
        return;
    if (m_palette->isVisible()) {
        setColorPaletteVisible(false);
        return;
    }
    if (auto *button = qobject_cast<QToolButton *>(sender())) {
        // Centres the palette under the button: widths of 30 and 230 give x = -100. At a rate of 1
        // it sits 20 pixels below the button's lower edge.
        const QPoint local((button->width() - m_palette->width()) / 2,
                           button->height() + 2 * int(10 * IGSQUARERATE));
        const QPoint global = button->mapToGlobal(local);
        m_palette->move(m_board ? m_board->mapFromGlobal(global) : global);
        setColorPaletteVisible(true);
    }
}

void ITextElementToolBar::onTextBold()
{
    setColorPaletteVisible(false);
    if (ITextElement *t = text())
        t->setTextBold();
}

void ITextElementToolBar::onTextItalic()
{
    setColorPaletteVisible(false);
    if (ITextElement *t = text())
        t->setTextItalic();
}

void ITextElementToolBar::onTextUnderline()
{
    setColorPaletteVisible(false);
    if (ITextElement *t = text())
        t->setTextUnderline();
}

void ITextElementToolBar::focusText()
{
    // The text item gets focus inside the scene and the board gets the widget focus, because key
    // presses reach the item through the view.
    if (ITextElement *t = text())
        t->setFocus(Qt::OtherFocusReason);
    if (m_board)
        m_board->setFocus(Qt::OtherFocusReason);
}

void ITextElementToolBar::onChangeFontSize(QString value)
{
    if (ITextElement *t = text()) {
        t->setFontSize(value.toFloat());
        focusText();
    }
}

void ITextElementToolBar::onChangeFontFamily(QString value)
{
    if (ITextElement *t = text(); t && !value.isEmpty()) {
        t->setFontFamily(value);
        focusText();
    }
}

void ITextElementToolBar::onPaletteColor(const QColor &color)
{
    ITextElement *t = text();
    // A colour counts only while the element is selected; if it is not, the palette stays open and
    // nothing changes.
    if (!t || !t->isSelected())
        return;
    setColorPaletteVisible(false);
    m_colorBar->setStyleSheet(QStringLiteral("background:%1;").arg(color.name()));
    t->setDefaultTextColor(color);
    t->setEditable(true);
    t->setFocus(Qt::OtherFocusReason);
}

bool ITextElementToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_sizeBox && watched != m_familyBox)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Enter) {
        if (ITextElement *t = text()) {
            // The lock comes before the focus change here; on Leave the focus returns before the
            // lock is lifted.
            t->setCanFocusOut(false);
            t->setFocus(Qt::OtherFocusReason);
        }
        // Consumed: the box itself does not receive Enter or Leave, while its other events pass
        // through.
        return true;
    }
    if (event->type() == QEvent::Leave) {
        if (ITextElement *t = text()) {
            t->setFocus(Qt::OtherFocusReason);
            t->setCanFocusOut(true);
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}
