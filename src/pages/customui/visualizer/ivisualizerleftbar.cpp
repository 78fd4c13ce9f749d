/*
 * Builds the Visualizer's tool column and its capture-mode pop-up. Each constructor lets
 * CreateUI() fix the size first and then derives the corner radius from it. The column comes from
 * one table, whose ids are what the page's click handler switches on. The pop-up keeps its state
 * in an exclusive button group with the CaptureMode values as ids, so reading or setting the mode
 * is a lookup in that group. When shown, it asks its parent page where to stand.
 */
#include "customui/visualizer/ivisualizerleftbar.h"

#include "customui/visualizer/ivisualizer.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QVBoxLayout>

IVisualizerLeftbar::IVisualizerLeftbar(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    // Needs the width CreateUI() has set: half of it gives semicircular ends, so a 50 pixel column
    // gets a radius of 25.
    setRadiusRounded(width() / 2.0);
    setBackgroundColor2(QColor(44, 48, 61, 204));
}

void IVisualizerLeftbar::CreateUI()
{
    setFixedWidth(scaledPx(50));
    // Tooltips are kept untranslated, only marked by QT_TR_NOOP; tr() translates them as the
    // buttons are made, so the translation must be loaded before the column is built.
    struct Tool
    {
        int id;
        const char *tooltip;
        const char *image;
        bool iconButton; // checkable icon button, else a plain image button
    };
    // clang-format off
    static const Tool tools[] = {
        {Annotations, QT_TR_NOOP("Annotations"), "annotation", false},
        {AutoFocus, QT_TR_NOOP("Auto focus"), "focusing", false},
        {Calibration, QT_TR_NOOP("Image calibration"), "focusing", false},
        {SecondaryCamera, QT_TR_NOOP("Secondary camera"), "pip", false},
        {Comparison, QT_TR_NOOP("Comparison"), "splitscreen", true},
        {Freeze, QT_TR_NOOP("Freeze"), "freeze", true},
        {AutoEdging, QT_TR_NOOP("Auto edging"), "autoselect", true},
        {SelectPreview, QT_TR_NOOP("Select preview"), "selectview", true},
        {ReadingAid, QT_TR_NOOP("Reading Aid"), "readhelp", true},
        {Spotlight, QT_TR_NOOP("Spotlight"), "flashlight", false},
        {Magnifier, QT_TR_NOOP("Magnifier"), "magnify", false},
        {Rotate, QT_TR_NOOP("Rotate"), "rotate", false},
        {Flip, QT_TR_NOOP("Flip"), "flip-h", false},
    };
    // clang-format on
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, scaledPx(30), 0, scaledPx(30));
    layout->setSpacing(scaledPx(20));
    for (const Tool &tool : tools) {
        // Auto edging's pictures lie in another resource folder than the rest.
        const QString folder = tool.id == AutoEdging ? QStringLiteral(":/doccamera/doccamera/")
                                                     : QStringLiteral(":/visualizer2/visaulizer2/");
        // Each tool has two pictures told apart by a digit: "freeze" gives freeze1.svg and
        // freeze2.svg.
        const QString one = folder + tool.image + QStringLiteral("1.svg");
        const QString two = folder + tool.image + QStringLiteral("2.svg");
        IIToolButton *b = tool.iconButton
            ? CreateButton2(tool.id, tr(tool.tooltip), one, two, QSize(scaledPx(50), scaledPx(30)),
                            true, 1, this)
            : CreateButton(tool.id, tr(tool.tooltip), one, two, two,
                           QSize(scaledPx(24), scaledPx(24)), false, true, this);
        layout->addWidget(b, 0, Qt::AlignCenter);
        if (tool.id == Annotations)
            layout->addWidget(createSeparatorLine(1, QColor(204, 204, 204, 77), this), 0,
                              Qt::AlignCenter);
    }
    // Item 1 is the separator only because Annotations is the first table row and the line is
    // added right after it. With another tool first, this would narrow a button instead.
    if (QWidget *line = layout->itemAt(1)->widget())
        line->setFixedWidth(scaledPx(20));
    // Calibration is created but not shown; its id and its case in the page's handler remain. It
    // is hidden before adjustSize(), since a layout leaves hidden widgets out and the column then
    // closes up.
    button(Calibration)->hide();
    button(SelectPreview)->setObjectName(QStringLiteral("SelectPreview"));
    adjustSize();
    // The page's column must not squeeze the tools together.
    setMinimumHeight(sizeHint().height());
}

IVisualizerPopupbar::IVisualizerPopupbar(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    // Uses the height fixed in CreateUI(): 50 pixels give a radius of 25.
    setRadiusRounded(height() / 2.0);
    setBackgroundColor2(QColor(0, 5, 22, 178));
}

void IVisualizerPopupbar::CreateUI()
{
    setFixedHeight(scaledPx(50));
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(scaledPx(30), 0, scaledPx(30), 0);
    layout->setSpacing(scaledPx(15));
    // The index is the button's id and so the CaptureMode: texts[3], "Continuous capture", is
    // ContinuousCapture. Keep the order and the loop's bound in step with the enum.
    static const char *texts[]
        = { QT_TR_NOOP("Default"), QT_TR_NOOP("Screen capture"), QT_TR_NOOP("Partial capture"),
            QT_TR_NOOP("Continuous capture"), QT_TR_NOOP("Capture to clipboard") };
    for (int id = 0; id < 5; ++id) {
        IIToolButton *b = newRadioButton(id, tr(texts[id]), QSize(1, 24));
        m_group->addButton(b, id);
        layout->addWidget(b, 0, Qt::AlignCenter);
    }
    // Without a checked button checkedId() would be -1, which is no CaptureMode. In an exclusive
    // group a click can't uncheck the last one, so a mode stays set from here on.
    button(Default)->setChecked(true);
    adjustSize();
}

IIToolButton *IVisualizerPopupbar::newRadioButton(QVariant id, const QString &text,
                                                  const QSize &size)
{
    IIToolButton *b = CreateButton(id, text, QStringLiteral(":/doccamera/doccamera/radio1.svg"),
                                   QStringLiteral(":/doccamera/doccamera/radio2.svg"),
                                   QStringLiteral(":/doccamera/doccamera/radio3.svg"),
                                   QSize(scaledPx(size.width()), scaledPx(size.height())), true,
                                   Qt::ToolButtonTextBesideIcon, 8, 16, this);
    // The colours apply only if CreateButton() returned a text-and-icon button; any other kind
    // keeps its own.
    if (auto *t = qobject_cast<ITextIconButton *>(b)) {
        t->setNormalColor(QColor(176, 176, 176));
        t->setHoverColor(Qt::white);
        t->setCheckedColor(Qt::white);
    }
    return b;
}

void IVisualizerPopupbar::setFrameVisible(const bool &visible)
{
    // The position is worked out at each showing, as the page's button may have moved. Under a
    // parent that isn't the Visualizer page the pop-up appears where it last was.
    auto *page = qobject_cast<IVisualizer *>(parentWidget());
    if (visible && page) {
        const QPoint p = page->buttonGlobslPos(2);
        const QPoint q = parentWidget()->mapFromGlobal(p);
        // The pop-up's middle goes 25 design pixels right of the button's point and its bottom
        // edge onto that point. At rate 1, with q at (400, 600) and a 500 by 50 pop-up, it moves
        // to (175, 550).
        move(int(25 * IGSQUARERATE + q.x() - width() / 2), q.y() - height());
    }
    IBaseFrame::setFrameVisible(visible);
}

IVisualizerPopupbar::CaptureMode IVisualizerPopupbar::captureMode() const
{
    return CaptureMode(m_group->checkedId());
}

void IVisualizerPopupbar::setCaptureMode(IVisualizerPopupbar::CaptureMode mode)
{
    // A value without a button leaves the current mode alone; otherwise the group unchecks the
    // previous button.
    if (QAbstractButton *b = m_group->button(mode))
        b->setChecked(true);
}
