#pragma once

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace ui {

// Keeps the controls of a screen drawn to the pixel for its smallest size in their places as the
// screen grows: each control's box at the smallest size moves and grows by a share of the extra
// width and height.
class Anchors {
public:
    // Shares of the extra width (x) and height (y): 0 keeps the control where it was drawn, 1 moves or
    // grows it by all of the extra.
    struct Growth {
        qreal moveX = 0;
        qreal growWidth = 0;
        qreal moveY = 0;
        qreal growHeight = 0;
    };

    explicit Anchors(QSize smallest) : smallest_(smallest), size_(smallest) {}

    QSize smallest() const { return smallest_; }
    // Keeps `control`, drawn at `box` for the smallest size, in its place; a control kept before
    // takes its new box. It is placed at once for the size laid out last.
    void keep(QWidget* control, const QRect& box, Growth growth);
    // Lays every kept control out for the screen's size `size`.
    void layOut(QSize size);

private:
    struct Kept {
        QPointer<QWidget> control;
        QRect box;
        Growth growth;
    };

    void place(const Kept& kept) const;

    QSize smallest_;
    QSize size_;
    QHash<QWidget*, Kept> kept_;
};

} // namespace ui
