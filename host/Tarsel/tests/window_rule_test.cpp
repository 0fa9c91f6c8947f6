#include "window_rule.h"

#include <gtest/gtest.h>

namespace zerivu {
namespace {

struct PlacementCase {
    const char* name;
    QRectF frame;
    std::optional<QRectF> visible;
    QRectF expected;
};

TEST(WindowRule, PlacesTheWindowInsideTheVisibleFrame)
{
    const QRectF desk(0, 25, 1440, 875);
    const PlacementCase cases[] = {
        {"small window is enlarged and centred", QRectF(40, 60, 1000, 700), desk, QRectF(120, 82.5, 1200, 760)},
        {"each axis grows only to the minimum", QRectF(0, 0, 1300, 500), desk, QRectF(70, 82.5, 1300, 760)},
        {"visible frame below the minimum is taken whole", QRectF(10, 10, 800, 600), QRectF(0, 0, 1024, 700),
         QRectF(0, 0, 1024, 700)},
        {"visible frame narrower on one axis only", QRectF(0, 0, 1000, 700), QRectF(0, 0, 1100, 900),
         QRectF(0, 70, 1100, 760)},
        {"no screen: only enlarged, origin kept", QRectF(33, 44, 1000, 700), std::nullopt,
         QRectF(33, 44, 1200, 760)},
        {"no screen and one axis big enough", QRectF(5, 6, 1600, 500), std::nullopt, QRectF(5, 6, 1600, 760)},
        {"already big enough keeps frame and place", QRectF(300, 200, 1400, 800), desk, QRectF(300, 200, 1400, 800)},
        {"exactly the minimum is big enough", QRectF(7, 8, 1200, 760), desk, QRectF(7, 8, 1200, 760)},
        {"offset visible frame (second screen)", QRectF(0, 0, 800, 600), QRectF(1920, 0, 2560, 1400),
         QRectF(2600, 320, 1200, 760)},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF placed = placeWindow(c.frame, c.visible);
        EXPECT_DOUBLE_EQ(placed.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(placed.y(), c.expected.y());
        EXPECT_DOUBLE_EQ(placed.width(), c.expected.width());
        EXPECT_DOUBLE_EQ(placed.height(), c.expected.height());
    }
}

} // namespace
} // namespace zerivu
