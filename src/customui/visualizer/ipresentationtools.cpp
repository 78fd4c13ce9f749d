/*
 * Implements several presentation widgets side by side; apart from the spotlight's closing and the
 * reading aid's stages, they mainly set up their base classes.
 */
#include "customui/visualizer/ipresentationtools.h"

ISpotlightWidget::ISpotlightWidget(QWidget *parent) : QWidget(parent) { }

void ISpotlightWidget::InitData() { }

void ISpotlightWidget::adjustSizex() { }

void ISpotlightWidget::onClose()
{
    hide();
    emit closed();
}

IReadAssistFrame::IReadAssistFrame(IApplication *, QWidget *parent) : QWidget(parent) { }

void IReadAssistFrame::setFrameVisible(const bool &visible)
{
    // Successive true calls go from 0 to 1, 2 and back to 0, where the widget hides; false returns
    // to 0 from any stage.
    m_mode = visible ? (m_mode + 1) % 3 : 0;
    setVisible(m_mode != 0);
}

ISelectPreviewWidget::ISelectPreviewWidget(IApplication *, QWidget *parent) : QWidget(parent) { }

IMagnifierFrame::IMagnifierFrame(IApplication *app, QWidget *parent) : ICustomWidget(parent)
{
    m_app = app;
}

ICompareWidget::ICompareWidget(IApplication *, QWidget *parent) : QGraphicsView(parent)
{
    setFrameStyle(QFrame::NoFrame);
    CreateUI();
}
