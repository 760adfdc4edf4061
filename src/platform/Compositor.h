#pragma once

namespace platform {

// Whether the desktop blends see-through windows with what lies below them. Windows, macOS and
// Wayland always do; an X desktop does only while a compositing manager runs.
bool desktopBlendsWindows();

} // namespace platform
