// Empty captions: Qt's title with the X11 name properties emptied after it.
#include "platform/window_caption.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vemlo {

namespace {
// Looks up an atom by name with a round trip to the X server, which creates it if it is new (the 0
// argument). The reply is allocated by xcb and must be freed here; a failed request gives
// XCB_ATOM_NONE, which the caller has to test for.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}
}  // namespace

void ShowNoCaption(QWidget* window) {
    window->setWindowTitle(QString());
    // The interface is null when Qt does not run on X11, for example on Wayland; the empty Qt
    // title is then all that is done.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    // winId creates the native window if there is none yet, so there is an id to set the
    // properties on.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t netWmName = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    if (netWmName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netWmName, utf8, 8, 0, "");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        0, "");
    // xcb queues requests, so without the flush the changes could sit in the buffer.
    xcb_flush(connection);
}

}  // namespace vemlo
