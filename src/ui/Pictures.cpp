/*
 * Draws every program picture with QPainter onto a transparent pixmap of the requested size. Each
 * public function starts from blank, turns on smoothing through begin, and layers fills, outlines
 * and text, mostly at fractions of `size` so one drawing scales to any size. The balloon and
 * person helpers are shared by several pictures, so a change to them changes all of those
 * pictures.
 */
#include "ui/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace ui::pictures {

namespace {

// RGB colours used by several pictures.
const QColor orange(255, 128, 0);
const QColor navy(0, 0, 128);
const QColor royal(0, 0, 192);
const QColor cream(255, 255, 192);
const QColor lilac(128, 128, 255);

// Starts from full transparency, so any area a picture leaves unpainted shows whatever lies
// beneath it.
QPixmap blank(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Smooths the edges of curves, diagonals and text; without it, small icons look jagged.
void begin(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// A rounded balloon with a tail at the lower left.
QPainterPath balloonPath(const QRectF& body)
{
    QPainterPath path;
    // The corner radius is 30% of the height; a body 80 high gets corners of radius 24.
    path.addRoundedRect(body, body.height() * 0.3, body.height() * 0.3);
    QPainterPath tail;
    // The tail starts 22% of the way across. For the splash balloon (x 210, width 170, bottom
    // 120), it runs from about 247 out to a tip near (227, 148) and back to about 275. Both ends
    // sit 2 px above the bottom, so the tail overlaps the body.
    const qreal x = body.left() + body.width() * 0.22;
    tail.moveTo(x, body.bottom() - 2);
    tail.lineTo(x - body.width() * 0.12, body.bottom() + body.height() * 0.35);
    tail.lineTo(x + body.width() * 0.16, body.bottom() - 2);
    tail.closeSubpath();
    // Merging the tail into the body gives one outline, so the pen draws no seam where the tail
    // meets the body.
    return path.united(tail);
}

void drawBalloon(QPainter& painter, const QRectF& body, const QColor& fill, const QColor& line, qreal pen)
{
    painter.setPen(QPen(line, pen));
    painter.setBrush(fill);
    painter.drawPath(balloonPath(body));
}

// A head circle of radius 0.22·size, with an arched body whose box starts 0.28·size below the
// head's centre, which leaves a gap of 0.06·size. For size 80, the head has radius 17.6 and the
// shoulders are 64 wide and 56 tall.
void drawPerson(QPainter& painter, const QPointF& head, qreal size, const QColor& colour)
{
    // The outline is a darker shade of the fill colour, with a width of 6% of size.
    painter.setPen(QPen(colour.darker(160), size * 0.06));
    painter.setBrush(colour);
    painter.drawEllipse(head, size * 0.22, size * 0.22);
    QPainterPath body;
    const QRectF shoulders(head.x() - size * 0.4, head.y() + size * 0.28, size * 0.8, size * 0.7);
    body.moveTo(shoulders.left(), shoulders.bottom());
    // The control points sit at the box's top corners, which rounds the shoulders; closeSubpath
    // adds the flat base.
    body.cubicTo(shoulders.left(), shoulders.top(), shoulders.right(), shoulders.top(), shoulders.right(),
                 shoulders.bottom());
    body.closeSubpath();
    painter.drawPath(body);
}

QFont boldFont(qreal pixelSize)
{
    QFont font;
    // The first of these families that is installed is used, and the other serves as a fallback.
    font.setFamilies({QStringLiteral("Trebuchet MS"), QStringLiteral("DejaVu Sans")});
    font.setBold(true);
    // Pixel sizes are whole numbers, so a banner 25 high asks for 12.5 and gets 13.
    font.setPixelSize(qRound(pixelSize));
    return font;
}

} // namespace

// A fixed size of 425 by 310; every coordinate below is in those pixels.
QPixmap splash()
{
    QPixmap pixmap = blank(425, 310);
    QPainter painter(&pixmap);
    begin(painter);
    QLinearGradient sky(0, 0, 0, 310);
    sky.setColorAt(0, QColor(20, 30, 110));
    sky.setColorAt(1, QColor(70, 110, 220));
    painter.fillRect(pixmap.rect(), sky);

    // Soft rings, a network of desks seen from above.
    painter.setPen(QPen(QColor(255, 255, 255, 28), 2));
    painter.setBrush(Qt::NoBrush);
    // Ring radii are 40, 76, … up to 400, which makes eleven rings. They are centred near the
    // lower right, so most of each ring falls outside the picture.
    for (int r = 40; r < 420; r += 36)
        painter.drawEllipse(QPointF(360, 250), r, r);

    drawBalloon(painter, QRectF(210, 40, 170, 80), cream, orange, 3);
    drawBalloon(painter, QRectF(250, 140, 140, 62), QColor(255, 220, 170), QColor(200, 90, 0), 3);
    // Three strokes stand for text in the upper balloon. Each stroke is 17 px lower and 25 px
    // shorter than the one above, so they end at 355, 330 and 305.
    painter.setPen(QPen(lilac, 5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i)
        painter.drawLine(QPointF(235, 65 + i * 17), QPointF(355 - i * 25, 65 + i * 17));
    painter.setPen(QPen(QColor(200, 90, 0), 5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 2; ++i)
        painter.drawLine(QPointF(272, 160 + i * 18), QPointF(365 - i * 30, 160 + i * 18));

    drawPerson(painter, QPointF(70, 150), 80, QColor(255, 170, 60));
    drawPerson(painter, QPointF(140, 165), 72, QColor(160, 170, 255));

    painter.setFont(boldFont(64));
    // A translucent black copy of the title, 4 px right and down, is drawn first and acts as the
    // orange title's shadow.
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawText(QPointF(26, 94), QStringLiteral("Parlo"));
    painter.setPen(orange);
    painter.drawText(QPointF(22, 90), QStringLiteral("Parlo"));
    painter.setFont(boldFont(15));
    painter.setPen(cream);
    painter.drawText(QPointF(26, 116), QStringLiteral("chat across the office"));
    return pixmap;
}

QPixmap banner(int width, int height, const QString& title)
{
    QPixmap pixmap = blank(width, height);
    QPainter painter(&pixmap);
    begin(painter);
    // The gradient runs left to right, from navy to a lighter blue.
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, navy);
    gradient.setColorAt(1, QColor(60, 100, 210));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 30), 2));
    // Rings are centred 30 px in from the right edge, with radius growing by 26 while it is below
    // the width.
    for (int r = 20; r < width; r += 26)
        painter.drawEllipse(QPointF(width - 30, height / 2.0), r, r);
    // The body takes the height minus 24 so that its tail fits. At height 60, the body ends at 44
    // and the tail at about 56.6, above the 4 px orange rule at 56.
    drawBalloon(painter, QRectF(width - 78, 8, 56, height - 24), cream, orange, 2);
    painter.setFont(boldFont(height * 0.5));
    painter.setPen(orange);
    // The text box stops 100 px short of the right edge, ending at width−86, before the balloon
    // starts at width−78. Longer titles are clipped instead of running under the balloon.
    painter.drawText(QRectF(14, 0, width - 100, height), Qt::AlignVCenter | Qt::AlignLeft, title);
    painter.fillRect(QRectF(0, height - 4, width, 4), orange);
    return pixmap;
}

QPixmap users(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    begin(painter);
    drawPerson(painter, QPointF(size * 0.36, size * 0.32), size * 0.62, lilac);
    // The second figure is drawn later, so it overlaps the first in front.
    drawPerson(painter, QPointF(size * 0.64, size * 0.42), size * 0.62, orange);
    return pixmap;
}

QPixmap padlock(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    begin(painter);
    painter.setPen(QPen(QColor(90, 90, 110), size * 0.1));
    painter.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree; 0 to 180·16 is the upper half of the ellipse,
    // which forms the shackle.
    painter.drawArc(QRectF(size * 0.28, size * 0.1, size * 0.44, size * 0.5), 0, 180 * 16);
    // The shackle legs run down to 0.48, past the body's top at 0.45, so they meet the body
    // without a gap.
    painter.drawLine(QPointF(size * 0.28, size * 0.35), QPointF(size * 0.28, size * 0.48));
    painter.drawLine(QPointF(size * 0.72, size * 0.35), QPointF(size * 0.72, size * 0.48));
    QLinearGradient gold(0, size * 0.45, 0, size * 0.95);
    gold.setColorAt(0, QColor(255, 200, 60));
    gold.setColorAt(1, QColor(220, 120, 0));
    painter.setPen(QPen(QColor(150, 80, 0), size * 0.04));
    painter.setBrush(gold);
    painter.drawRoundedRect(QRectF(size * 0.16, size * 0.45, size * 0.68, size * 0.48), size * 0.08, size * 0.08);
    painter.setBrush(QColor(90, 50, 0));
    painter.setPen(Qt::NoPen);
    // A round hole plus a slot below it forms the keyhole.
    painter.drawEllipse(QPointF(size * 0.5, size * 0.64), size * 0.06, size * 0.06);
    painter.drawRect(QRectF(size * 0.47, size * 0.66, size * 0.06, size * 0.14));
    return pixmap;
}

QPixmap newRoom(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    begin(painter);
    drawBalloon(painter, QRectF(size * 0.06, size * 0.1, size * 0.8, size * 0.56), cream, orange, size * 0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 160, 60));
    // A green disc at the lower right overlaps the balloon and carries a white plus, whose arms
    // are each 0.24·size long.
    painter.drawEllipse(QPointF(size * 0.74, size * 0.72), size * 0.22, size * 0.22);
    painter.setPen(QPen(Qt::white, size * 0.07, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(size * 0.74, size * 0.6), QPointF(size * 0.74, size * 0.84));
    painter.drawLine(QPointF(size * 0.62, size * 0.72), QPointF(size * 0.86, size * 0.72));
    return pixmap;
}

QPixmap loginArrow(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    begin(painter);
    painter.setPen(QPen(QColor(100, 70, 30), size * 0.07));
    painter.setBrush(QColor(190, 140, 80));
    painter.drawRect(QRectF(size * 0.52, size * 0.1, size * 0.38, size * 0.8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 150, 60));
    QPainterPath arrow;
    arrow.moveTo(size * 0.08, size * 0.4);
    arrow.lineTo(size * 0.42, size * 0.4);
    arrow.lineTo(size * 0.42, size * 0.24);
    // The arrow's point at 0.72 passes the box's left edge at 0.52, so the arrow enters the box.
    arrow.lineTo(size * 0.72, size * 0.5);
    arrow.lineTo(size * 0.42, size * 0.76);
    arrow.lineTo(size * 0.42, size * 0.6);
    arrow.lineTo(size * 0.08, size * 0.6);
    arrow.closeSubpath();
    painter.drawPath(arrow);
    return pixmap;
}

QPixmap speechBalloon(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    begin(painter);
    drawBalloon(painter, QRectF(size * 0.06, size * 0.12, size * 0.88, size * 0.58), cream, orange, size * 0.06);
    painter.setPen(QPen(lilac, size * 0.08, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(size * 0.25, size * 0.33), QPointF(size * 0.75, size * 0.33));
    painter.drawLine(QPointF(size * 0.25, size * 0.5), QPointF(size * 0.6, size * 0.5));
    return pixmap;
}

QPixmap door(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    begin(painter);
    painter.setPen(QPen(QColor(80, 50, 20), size * 0.06));
    painter.setBrush(QColor(120, 120, 130));
    painter.drawRect(QRectF(size * 0.2, size * 0.08, size * 0.5, size * 0.84));
    QPainterPath leaf;
    // The open door leaf is a quadrilateral from the frame's left edge to 0.5, with its lower
    // right corner reaching 0.98, so it appears to swing toward the viewer.
    leaf.moveTo(size * 0.2, size * 0.08);
    leaf.lineTo(size * 0.5, size * 0.16);
    leaf.lineTo(size * 0.5, size * 0.98);
    leaf.lineTo(size * 0.2, size * 0.92);
    leaf.closeSubpath();
    painter.setBrush(QColor(200, 140, 70));
    painter.drawPath(leaf);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 220, 100));
    painter.drawEllipse(QPointF(size * 0.43, size * 0.55), size * 0.04, size * 0.04);
    painter.setBrush(orange);
    QPainterPath arrow;
    // The outward arrow's tip at 0.98 lies past the frame's right edge at 0.7.
    arrow.moveTo(size * 0.6, size * 0.46);
    arrow.lineTo(size * 0.8, size * 0.46);
    arrow.lineTo(size * 0.8, size * 0.36);
    arrow.lineTo(size * 0.98, size * 0.53);
    arrow.lineTo(size * 0.8, size * 0.7);
    arrow.lineTo(size * 0.8, size * 0.6);
    arrow.lineTo(size * 0.6, size * 0.6);
    arrow.closeSubpath();
    painter.drawPath(arrow);
    return pixmap;
}

QPixmap broom(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    begin(painter);
    painter.setPen(QPen(QColor(130, 80, 30), size * 0.08, Qt::SolidLine, Qt::RoundCap));
    // A diagonal handle runs from the upper right down to where the bristles begin.
    painter.drawLine(QPointF(size * 0.8, size * 0.08), QPointF(size * 0.45, size * 0.55));
    QPainterPath bristles;
    bristles.moveTo(size * 0.38, size * 0.48);
    bristles.lineTo(size * 0.56, size * 0.62);
    bristles.lineTo(size * 0.36, size * 0.95);
    bristles.lineTo(size * 0.08, size * 0.74);
    bristles.closeSubpath();
    painter.setPen(QPen(QColor(160, 110, 0), size * 0.03));
    painter.setBrush(QColor(240, 200, 60));
    painter.drawPath(bristles);
    painter.setPen(QPen(QColor(160, 110, 0), size * 0.02));
    for (int i = 1; i < 4; ++i) {
        // The lines sit at t = 0.25, 0.5 and 0.75 along both long edges of the bristles. At t =
        // 0.5, a line runs from (0.47, 0.55) to (0.22, 0.845) times size.
        const qreal t = i / 4.0;
        painter.drawLine(QPointF(size * (0.38 + 0.18 * t), size * (0.48 + 0.14 * t)),
                         QPointF(size * (0.08 + 0.28 * t), size * (0.74 + 0.21 * t)));
    }
    return pixmap;
}

QPixmap roomTop(int width, int height, int drawnWidth)
{
    // Artwork is placed by `art`. With width 900 and drawnWidth 600, the first balloon still
    // stands at x 270, and the extra 300 px only carry gradient.
    const qreal art = drawnWidth > 0 ? drawnWidth : width;
    QPixmap pixmap = blank(width, height);
    QPainter painter(&pixmap);
    begin(painter);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, navy);
    gradient.setColorAt(1, QColor(40, 70, 180));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 26), 2));
    // The ring count follows the real width, but the centre follows `art`. The centre is 1.4
    // heights down, below the strip, so only arcs show.
    for (int r = 24; r < width; r += 30)
        painter.drawEllipse(QPointF(art * 0.62, height * 1.4), r, r);
    // Balloon widths are fixed at 70 and 54 px. The second balloon starts 82 px after the first's
    // left edge, which leaves a 12 px gap.
    drawBalloon(painter, QRectF(art * 0.45, height * 0.18, 70, height * 0.46), cream, orange, 2);
    drawBalloon(painter, QRectF(art * 0.45 + 82, height * 0.3, 54, height * 0.38), QColor(255, 220, 170),
                QColor(200, 90, 0), 2);
    painter.fillRect(QRectF(0, height - 4, width, 4), orange);
    return pixmap;
}

QPixmap roomSide(int width, int height)
{
    QPixmap pixmap = blank(width, height);
    QPainter painter(&pixmap);
    begin(painter);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(40, 70, 180));
    gradient.setColorAt(1, navy);
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 128, 0, 140));
    // Dots sit every 24 px from y 12 down the middle, in half-transparent orange.
    for (int y = 12; y < height; y += 24)
        painter.drawEllipse(QPointF(width / 2.0, y), 3, 3);
    return pixmap;
}

QPixmap bottomBand(int width, int height)
{
    QPixmap pixmap = blank(width, height);
    QPainter painter(&pixmap);
    // No smoothing is turned on here; the band is made only of rectangle fills.
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, QColor(40, 70, 180));
    gradient.setColorAt(1, navy);
    painter.fillRect(pixmap.rect(), gradient);
    // The 3 px orange edge runs along the band's top, where the band meets the screen above.
    painter.fillRect(QRectF(0, 0, width, 3), orange);
    return pixmap;
}

} // namespace ui::pictures
