#pragma once

#include <QPixmap>

// The pictures of the two administration screens, drawn here like the others (see Pictures.h).
namespace ui::pictures {

// The band along the top of user administration: figures and a key on dark blue.
QPixmap userAdminTop(int width, int height);
// The band along the top of room administration: speech balloons at the right end.
QPixmap roomAdminTop(int width, int height);
// Picture faces of buttons: a drawing with the words beside it.
QPixmap addUserFace();
QPixmap removeUserFace();
QPixmap saveChangesFace();
// A diskette, beside a save caption.
QPixmap diskette(int size);
// A clock face, beside the refresh period.
QPixmap clock(int size);
// A small gear, the badge of the administration screens.
QPixmap gear(int size);

} // namespace ui::pictures
