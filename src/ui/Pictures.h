#pragma once

#include <QPixmap>

// The program's pictures, all drawn here so that nothing depends on image files.
namespace ui::pictures {

// The start-up screen's picture, 425 by 310.
QPixmap splash();
// Header strip for the small screens (sign-in, password, new room).
QPixmap banner(int width, int height, const QString& title);
// Two figures: opens user administration.
QPixmap users(int size);
// A padlock, for the password prompt.
QPixmap padlock(int size);
// A speech balloon with a plus, for room creation.
QPixmap newRoom(int size);
// Button pictures.
QPixmap loginArrow(int size);
QPixmap speechBalloon(int size);
QPixmap door(int size);
QPixmap broom(int size);
// The room screen's frame: a strip across the top, narrow strips at the sides, one along the bottom.
// The balloons and rings stand where they are for `drawnWidth` (the width itself unless given), so a
// wider banner only stretches its background.
QPixmap roomTop(int width, int height, int drawnWidth = 0);
QPixmap roomSide(int width, int height);
// The blue band with an orange edge along the bottom of every screen.
QPixmap bottomBand(int width, int height);

} // namespace ui::pictures
