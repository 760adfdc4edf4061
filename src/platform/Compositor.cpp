/*
 * Answers two questions about the desktop from Qt's platform name. The first is whether
 * see-through windows are blended: only on X is this checked, by asking the server whether the
 * compositing-manager selection has an owner. The second is whether windows may position
 * themselves, which is answered no only on Wayland.
 */
#include "platform/Compositor.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {

// An X desktop has a compositing manager exactly while some client owns the selection
// _NET_WM_CM_S<screen>.
bool xCompositorRuns(xcb_connection_t* connection, int screen)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    // Both replies are allocated by xcb and must be released with free. Freeing a null owner reply
    // does nothing.
    std::free(owner);
    std::free(atom);
    return owned;
}

} // namespace

bool desktopBlendsWindows()
{
    // Any platform other than xcb is taken to blend, as is an xcb application whose connection
    // cannot be reached.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return true;
    return xCompositorRuns(x11->connection(), 0);
}

bool windowsPlaceThemselves()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace platform
