#pragma once

namespace platform {

// Whether the desktop blends see-through windows with what lies below them. Windows, macOS and
// Wayland always do; an X desktop does only while a compositing manager runs.
bool desktopBlendsWindows();

// Whether a window can put itself at a point of the screen. Wayland lets only the desktop place
// windows; an application can place a popup relative to its own window, no more.
bool windowsPlaceThemselves();

} // namespace platform
