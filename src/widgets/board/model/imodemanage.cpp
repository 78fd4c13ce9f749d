/*
 * Keeps one object per input mode of a board and decides which of them receives the device events.
 * setCurrentMode with a type looks the object up through modeOf, hands a figure mode its figure
 * type and moves the switched-on state from the old mode to the new. The device handlers pass an
 * event to m_currentMode when check() allows it. The two figure helpers both choose the object in
 * modeOf and supply the figure type, so a new figure's mode type needs an entry in one of them.
 */
#include "board/model/imodemanage.h"

#include "board/model/idoccameramodes.h"
#include "board/model/ifiguremode.h"
#include "board/model/ifigurepathmode.h"
#include "board/model/imodebase.h"
#include "board/model/iobjecterasemode.h"
#include "board/model/ipatherasemode.h"
#include "board/model/ipencilmode.h"
#include "board/model/ipencilpathmode.h"
#include "board/model/ipointerasemode.h"
#include "board/model/iscannermodes.h"
#include "board/model/iselectormode.h"
#include "board/model/iselectorpathmode.h"
#include "board/model/itextmode.h"
#include "board/model/itextpathmode.h"

namespace {

using namespace ZK_IBOARD_ENUM;

// Figure type handed to the path figure mode for its mode types, 0 when none.
FigureType pathFigureOf(int type)
{
    // Callers use the result as a condition: 0 sends modeOf on to elementFigureOf. MODE_CIRCLE
    // gives FIGURE_CIRCLE and so leads to the S_figurePathMode slot.
    switch (type) {
    case MODE_LINE:
        return FIGURE_LINE;
    case MODE_END_ARROW:
        return FIGURE_END_ARROW_LINE;
    case MODE_CIRCLE:
        return FIGURE_CIRCLE;
    case MODE_ELLIPSE:
        return FIGURE_ELLIPSE;
    case MODE_RECTANGLE:
        return FIGURE_RECTANGLE;
    case MODE_ISOSCELES_TRIANGLE:
        return FIGURE_ISOSCELES_TRIANGLE;
    default:
        return FigureType(0);
    }
}

// Figure type handed to the figure-element mode for its mode types, 0 when none.
FigureType elementFigureOf(int type)
{
    // Asked only after pathFigureOf gave 0, so a type listed in both would go to the path figure
    // mode. MODE_STAR gives 0 there and FIGURE_STAR here, which selects S_figureMode.
    switch (type) {
    case MODE_DOT_LINE:
        return FIGURE_DOT_LINE;
    case MODE_START_ARROW:
        return FIGURE_START_ARROW_LINE;
    case MODE_DOUBLE_ARROW:
        return FIGURE_DOUBLE_ARROW_LINE;
    case MODE_PARALLELOGRAM:
        return FIGURE_PARALLELOGRAM;
    case MODE_TRIANGLE:
        return FIGURE_TRIANGLE;
    case MODE_PENTAGON:
        return FIGURE_PENTAGON;
    case MODE_HEXAGON:
        return FIGURE_HEXAGON;
    case MODE_OCTAGON:
        return FIGURE_OCTAGON;
    case MODE_STAR:
        return FIGURE_STAR;
    case MODE_WAVE_LINE:
        return FIGURE_WAVE_LINE;
    case MODE_CUBE:
        return FIGURE_CUBE;
    case MODE_CONE:
        return FIGURE_CONE;
    case MODE_CYLINDER:
        return FIGURE_CYLINDER;
    case MODE_DIHEDRAL:
        return FIGURE_DIHEDRAL;
    case MODE_HEMISPHERE:
        return FIGURE_HEMISPHERE;
    case MODE_TRIANGULAR_PYRAMID:
        return FIGURE_TRIANGULAR_PYRAMID;
    case MODE_BALL:
        return FIGURE_BALL;
    default:
        return FigureType(0);
    }
}

} // namespace

IModeManage::IModeManage(IBoard *board)
    : m_board(board)
{
    // Has to come first, because the lines below call into two of the slots it fills.
    initialzieModes();
    m_registry.clear();
    // Type and object must agree here: setCurrentMode(MODE_SELECT) returns early on the type
    // alone, so the object modeOf gives for it must already be current and switched on.
    m_modeType = MODE_SELECT;
    m_currentMode = m_modes[S_pencilMode];
    m_currentMode->switchOff();
    m_currentMode = m_modes[S_selectorPathMode];
    m_currentMode->switchOn();
}

IModeManage::~IModeManage()
{
    // Deletes what the slots hold at this moment, replacements included. A mode that was only
    // registered or set directly is in no slot and is left alone.
    for (IModeBase *mode : m_modes)
        delete mode;
}

void IModeManage::initialzieModes()
{
    m_modes[S_noneMode] = new INoneMode;
    m_modes[S_textMode] = new ITextMode(m_board);
    m_modes[S_pencilMode] = new IPencilMode(m_board);
    m_modes[S_figureMode] = new IFigureMode(m_board);
    m_modes[S_selectorMode] = new ISelectorMode(m_board);
    m_modes[S_pointEraseMode] = new IPointEraseMode(m_board);
    m_modes[S_objectEraseMode] = new IObjectEraseMode(m_board);
    m_modes[S_scannerModes] = new IScannerModes(m_board);
    m_modes[S_textPathMode] = new ITextPathMode(m_board);
    m_modes[S_doccameraModes] = new IDoccameraModes(m_board);
    m_modes[S_pathEraseMode] = new IPathEraseMode(m_board);
    m_modes[S_pencilPathMode] = new IPencilPathMode(m_board);
    m_modes[S_figurePathMode] = new IFigurePathMode(m_board);
    m_modes[S_selectorPathMode] = new ISelectorPathMode(m_board);
}

IModeBase *IModeManage::modeOf(ModeType type) const
{
    // S_selectorMode, S_pencilMode, S_pointEraseMode and S_textPathMode are returned for no type.
    switch (type) {
    case MODE_NONE:
        return m_modes[S_noneMode];
    case MODE_SELECT:
        return m_modes[S_selectorPathMode];
    case MODE_TEXT:
        return m_modes[S_textMode];
    case MODE_ERASER:
        return m_modes[S_pathEraseMode];
    case MODE_OBJECT_ERASER:
        return m_modes[S_objectEraseMode];
    case MODE_PENCIL:
        return m_modes[S_pencilPathMode];
    case MODE_SCANNER:
        return m_modes[S_scannerModes];
    case MODE_DOCCAMERA:
        return m_modes[S_doccameraModes];
    default:
        break;
    }
    if (pathFigureOf(type))
        return m_modes[S_figurePathMode];
    if (elementFigureOf(type))
        return m_modes[S_figureMode];
    return nullptr;
}

IModeBase *IModeManage::replaceMode(IModeBase *old, IModeBase *replacement)
{
    // A null replacement, or an old that sits in no slot, changes nothing and returns null, so the
    // caller then still owns replacement. Neither mode is switched on or off, even when old was
    // the current one.
    for (IModeBase *&slot : m_modes) {
        if (slot == old && replacement) {
            slot = replacement;
            if (m_currentMode == old)
                m_currentMode = replacement;
            return old;
        }
    }
    return nullptr;
}

void IModeManage::setCurrentMode(ModeType type)
{
    if (type == m_modeType) {
        if (type == MODE_PENCIL && m_currentMode)
            m_currentMode->switchOn();
        return;
    }
    // Recorded even if modeOf finds no object; the old mode then stays current and, with
    // m_switchEnabled, is switched off and on again.
    m_modeType = type;
    if (m_switchEnabled && m_currentMode && m_currentMode != m_modes[S_noneMode])
        m_currentMode->switchOff();
    if (IModeBase *mode = modeOf(type)) {
        // The figure type is set before switchOn, so the mode starts with the right figure. The
        // casts matter because replaceMode may have put an object of another class in the slot,
        // which then gets no figure type.
        if (const FigureType figure = pathFigureOf(type)) {
            if (auto *m = dynamic_cast<IFigurePathMode *>(mode))
                m->setFigureType(figure);
        } else if (const FigureType figure = elementFigureOf(type)) {
            if (auto *m = dynamic_cast<IFigureMode *>(mode))
                m->setFigureType(figure);
        }
        m_currentMode = mode;
    }
    if (m_switchEnabled && m_currentMode && m_currentMode != m_modes[S_noneMode])
        m_currentMode->switchOn();
}

void IModeManage::setCurrentMode(IModeBase *mode)
{
    // This overload leaves m_modeType as it was. A null mode is accepted; check() then fails and
    // device events are dropped.
    if (mode == m_currentMode)
        return;
    if (m_directSwitching && m_currentMode)
        m_currentMode->switchOff();
    m_currentMode = mode;
    if (m_directSwitching && m_currentMode)
        m_currentMode->switchOn();
}

void IModeManage::onDeviceDown(IDeviceEventArgs *args)
{
    if (check())
        m_currentMode->deviceDown(args);
}

void IModeManage::onDeviceMove(IDeviceEventArgs *args)
{
    if (check())
        m_currentMode->deviceMove(args);
}

void IModeManage::onDeviceUp(IDeviceEventArgs *args)
{
    if (check())
        m_currentMode->deviceUp(args);
}

bool IModeManage::check() const
{
    // Events for a disabled mode are dropped, not queued, so setEnabled(false) mutes a mode
    // without switching it off.
    return m_currentMode && m_currentMode->isEnabled();
}

void IModeManage::switchOff()
{
    if (m_directSwitching && m_currentMode)
        m_currentMode->switchOff();
}

void IModeManage::switchOn()
{
    if (m_directSwitching && m_currentMode)
        m_currentMode->switchOn();
}

void IModeManage::registerMode(const QString &name, IModeBase *mode)
{
    // The first registration of a name wins; to change it, call unregisterMode first.
    if (!m_registry.contains(name))
        m_registry.insert(name, mode);
}
