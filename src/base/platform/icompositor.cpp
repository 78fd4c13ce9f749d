/*
 * Finds out whether an X11 compositor is running by asking the server who owns the compositing
 * selection. The connection and the selection's atom are fetched once at the first call and kept,
 * while the owner is queried again each time. A failed first connection is kept too, so later
 * calls then return false.
 */
#include "platform/icompositor.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

struct Display
{
    xcb_connection_t *connection = nullptr;
    xcb_atom_t selection = XCB_NONE;
};

// One connection of our own for the program's life, to the display Qt shows on.
Display &display()
{
    static Display d = [] {
        Display out;
        int screen = 0;
        xcb_connection_t *c = xcb_connect(qgetenv("DISPLAY").constData(), &screen);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return out;
        }
        // A compositing manager owns the selection _NET_WM_CM_S<screen>.
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        // The zero makes the server create the atom if it doesn't exist yet, so it can be cached
        // before any compositor has started.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
        if (reply) {
            out.selection = reply->atom;
            std::free(reply);
        }
        out.connection = c;
        return out;
    }();
    return d;
}

} // namespace

bool compositingManagerRunning()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    const Display &d = display();
    if (!d.connection || d.selection == XCB_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        d.connection, xcb_get_selection_owner(d.connection, d.selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}
