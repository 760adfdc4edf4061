#pragma once

#include <QIcon>
#include <QList>

class QWidget;

namespace app {

// Parlo's icon in every size it comes in, from the copy built into the program, so that it shows
// before any installation.
QIcon applicationIcon();

// Sets what the desktop knows the program by: the icon every window shows, the version, and the
// desktop entry that windows belong to.
void presentToDesktop();

// Brings the visible windows among `windows` to the front, in their order (a minimised one is
// restored), and activates an open modal dialog or else the last of them.
void bringToFront(const QList<QWidget*>& windows);

} // namespace app
