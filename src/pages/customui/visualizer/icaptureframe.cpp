/*
 * Shows a selection frame over the Visualizer page with two buttons, one to capture and one to
 * close. setFrameVisible disables the page's other controls, resets the selection, and then shows
 * the frame and the buttons. A left press on the frame usually hides the buttons, and the release
 * puts them back at the corner of the selection as it then stands. The page is looked up anew for
 * each action and may be absent, in which case the page steps are skipped.
 */
#include "customui/visualizer/icaptureframe.h"

#include "app/iglobals.h"
#include "customui/components/iedittitle.h"
#include "customui/components/ipagehost.h"
#include "customui/components/iviewimglist.h"
#include "customui/hostpages.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/ivisualizer.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "kit/iitoolbutton.h"

#include <QHBoxLayout>
#include <QMouseEvent>

ICaptureFrame::ICaptureFrame(IKitApplication *app, QWidget *parent)
    : IFreeZoneWidget(parent)
    , m_app(app)
{
    CreateUI();
}

void ICaptureFrame::CreateUI()
{
    const QSize size(int(40 * IGSQUARERATE), int(40 * IGSQUARERATE));
    m_buttons = new QWidget(this);
    IIToolButton *close
        = CreateButton(0, tr("Close"), QStringLiteral(":/title/title/tclosenormal.svg"),
                       QStringLiteral(":/title/title/tclose.svg"), 20, false, size, m_buttons);
    IIToolButton *select
        = CreateButton(1, tr("Select"), QStringLiteral(":/utils/utils/right.svg"),
                       QStringLiteral(":/utils/utils/right2.svg"), 20, false, size, m_buttons);
    auto *layout = new QHBoxLayout(m_buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(close);
    layout->addWidget(select);
    m_buttons->adjustSize();
    m_buttons->hide();
}

// The unnamed int is ignored. The button itself is the connection's context, so the connection
// ends with the button.
IIToolButton *ICaptureFrame::CreateButton(QVariant id, const QString &tooltip, const QString &icon,
                                          const QString &pressedIcon, int, bool checkable,
                                          QSize size, QWidget *parent)
{
    auto *b = new IIToolButton(id, tooltip, icon, pressedIcon, checkable, size, 8, parent);
    // The frame's resize cursors must not show over the buttons.
    b->setCursor(Qt::ArrowCursor);
    connect(
        b, &IIToolButton::sgButtonClick, b, [this](bool, QVariant which) { slButtonClick(which); },
        Qt::DirectConnection);
    return b;
}

// Callers test the result for null before using it.
IVisualizer *ICaptureFrame::page() const
{
    if (auto *own = qobject_cast<IVisualizer *>(parentWidget()))
        return own;
    IPageHost *host = IPageHost::of(m_app);
    return visualizerOf(host);
}

// Id 1 captures and leaves the frame open; id 0 closes it through setFrameVisible, which also
// enables the page's controls again.
void ICaptureFrame::slButtonClick(QVariant id)
{
    if (id.toInt() == 1) {
        if (IVisualizer *visualizer = page())
            visualizer->doCaptureImage(true);
    } else if (id.toInt() == 0) {
        setFrameVisible(false);
    }
}

void ICaptureFrame::setFrameVisible(const bool &visible)
{
    if (IVisualizer *visualizer = page()) {
        if (visualizer->mainFrame() && visualizer->mainFrame()->title())
            visualizer->mainFrame()->title()->setEnabled(!visible);
        for (QWidget *w : { static_cast<QWidget *>(visualizer->imgList),
                            static_cast<QWidget *>(visualizer->leftBar),
                            static_cast<QWidget *>(visualizer->boardToolBar),
                            static_cast<QWidget *>(visualizer->button(0)) }) {
            // A page may lack some of these widgets, so each pointer is tested.
            if (w)
                w->setEnabled(!visible);
        }
    }
    // The selection has to be set before setButtonsVisible below, which places the buttons from
    // getSelectRect().
    if (visible)
        setSelectSize(QSize(800, 600));
    QWidget::setVisible(visible);
    setButtonsVisible(visible);
}

void ICaptureFrame::setButtonsVisible(const bool &visible)
{
    if (visible) {
        setPainterState(true);
        const QRect sel = getSelectRect();
        // Places the buttons 2 pixels inside the lower right corner. With a right edge of 899 and
        // buttons 90 wide, x is 807. With a right edge of 60 it would be -32, off the frame, so
        // the buttons start 2 pixels inside the left edge instead.
        int x = sel.right() - m_buttons->width() - 2;
        if (x < 0)
            x = sel.left() + 2;
        m_buttons->move(x, sel.bottom() - m_buttons->height() - 2);
    }
    m_buttons->setVisible(visible);
}

void ICaptureFrame::mousePressEvent(QMouseEvent *event)
{
    if (!painterState())
        return;
    IFreeZoneWidget::mousePressEvent(event);
    // controlType() is read after the base class has handled the press. For type 9 the buttons
    // stay; otherwise they are hidden until the release places them again.
    if (event->button() == Qt::LeftButton && controlType() != 9)
        m_buttons->hide();
}

void ICaptureFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (!painterState())
        return;
    IFreeZoneWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        setButtonsVisible(true);
}
