#pragma once
// The main window's placement rule: a window smaller than the minimum is enlarged to it
// and centred in the screen's available area, never beyond that area. Kept in doubles so
// that centring keeps its half pixels; the caller rounds when it applies the frame.
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace zerivu {

inline constexpr QSizeF kMinimumWindowSize{1200.0, 760.0};

// Returns the frame the window should take. `visibleFrame` is the screen's available
// geometry, or none when no screen is known (then the window is only enlarged, its origin
// kept). A frame already at least the minimum on both axes is returned unchanged.
QRectF placeWindow(const QRectF& frame, const std::optional<QRectF>& visibleFrame,
                   const QSizeF& minimum = kMinimumWindowSize);

} // namespace zerivu
