#include "window_rule.h"

#include <algorithm>

namespace zerivu {

QRectF placeWindow(const QRectF& frame, const std::optional<QRectF>& visibleFrame, const QSizeF& minimum)
{
    if (frame.width() >= minimum.width() && frame.height() >= minimum.height())
        return frame;

    const double grownWidth = std::max(minimum.width(), frame.width());
    const double grownHeight = std::max(minimum.height(), frame.height());
    if (!visibleFrame)
        return QRectF(frame.topLeft(), QSizeF(grownWidth, grownHeight));

    const QRectF& visible = *visibleFrame;
    const double width = std::min(visible.width(), grownWidth);
    const double height = std::min(visible.height(), grownHeight);
    const QPointF centre = visible.center();
    return QRectF(centre.x() - width / 2.0, centre.y() - height / 2.0, width, height);
}

} // namespace zerivu
