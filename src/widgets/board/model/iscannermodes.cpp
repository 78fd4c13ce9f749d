/*
 * Shows a scanner overlay item while the mode is on and passes it the press, move and release once
 * the base mode has had them.
 */
#include "board/model/iscannermodes.h"

#include "board/iboard.h"
#include "board/item/iscanneritem.h"

void IScannerModes::deviceDown(IDeviceEventArgs *args)
{
    IMode::deviceDown(args);
    if (m_item)
        m_item->deviceDown(args);
}

void IScannerModes::deviceMove(IDeviceEventArgs *args)
{
    IMode::deviceMove(args);
    if (m_item)
        m_item->deviceMove(args);
}

void IScannerModes::deviceUp(IDeviceEventArgs *args)
{
    IMode::deviceUp(args);
    if (m_item)
        m_item->deviceUp(args);
}

void IScannerModes::switchOn()
{
    IMode::switchOn();
    if (!m_board)
        return;
    // The overlay is sized once from the video rectangle and then only hidden and shown, so device
    // events before the first switch-on reach the base mode alone.
    if (!m_item) {
        const QRectF r = m_board->videoEleBoundingRect();
        m_item = new IScannerItem(m_board, QSize(qRound(r.width()), qRound(r.height())));
        m_item->setZValue(-9999999);
        m_board->setScannerItem(m_item);
    }
    m_item->setScannerArea(QRect());
    m_item->show();
}

void IScannerModes::switchOff()
{
    IMode::switchOff();
    if (m_item)
        m_item->hide();
}
