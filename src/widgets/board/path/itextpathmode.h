#pragma once

#include "board/model/imodebase.h"

#include <QPointer>

class ITextElement;
class ITextPathElement;

// A text tool whose typed text becomes an ITextPathElement at the next tap or when the tool
// is left. No mode type selects it. The text item belongs to the slide; the mode only watches
// it, since a clear may destroy it. GUI thread.
class ITextPathMode : public IMode
{
public:
    explicit ITextPathMode(IBoard *board);

    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;
    void switchOn() override;
    void switchOff() override;
    virtual void endTextEdit();
    virtual ITextPathElement *createTextPathElement();

    ITextElement *textItem() const;

private:
    bool m_pressed = false;
    QPointer<QObject> m_textItem;
    QCursor m_savedCursor;
};
