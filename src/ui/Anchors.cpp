#include "ui/Anchors.h"

#include <QtMath>

namespace ui {

void Anchors::keep(QWidget* control, const QRect& box, Growth growth)
{
    kept_.insert(control, Kept{control, box, growth});
    place(kept_.value(control));
}

void Anchors::layOut(QSize size)
{
    size_ = size;
    for (const Kept& kept : std::as_const(kept_))
        place(kept);
}

void Anchors::place(const Kept& kept) const
{
    if (!kept.control)
        return;
    // A screen held below its smallest size (before the window manager applies the minimum) keeps
    // the drawn layout rather than folding controls over each other.
    const int extraWidth = qMax(0, size_.width() - smallest_.width());
    const int extraHeight = qMax(0, size_.height() - smallest_.height());
    // Each edge moves by its own rounded share, so boxes drawn side by side stay side by side.
    const auto share = [](int extra, qreal part) { return qRound(extra * part); };
    const Growth& g = kept.growth;
    const int left = kept.box.x() + share(extraWidth, g.moveX);
    const int top = kept.box.y() + share(extraHeight, g.moveY);
    const int right = kept.box.x() + kept.box.width() + share(extraWidth, g.moveX + g.growWidth);
    const int bottom = kept.box.y() + kept.box.height() + share(extraHeight, g.moveY + g.growHeight);
    kept.control->setGeometry(left, top, right - left, bottom - top);
}

} // namespace ui
