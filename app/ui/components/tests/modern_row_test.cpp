// The bookkeeping of modern cards (hover, tap, focus at rest) on a virtual clock, and the poster
// fade and details room of an open card.
#include <gtest/gtest.h>

#include "app/ui/components/modern_row.h"

#include <clock/virtual_clock.h>


namespace orvane {
namespace {

using testing::VirtualClock;

TEST(ModernCardExpansion, FocusOpensACardOnceItHasRestedFor70Ms)
{
    VirtualClock clock;
    ModernCardExpansion expansion(clock);
    int changes = 0;
    QObject::connect(&expansion, &ModernCardExpansion::changed, [&] { ++changes; });

    expansion.settle(QStringLiteral("a"), true);
    EXPECT_FALSE(expansion.isExpanded(QStringLiteral("a"), true, true, false));
    clock.advance(std::chrono::milliseconds(69));
    EXPECT_FALSE(expansion.isExpanded(QStringLiteral("a"), true, true, false));
    // Focus moves on before it rests: the pending settle is dropped.
    expansion.settle(QStringLiteral("b"), true);
    clock.advance(std::chrono::milliseconds(69));
    EXPECT_EQ(expansion.settledKey(), QString());
    EXPECT_EQ(changes, 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(expansion.settledKey(), QStringLiteral("b"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(expansion.isExpanded(QStringLiteral("b"), true, true, false));
    EXPECT_FALSE(expansion.isExpanded(QStringLiteral("a"), true, true, false));
    // A settled card that lost focus is closed.
    EXPECT_FALSE(expansion.isExpanded(QStringLiteral("b"), true, false, false));

    // Not deferred: focus alone opens the card, and settle is immediate.
    EXPECT_TRUE(expansion.isExpanded(QStringLiteral("c"), false, true, false));
    expansion.settle(QStringLiteral("c"), false);
    EXPECT_EQ(expansion.settledKey(), QStringLiteral("c"));
    // The settle that was pending before is cancelled by an immediate one.
    expansion.settle(QStringLiteral("d"), true);
    expansion.settle(QStringLiteral("e"), false);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(expansion.settledKey(), QStringLiteral("e"));
}

TEST(ModernCardExpansion, HoverOpensWithoutFocusAndTapModeWantsTwoTaps)
{
    VirtualClock clock;
    ModernCardExpansion expansion(clock);
    expansion.hover(QStringLiteral("a"));
    EXPECT_TRUE(expansion.isExpanded(QStringLiteral("a"), true, false, false));
    EXPECT_FALSE(expansion.isExpanded(QStringLiteral("b"), true, false, false));
    expansion.unhover(QStringLiteral("b")); // another card's leave changes nothing
    EXPECT_EQ(expansion.hoveredKey(), QStringLiteral("a"));
    expansion.unhover(QStringLiteral("a"));
    EXPECT_EQ(expansion.hoveredKey(), QString());

    // Tap mode: only the tapped card is open, whatever has focus or the hover.
    expansion.hover(QStringLiteral("a"));
    EXPECT_FALSE(expansion.tapToOpen(QStringLiteral("a"))); // first tap opens and clears the hover
    EXPECT_EQ(expansion.hoveredKey(), QString());
    EXPECT_TRUE(expansion.isExpanded(QStringLiteral("a"), false, false, true));
    EXPECT_FALSE(expansion.isExpanded(QStringLiteral("b"), false, true, true));
    EXPECT_FALSE(expansion.tapToOpen(QStringLiteral("b"))); // a tap elsewhere moves the expansion
    EXPECT_FALSE(expansion.isExpanded(QStringLiteral("a"), false, false, true));
    EXPECT_TRUE(expansion.tapToOpen(QStringLiteral("b")));  // second tap on the same card: open it
    EXPECT_EQ(expansion.tappedKey(), QString());

    expansion.tapToOpen(QStringLiteral("c"));
    expansion.hover(QStringLiteral("d"));
    expansion.clearPointer();
    EXPECT_EQ(expansion.tappedKey(), QString());
    EXPECT_EQ(expansion.hoveredKey(), QString());
}

TEST(ModernCardMeasures, PosterFadeAndDetailsRoom)
{
    struct Fade {
        double t;
        double opacity;
    };
    for (const Fade& c : {Fade{0, 1}, Fade{0.1, 1}, Fade{0.325, 0.5}, Fade{0.55, 0}, Fade{1, 0}})
        EXPECT_NEAR(modernPosterOpacity(c.t), c.opacity, 1e-12) << c.t;

    // A row of 20 poster cards 120 wide with 18 px gaps that open to 320, in a 1280 px viewport.
    ModernDetailsWidthInput in;
    in.attached = true;
    in.viewport = 1280;
    in.count = 20;
    in.expandedWidth = 320;
    in.itemExtent = 120;
    in.spacing = 18;
    in.leading = 16;
    in.maximumWidth = 1200;
    in.trailing = 20;
    struct Case {
        const char* name;
        int index;
        bool hovered;
        double offset;
        bool tv;
        bool attached;
        double width;
    };
    const Case cases[] = {
        // Focused: the row will rest with the card at the leading edge, so the room runs from
        // there to the right edge, bounded by twice the open width off TV.
        {"focused, desktop", 5, false, 0, false, true, 640},
        {"focused, tv: the maximum width bounds it", 5, false, 0, true, true, 1200},
        // Hovered: measured where the row is now (card 5 at 16 + 5 * 138 = 706).
        {"hovered at rest", 5, true, 0, true, true, 1280 - 706 - 20},
        {"hovered, scrolled", 5, true, 600, true, true, 1280 - 106 - 20},
        // Near the end the row cannot scroll further: less room.
        {"focused, last card", 19, false, 0, true, true, 1280 - (16 + 19 * 138 - (20 * 138 + 16 - 18 + 200 + 20 - 1280)) - 20},
        // A card right of the viewport has no room.
        {"hovered off screen", 12, true, 0, true, true, 0},
        {"no position yet", 5, false, 0, false, false, 640},
    };
    for (const Case& c : cases) {
        ModernDetailsWidthInput x = in;
        x.index = c.index;
        x.hovered = c.hovered;
        x.offset = c.offset;
        x.tv = c.tv;
        x.attached = c.attached;
        EXPECT_NEAR(modernDetailsWidth(x), c.width, 1e-9) << c.name;
    }
}

} // namespace
} // namespace orvane
