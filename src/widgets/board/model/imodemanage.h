#pragma once

#include "board/iboardenum.h"

#include <QMap>
#include <QString>

class IBoard;
class IDeviceEventArgs;
class IDoccameraModes;
class IFigureMode;
class IFigurePathMode;
class IModeBase;
class INoneMode;
class IObjectEraseMode;
class IPathEraseMode;
class IPencilMode;
class IPencilPathMode;
class IPointEraseMode;
class IScannerModes;
class ISelectorMode;
class ISelectorPathMode;
class ITextMode;
class ITextPathMode;

// Makes every input mode of a board once, keeps the current one, switches by mode type and
// hands the board's device events to it. Owned by the board; owns the modes. GUI thread.
class IModeManage
{
public:
    explicit IModeManage(IBoard *board);
    ~IModeManage();
    IModeManage(const IModeManage &) = delete;
    IModeManage &operator=(const IModeManage &) = delete;

    void setCurrentMode(ZK_IBOARD_ENUM::ModeType type);
    void setCurrentMode(IModeBase *mode);
    IModeBase *currentMode() const { return m_currentMode; }
    ZK_IBOARD_ENUM::ModeType modeType() const { return m_modeType; }
    // The mode object a type selects, null for types without one.
    IModeBase *modeOf(ZK_IBOARD_ENUM::ModeType type) const;
    // Puts replacement in the place of one of the manager's modes (a page's or a test's own
    // mode); the manager owns replacement and hands old back to the caller.
    IModeBase *replaceMode(IModeBase *old, IModeBase *replacement);

    void onDeviceDown(IDeviceEventArgs *args);
    void onDeviceMove(IDeviceEventArgs *args);
    void onDeviceUp(IDeviceEventArgs *args);
    bool check() const;
    void switchOff();
    void switchOn();
    void setSwitchEnabled(bool enabled) { m_switchEnabled = enabled; }
    void registerMode(const QString &name, IModeBase *mode);
    void unregisterMode(const QString &name) { m_registry.remove(name); }

private:
    void initialzieModes();

    bool m_switchEnabled = true;
    IBoard *m_board;
    IModeBase *m_currentMode = nullptr;
    QMap<QString, IModeBase *> m_registry;
    ZK_IBOARD_ENUM::ModeType m_modeType = ZK_IBOARD_ENUM::MODE_SELECT;
    // The fourteen modes, in the order they are made.
    enum Slot {
        S_noneMode,
        S_textMode,
        S_pencilMode,
        S_figureMode,
        S_selectorMode,
        S_pointEraseMode,
        S_objectEraseMode,
        S_scannerModes,
        S_textPathMode,
        S_doccameraModes,
        S_pathEraseMode,
        S_pencilPathMode,
        S_figurePathMode,
        S_selectorPathMode,
        S_COUNT
    };
    IModeBase *m_modes[S_COUNT] = {};
    // Whether setCurrentMode(IModeBase*), switchOn() and switchOff() switch; nothing sets it.
    bool m_directSwitching = false;
};
