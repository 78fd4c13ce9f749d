/*
 * Builds the main window's title bar from the software name, four page tabs and two window
 * buttons, and lets the user drag or maximize the window with it. Clicks reach slButtonClick with
 * the button's id: 0 to 3 double as page tokens, while the window buttons start at 100 to stay
 * clear of them. Dragging depends on the press handler, which stores the offset that the move
 * handler subtracts.
 */
#include "customui/utils/iedittitle.h"

#include "customui/kit/iitoolbutton.h"
#include "iapplication.h"
#include "iglobals.h"
#include "mainframe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

IEditTitle::IEditTitle(IApplication *app, QWidget *parent) : IBaseFrame(parent)
{
    m_app = app;
    setObjectName("IEditTitle");
    setFixedHeight(int(48 * IGSQUARERATE));
    // A plain QWidget subclass paints a style sheet background only with this attribute. The
    // object name in the selector keeps the colour from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget#IEditTitle{background-color:#24272e;}");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(int(16 * IGSQUARERATE), 0, int(8 * IGSQUARERATE), 0);
    layout->setSpacing(int(8 * IGSQUARERATE));
    layout->addWidget(createColorLabel(g_software_name, Qt::white, uiFont(14, QFont::Bold), this));
    layout->addStretch();
    const QStringList pages = {tr("Document"), tr("Scanner"), tr("Visualizer"), tr("Doccamera")};
    const QSize tab(int(120 * IGSQUARERATE), int(32 * IGSQUARERATE));
    for (int token = 0; token < pages.size(); ++token) {
        IIToolButton *button = CreateButton(token, pages.at(token), tab, QColor(51, 55, 62),
                                            int(4 * IGSQUARERATE), this);
        button->setCheckable(true);
        layout->addWidget(button);
    }
    // Page 0 starts as the checked tab. The click signal is connected further down, so this cannot
    // trigger a page switch.
    button(0)->setChecked(true);
    layout->addStretch();
    const QSize small(int(36 * IGSQUARERATE), int(32 * IGSQUARERATE));
    layout->addWidget(CreateButton(Minimize, "–", small, QColor(51, 55, 62), 4, this));
    layout->addWidget(CreateButton(Close, "×", small, QColor(51, 55, 62), 4, this));
    connect(this, &IBaseFrame::sgButtonClick, this, &IEditTitle::slButtonClick);
}

void IEditTitle::setButtonEnable(const bool &enable)
{
    // The base version has to be named, because the one-argument overload here hides it.
    for (int token = 0; token < 4; ++token)
        IObject::setButtonEnable(token, enable);
}

void IEditTitle::switchPage(int token)
{
    if (token < 0 || token > 3)
        return;
    // Sets all four tabs, so exactly one ends up checked: token 2 gives off, off, on, off.
    for (int t = 0; t < 4; ++t)
        setButtonChecked(t, t == token);
}

void IEditTitle::slButtonClick(bool, QVariant id)
{
    // The top-level window is tried only when there is no application object; if no main frame
    // results, the click is dropped.
    MainFrame *frame = m_app ? m_app->mainFrame() : qobject_cast<MainFrame *>(window());
    if (!frame)
        return;
    const int value = id.toInt();
    if (value >= 0 && value < 4) {
        // The tabs are checkable without being in an exclusive group, so clicking the current tab
        // would uncheck it; this checks it again and clears the others.
        switchPage(value);
        frame->switchPage(IBaseFrame::ITOKEN(value), false);
    } else if (value == Minimize) {
        frame->showMinimized();
    } else if (value == Close) {
        frame->close();
    }
}

void IEditTitle::mousePressEvent(QMouseEvent *event)
{
    // Distance from the window's corner to the cursor, in screen coordinates. Pressing at (300,
    // 120) on a window at (200, 100) stores (100, 20); moving to (350, 150) then puts the window
    // at (250, 130).
    m_pressPos = event->globalPos() - window()->frameGeometry().topLeft();
    m_moving = false;
    IBaseFrame::mousePressEvent(event);
}

void IEditTitle::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || window()->isMaximized())
        return;
    // Emits sgMove once per drag, at its first movement; the next press arms it again.
    if (!m_moving) {
        m_moving = true;
        emit sgMove();
    }
    window()->move(event->globalPos() - m_pressPos);
}

void IEditTitle::mouseDoubleClickEvent(QMouseEvent *)
{
    if (window()->isMaximized())
        window()->showNormal();
    else
        window()->showMaximized();
}
