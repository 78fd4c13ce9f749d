/*
 * Builds a narrow vertical bar of eleven buttons from a static table and gives it rounded ends.
 * The table row is the button's id, and the id decides its kind: 1 to 6 are checkable and share an
 * exclusive group, 8 shows the current pencil colour below a separator line, and the others are
 * plain icon buttons. The constructor lays out the bar first, then styles it and checks button 1.
 */
#include "customui/visualizer/iboardtoolbar.h"

#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QButtonGroup>
#include <QVBoxLayout>

IBoardToolBar::IBoardToolBar(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    // Must follow CreateUI, which fixes the width: half of it as radius turns the short ends into
    // semicircles.
    setRadiusRounded(width() / 2.0);
    setBackgroundColor2(QColor(245, 245, 245, 204));
    setButtonChecked(QVariant(1), true);
}

void IBoardToolBar::CreateUI()
{
    // The order is fixed by the ids: moving a row changes the id its button reports and can move
    // it into or out of the 1 to 6 range tested below.
    static const struct
    {
        const char *text;
        const char *icon;
    } buttons[] = { { QT_TR_NOOP("Back"), "back.svg" },
                    { QT_TR_NOOP("Move"), "move.svg" },
                    { QT_TR_NOOP("Pencil"), "pen.svg" },
                    { QT_TR_NOOP("Flash pen"), "flashpen.svg" },
                    { QT_TR_NOOP("Graphics"), "shape.svg" },
                    { QT_TR_NOOP("Text"), "text.svg" },
                    { QT_TR_NOOP("Eraser"), "eraser.svg" },
                    { QT_TR_NOOP("Clear"), "clear.svg" },
                    { QT_TR_NOOP("Color"), nullptr },
                    { QT_TR_NOOP("Thickness"), "thickness.svg" },
                    { QT_TR_NOOP("Transparency"), "transparency.svg" } };
    const double sq = IGSQUARERATE;
    setFixedWidth(int(50 * sq));
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, int(30 * sq), 0, int(30 * sq));
    layout->setSpacing(int(20 * sq));
    const QSize small(int(24 * sq), int(24 * sq));
    const QSize mode(int(50 * sq), int(30 * sq));
    for (int id = 0; id <= 10; ++id) {
        // The table holds the source texts only marked for translation; tr() looks them up while
        // the bar is built.
        const QString text = tr(buttons[id].text);
        const QString icon
            = QStringLiteral(":/visualizer2/visaulizer2/") + QLatin1String(buttons[id].icon);
        IIToolButton *b;
        // This row has a null icon name, so the path built above is not used; the button is drawn
        // from the pencil colour instead.
        if (id == 8) {
            auto *line = createSeparatorLine(1, QColor("#aaaaaa"), this);
            line->setFixedWidth(int(20 * sq));
            layout->addWidget(line, 0, Qt::AlignCenter);
            b = CreateColorButton(id, text, appSettings().pencilColor, small, false, 0.7, this);
        } else if (id >= 1 && id <= 6) {
            b = CreateButton2(id, text, icon, icon, mode, true, 1, this);
            m_modes->addButton(b, id);
        } else {
            b = CreateButton2(id, text, icon, small, Qt::ToolButtonIconOnly, QColor("#333333"),
                              this);
        }
        b->setToolTip(text);
        layout->addWidget(b, 0, Qt::AlignCenter);
    }
    adjustSize();
}
