/*
 * Paints the administration pictures in code onto transparent pixmaps instead of loading image
 * files. Each public function makes a blank pixmap, turns on antialiasing through begin(), and
 * combines shared shape helpers: figures, badges, gears, a diskette, the gradient band and speech
 * balloons. Button faces go through face(), which hands a drawing callback a square at the left of
 * a fixed 132 by 40 pixmap and sets bold navy words beside it. Shapes are sized as fractions of
 * their box, so one helper serves a small icon and a wide band.
 */
#include "ui/AdminPictures.h"

#include <QLinearGradient>
#include <functional>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace ui::pictures {

namespace {

const QColor navy(0, 0, 128);
const QColor orange(255, 128, 0);
const QColor cream(255, 255, 192);
const QColor lilac(128, 128, 255);

// The drawing gets a square of faceHeight - 4 = 36 pixels inset by 2, and the words get the
// remaining 88 pixels from x = 42.
constexpr int faceWidth = 132;
constexpr int faceHeight = 40;

// A new QPixmap's contents are undefined, so it is cleared to transparent before drawing; whatever
// is left unpainted shows what lies behind.
QPixmap blank(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void begin(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// Draws a head of radius 0.2 * size and, below it, a dome for the shoulders: a cubic from the
// bottom-left corner of a 0.72 by 0.6 size box, pulled toward both top corners, to the
// bottom-right. With size 46 the head radius is 9.2 and the shoulders span 33.12 pixels; the
// outline is never thinner than 1 pixel.
void person(QPainter& painter, const QPointF& head, qreal size, const QColor& colour)
{
    painter.setPen(QPen(colour.darker(170), qMax(1.0, size * 0.05)));
    painter.setBrush(colour);
    painter.drawEllipse(head, size * 0.2, size * 0.2);
    QPainterPath body;
    const QRectF shoulders(head.x() - size * 0.36, head.y() + size * 0.26, size * 0.72, size * 0.6);
    body.moveTo(shoulders.left(), shoulders.bottom());
    body.cubicTo(shoulders.left(), shoulders.top(), shoulders.right(), shoulders.top(), shoulders.right(),
                 shoulders.bottom());
    body.closeSubpath();
    painter.drawPath(body);
}

// A round badge with a plus or a minus on it.
void badge(QPainter& painter, const QPointF& centre, qreal radius, const QColor& colour, bool plus)
{
    // The white ring is the circle's pen, and each bar spans one radius end to end; a plus adds
    // the same bar upright.
    painter.setPen(QPen(Qt::white, radius * 0.18));
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(Qt::white, radius * 0.34, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre - QPointF(radius * 0.5, 0), centre + QPointF(radius * 0.5, 0));
    if (plus)
        painter.drawLine(centre - QPointF(0, radius * 0.5), centre + QPointF(0, radius * 0.5));
}

void drawDiskette(QPainter& painter, const QRectF& box)
{
    // Every measure comes from the box width alone, and every caller here passes a square box.
    const qreal s = box.width();
    QPainterPath body;
    body.moveTo(box.left(), box.top());
    body.lineTo(box.right() - s * 0.18, box.top());
    body.lineTo(box.right(), box.top() + s * 0.18);
    body.lineTo(box.right(), box.bottom());
    body.lineTo(box.left(), box.bottom());
    body.closeSubpath();
    painter.setPen(QPen(QColor(10, 20, 70), s * 0.05));
    painter.setBrush(QColor(40, 80, 190));
    painter.drawPath(body);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(210, 215, 225));
    painter.drawRect(QRectF(box.left() + s * 0.24, box.top() + s * 0.06, s * 0.48, s * 0.3));
    painter.setBrush(QColor(40, 80, 190));
    painter.drawRect(QRectF(box.left() + s * 0.54, box.top() + s * 0.1, s * 0.1, s * 0.22));
    painter.setBrush(cream);
    painter.drawRect(QRectF(box.left() + s * 0.16, box.top() + s * 0.5, s * 0.68, s * 0.42));
    painter.setPen(QPen(lilac, s * 0.05));
    for (int i = 0; i < 3; ++i) {
        const qreal y = box.top() + s * (0.62 + i * 0.1);
        painter.drawLine(QPointF(box.left() + s * 0.24, y), QPointF(box.left() + s * 0.76, y));
    }
}

// A button face: the drawing in a square on the left, the words on the right.
QPixmap face(const QString& words, const std::function<void(QPainter&, const QRectF&)>& drawing)
{
    QPixmap pixmap = blank(faceWidth, faceHeight);
    QPainter painter(&pixmap);
    begin(painter);
    drawing(painter, QRectF(2, 2, faceHeight - 4, faceHeight - 4));
    QFont font;
    font.setFamilies({QStringLiteral("Trebuchet MS"), QStringLiteral("DejaVu Sans")});
    font.setBold(true);
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(navy);
    // Words too long for one line of the 88-pixel column wrap at word boundaries and stay
    // vertically centred in the 40-pixel height.
    painter.drawText(QRectF(faceHeight + 2, 0, faceWidth - faceHeight - 2, faceHeight),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, words);
    return pixmap;
}

void gearPath(QPainter& painter, const QPointF& centre, qreal radius, const QColor& colour)
{
    QPainterPath teeth;
    const int count = 8;
    // Sixteen points, one every pi/8, alternate between the full radius and 0.78 of it, which
    // gives eight pointed teeth; the hole is subtracted from the path, so it stays transparent
    // rather than being painted over.
    for (int i = 0; i < count * 2; ++i) {
        const qreal angle = i * M_PI / count;
        const qreal r = (i % 2 == 0) ? radius : radius * 0.78;
        const QPointF p = centre + QPointF(qCos(angle) * r, qSin(angle) * r);
        if (i == 0)
            teeth.moveTo(p);
        else
            teeth.lineTo(p);
    }
    teeth.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, radius * 0.32, radius * 0.32);
    painter.setPen(QPen(colour.darker(160), radius * 0.08));
    painter.setBrush(colour);
    painter.drawPath(teeth.subtracted(hole));
}

// Dark blue with rings spreading from `centre` and an orange edge along the bottom.
void band(QPainter& painter, int width, int height, const QPointF& centre)
{
    // The gradient runs along the diagonal from navy to a lighter blue. Rings start at radius 24
    // and step by 30 while the radius is below the width; their alpha of 24 only tints the blue.
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, navy);
    gradient.setColorAt(1, QColor(40, 70, 180));
    painter.fillRect(QRect(0, 0, width, height), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 24), 2));
    painter.setBrush(Qt::NoBrush);
    for (int r = 24; r < width; r += 30)
        painter.drawEllipse(centre, r, r);
    painter.fillRect(QRectF(0, height - 4, width, 4), orange);
}

void balloon(QPainter& painter, const QRectF& body, const QColor& fill, const QColor& line)
{
    QPainterPath path;
    // The tail starts 2 pixels above the body's bottom edge so the two shapes overlap, and
    // united() merges them into one outline with no seam drawn where they meet.
    path.addRoundedRect(body, body.height() * 0.3, body.height() * 0.3);
    QPainterPath tail;
    const qreal x = body.left() + body.width() * 0.22;
    tail.moveTo(x, body.bottom() - 2);
    tail.lineTo(x - body.width() * 0.12, body.bottom() + body.height() * 0.35);
    tail.lineTo(x + body.width() * 0.16, body.bottom() - 2);
    tail.closeSubpath();
    painter.setPen(QPen(line, 2));
    painter.setBrush(fill);
    painter.drawPath(path.united(tail));
}

} // namespace

QPixmap userAdminTop(int width, int height)
{
    QPixmap pixmap = blank(width, height);
    QPainter painter(&pixmap);
    begin(painter);
    band(painter, width, height, QPointF(width - 70, height * 0.3));
    // The figures keep to the upper right, clear of the texts below them.
    const qreal size = 46;
    // The three figures stand 34 pixels apart, with the middle one 6 pixels lower. All positions
    // count from the right edge, so a wider band only adds plain blue on the left.
    person(painter, QPointF(width - 128, 22), size, lilac);
    person(painter, QPointF(width - 94, 28), size, orange);
    person(painter, QPointF(width - 60, 22), size, cream);
    gearPath(painter, QPointF(width - 28, 58), 12, QColor(255, 200, 60));
    return pixmap;
}

QPixmap roomAdminTop(int width, int height)
{
    QPixmap pixmap = blank(width, height);
    QPainter painter(&pixmap);
    begin(painter);
    // The ring centre lies below the band at 1.2 of its height, so only arcs of the rings cross
    // it.
    band(painter, width, height, QPointF(width - 120, height * 1.2));
    balloon(painter, QRectF(width - 196, height * 0.16, 72, height * 0.46), cream, orange);
    balloon(painter, QRectF(width - 114, height * 0.3, 56, height * 0.36), QColor(255, 220, 170), QColor(200, 90, 0));
    return pixmap;
}

QPixmap clock(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    begin(painter);
    // With size 32 the face has radius 13.44 and a 3.2-pixel orange rim; one hand points straight
    // up 8.96 pixels, the other down and to the right.
    const QPointF centre(size / 2.0, size / 2.0);
    painter.setPen(QPen(orange, size * 0.1));
    painter.setBrush(cream);
    painter.drawEllipse(centre, size * 0.42, size * 0.42);
    painter.setPen(QPen(navy, size * 0.09, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(0, -size * 0.28));
    painter.drawLine(centre, centre + QPointF(size * 0.2, size * 0.08));
    return pixmap;
}

QPixmap addUserFace()
{
    // In the 36-pixel square each figure is 25.2 pixels in size. The green plus badge of radius
    // 7.2 is drawn last, over the figures.
    return face(QStringLiteral("Add User"), [](QPainter& painter, const QRectF& box) {
        person(painter, box.topLeft() + QPointF(box.width() * 0.32, box.height() * 0.28), box.width() * 0.7, lilac);
        person(painter, box.topLeft() + QPointF(box.width() * 0.6, box.height() * 0.36), box.width() * 0.7, orange);
        badge(painter, box.topLeft() + QPointF(box.width() * 0.8, box.height() * 0.78), box.width() * 0.2,
              QColor(40, 160, 60), true);
    });
}

QPixmap removeUserFace()
{
    return face(QStringLiteral("Remove User"), [](QPainter& painter, const QRectF& box) {
        person(painter, box.topLeft() + QPointF(box.width() * 0.45, box.height() * 0.3), box.width() * 0.8, lilac);
        badge(painter, box.topLeft() + QPointF(box.width() * 0.8, box.height() * 0.78), box.width() * 0.2,
              QColor(200, 40, 40), false);
    });
}

QPixmap saveChangesFace()
{
    // The diskette sits 3 pixels inside the face's square, in a 30-pixel box.
    return face(QStringLiteral("Save Changes"),
                [](QPainter& painter, const QRectF& box) { drawDiskette(painter, box.adjusted(3, 3, -3, -3)); });
}

QPixmap diskette(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    begin(painter);
    // The 6% margin on each side keeps the outline pen inside the pixmap.
    drawDiskette(painter, QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88));
    return pixmap;
}

QPixmap gear(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    begin(painter);
    gearPath(painter, QPointF(size / 2.0, size / 2.0), size * 0.45, QColor(255, 200, 60));
    return pixmap;
}

} // namespace ui::pictures
