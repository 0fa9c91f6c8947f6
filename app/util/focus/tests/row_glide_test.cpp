// Row glide: the springs settle, the openness follows focus and held keys, the first frame
// starts from the list's real offset, and a row with a glide scrolls by it on its clock.
#include "app/util/focus/hub_focus_memory.h"
#include "app/util/focus/locked_focus_row_state.h"
#include "app/util/focus/row_glide.h"

#include <clock/virtual_clock.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(RowGlideTest, ZeroDurationsSettleInOneTick)
{
    RowGlide glide;
    glide.setCardTransitionMs(0);
    glide.setNavigationMs(0);
    glide.setTargetIndex(4);
    glide.setFocused(true);
    glide.catchUp(30);
    EXPECT_FALSE(glide.tick(0.016));
    EXPECT_EQ(glide.position(), 4.0);
    EXPECT_EQ(glide.opennessValue(), 1.0);
    EXPECT_EQ(glide.catchUpValue(), 0.0);
}

TEST(RowGlideTest, OnlyTheOpennessJumpsWhenTheCardTransitionIsOff)
{
    RowGlide glide;
    glide.setCardTransitionMs(0);
    glide.setNavigationMs(150);
    glide.setTargetIndex(2);
    glide.setFocused(true);
    EXPECT_TRUE(glide.tick(0.016));
    EXPECT_EQ(glide.opennessValue(), 1.0);
    EXPECT_GT(glide.position(), 0.0);
    EXPECT_LT(glide.position(), 2.0);
    int ticks = 1;
    while (glide.tick(0.016) && ticks < 1000)
        ++ticks;
    EXPECT_EQ(glide.position(), 2.0); // settles exactly
    EXPECT_LT(ticks, 200);
}

TEST(RowGlideTest, OpennessAndOffsetBetweenCards)
{
    RowGlide glide;
    glide.setCardTransitionMs(0);
    glide.setNavigationMs(0);
    glide.setOpenExtent(100);
    glide.setFocused(true);
    glide.jumpTo(3);
    glide.tick(0.016);
    EXPECT_EQ(glide.openness(3), 1.0);
    EXPECT_EQ(glide.openness(4), 0.0);
    EXPECT_EQ(glide.scrollOffset(10, 200), 10 + 3 * 200);
    glide.setHeld(true); // held arrows keep every card closed
    glide.tick(0.016);
    EXPECT_EQ(glide.openness(3), 0.0);
}

TEST(RowGlideTest, HalfwayBetweenTwoCardsEachIsHalfOpen)
{
    RowGlide glide;
    glide.setNavigationMs(150);
    glide.setCardTransitionMs(0);
    glide.setFocused(true);
    glide.setOpenExtent(100);
    glide.jumpTo(0);
    glide.setTargetIndex(1);
    while (glide.position() < 0.5)
        glide.tick(0.001);
    const double p = glide.position();
    EXPECT_NEAR(glide.openness(0), 1.0 - p, 1e-9);
    EXPECT_NEAR(glide.openness(1), p, 1e-9);
    // Between cards the offset covers a stride plus the part of the open extent still open.
    EXPECT_NEAR(glide.scrollOffset(0, 200), p * (200 + 100 * glide.openness(0)), 1e-9);
}

TEST(RowGlideTest, ARowWithAGlideScrollsOnItsClock)
{
    HubFocusMemory::resetForTesting();
    testing::VirtualClock clock;
    RowGlide glide;
    glide.setNavigationMs(150);
    glide.setCardTransitionMs(300);
    LockedFocusRowState row;
    row.setClock(clock);
    row.setHubKey("glide");
    row.setCount(20);
    row.setGeometry(200, 20, 0, 5000);
    row.setGlide(&glide);
    row.setCurrentScroll(37); // the user wheeled the list a little
    QSignalSpy offsets(&row, &LockedFocusRowState::scrollOffsetRequested);
    QSignalSpy plainScrolls(&row, &LockedFocusRowState::scrollRequested);
    row.setHasRowFocus(true);

    clock.advance(16ms);
    ASSERT_FALSE(offsets.isEmpty());
    EXPECT_GT(offsets.last().at(0).toReal(), 0.0); // eases back from where the list was
    EXPECT_LT(offsets.last().at(0).toReal(), 37.0);

    for (int i = 0; i < 10; ++i)
        row.handleKey(Qt::Key_Right, i == 0 ? KeyKind::down : KeyKind::repeat);
    EXPECT_TRUE(glide.held());
    clock.advance(2s);
    EXPECT_EQ(glide.opennessValue(), 0.0); // closed while the key repeats
    EXPECT_NEAR(offsets.last().at(0).toReal(), 10 * 220.0, 0.5);
    row.handleKey(Qt::Key_Right, KeyKind::up);
    clock.advance(3s);
    EXPECT_EQ(glide.opennessValue(), 1.0); // opens once released
    EXPECT_TRUE(plainScrolls.isEmpty());
    const int ticksSoFar = offsets.count();
    clock.advance(1s);
    EXPECT_EQ(offsets.count(), ticksSoFar); // the ticker stops once the springs settle
}

} // namespace
} // namespace orvane
