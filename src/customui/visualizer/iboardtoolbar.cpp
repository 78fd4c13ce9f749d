/*
 * Builds a vertical, translucent tool bar of eleven buttons whose ids 0 to 10 index the text
 * table. Ids 1 to 6 are modes that exclude one another through a button group; the rest are not
 * checkable here, and id 8 is a colour button showing the pencil colour. CreateUI has to run
 * first, since the corner radius needs its width and the initial mode needs its buttons.
 */
#include "customui/visualizer/iboardtoolbar.h"

#include "customui/kit/iitoolbutton.h"
#include "iglobals.h"

#include <QButtonGroup>
#include <QVBoxLayout>

IBoardToolBar::IBoardToolBar(IApplication *app, QWidget *parent) : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    // Half the fixed width gives fully round ends: a width of 50 gives a radius of 25.
    setRadiusRounded(width() / 2.0);
    setBackgroundColor2(QColor(245, 245, 245, 204));
    setButtonChecked(QVariant(1), true);
}

void IBoardToolBar::CreateUI()
{
    const int w = int(50 * IGSQUARERATE);
    setFixedWidth(w);
    // QT_TR_NOOP only marks the texts for translation; tr() looks them up in the loop. The order
    // is tied to the button ids, so moving a text changes which button it labels.
    static const char *texts[] = {QT_TR_NOOP("Back"),     QT_TR_NOOP("Move"),   QT_TR_NOOP("Pencil"),
                                  QT_TR_NOOP("Flash pen"), QT_TR_NOOP("Graphics"), QT_TR_NOOP("Text"),
                                  QT_TR_NOOP("Eraser"),   QT_TR_NOOP("Clear"),  QT_TR_NOOP("Color"),
                                  QT_TR_NOOP("Thickness"), QT_TR_NOOP("Transparency")};
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, int(30 * IGSQUARERATE), 0, int(30 * IGSQUARERATE));
    layout->setSpacing(int(20 * IGSQUARERATE));
    const QSize size(w, int(30 * IGSQUARERATE));
    for (int id = 0; id <= 10; ++id) {
        IIToolButton *b;
        if (id == 8) {
            b = CreateColorButton(id, tr(texts[id]), g_pencil_color,
                                  QSize(int(24 * IGSQUARERATE), int(24 * IGSQUARERATE)), false,
                                  0.7, this);
        } else {
            const bool mode = id >= 1 && id <= 6;
            b = CreateButton(id, tr(texts[id]), size, QColor(85, 99, 119), int(4 * IGSQUARERATE),
                             this);
            b->setCheckable(mode);
            if (mode)
                m_modes->addButton(b, id);
        }
        layout->addWidget(b, 0, Qt::AlignCenter);
    }
    adjustSize();
}
