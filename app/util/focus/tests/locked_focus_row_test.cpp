// The locked focus row without QML: index moves, edges, select with and without a context menu
// (the 500 ms hold on a virtual clock), the remembered index and moves between rows.
#include "app/util/focus/hub_focus_memory.h"
#include "app/util/focus/key_event_utils.h"
#include "app/util/focus/locked_focus_row_state.h"
#include "app/util/focus/row_focus_coordinator.h"

#include <clock/virtual_clock.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

class LockedFocusRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HubFocusMemory::resetForTesting();
        SelectKeyUpSuppressor::resetForTesting();
    }
    std::unique_ptr<LockedFocusRowState> makeRow(const QString& hub, int count)
    {
        auto row = std::make_unique<LockedFocusRowState>();
        row->setClock(clock_);
        row->setHubKey(hub);
        row->setCount(count);
        row->setHasRowFocus(true);
        return row;
    }
    KeyResult key(LockedFocusRowState& row, int k, KeyKind kind = KeyKind::down) { return row.handleKey(k, kind); }

    testing::VirtualClock clock_;
};

TEST_F(LockedFocusRowTest, ArrowsMoveTheIndexAndStopAtTheEnds)
{
    auto row = makeRow("home:latest", 3);
    QSignalSpy leftEdge(row.get(), &LockedFocusRowState::leftEdge);
    QSignalSpy focused(row.get(), &LockedFocusRowState::itemFocused);

    EXPECT_EQ(key(*row, Qt::Key_Left), KeyResult::handled); // at the first card: the left edge
    EXPECT_EQ(leftEdge.count(), 1);
    EXPECT_EQ(key(*row, Qt::Key_Right), KeyResult::handled);
    EXPECT_EQ(key(*row, Qt::Key_Right, KeyKind::repeat), KeyResult::handled);
    EXPECT_EQ(row->focusedIndex(), 2);
    EXPECT_EQ(key(*row, Qt::Key_Right), KeyResult::handled); // no wrap-around
    EXPECT_EQ(row->focusedIndex(), 2);
    EXPECT_EQ(focused.count(), 2);
    EXPECT_EQ(key(*row, Qt::Key_PageDown), KeyResult::ignored); // paging is the owner's

    row->setRightToLeft(true); // right now goes backwards
    EXPECT_EQ(key(*row, Qt::Key_Right), KeyResult::handled);
    EXPECT_EQ(row->focusedIndex(), 1);
}

TEST_F(LockedFocusRowTest, TheIndexIsRememberedUnderTheHubKey)
{
    {
        auto row = makeRow("detail:cast", 10);
        for (int i = 0; i < 6; ++i)
            key(*row, Qt::Key_Right);
    }
    auto again = makeRow("detail:cast", 10);
    EXPECT_EQ(again->focusedIndex(), 6);
    // Built before its items arrive (QML sets the properties in any order): the index follows.
    LockedFocusRowState late;
    late.setHubKey("detail:cast");
    late.setCount(4);
    EXPECT_EQ(late.focusedIndex(), 3);
    auto empty = makeRow("detail:cast", 0);
    EXPECT_EQ(key(*empty, Qt::Key_Right), KeyResult::ignored); // no items: every key ignored
}

TEST_F(LockedFocusRowTest, SelectWithoutContextMenuActsOnKeyDown)
{
    auto row = makeRow("r", 4);
    QSignalSpy selected(row.get(), &LockedFocusRowState::selected);
    key(*row, Qt::Key_Right);
    EXPECT_EQ(key(*row, Qt::Key_Return), KeyResult::handled);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 1);
    EXPECT_EQ(key(*row, Qt::Key_Return, KeyKind::up), KeyResult::handled); // swallowed
}

TEST_F(LockedFocusRowTest, SelectWithContextMenuDistinguishesAHold)
{
    auto row = makeRow("r", 4);
    row->setHasContextMenu(true);
    QSignalSpy selected(row.get(), &LockedFocusRowState::selected);
    QSignalSpy menu(row.get(), &LockedFocusRowState::contextMenuRequested);

    key(*row, Qt::Key_Return);
    clock_.advance(499ms);
    EXPECT_EQ(key(*row, Qt::Key_Return, KeyKind::up), KeyResult::handled);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(menu.count(), 0);

    key(*row, Qt::Key_Return);
    clock_.advance(300ms);
    EXPECT_EQ(key(*row, Qt::Key_Return, KeyKind::repeat), KeyResult::handled);
    clock_.advance(1700ms);
    EXPECT_EQ(menu.count(), 1); // once, at 500 ms
    EXPECT_EQ(key(*row, Qt::Key_Return, KeyKind::up), KeyResult::handled);
    EXPECT_EQ(selected.count(), 1); // the release after a hold does nothing more

    EXPECT_EQ(key(*row, Qt::Key_Return, KeyKind::up), KeyResult::ignored); // a stray key-up
    EXPECT_EQ(key(*row, Qt::Key_Menu), KeyResult::handled);
    EXPECT_EQ(menu.count(), 2);

    // Focus leaving during the hold cancels it.
    key(*row, Qt::Key_Return);
    row->setHasRowFocus(false);
    clock_.advance(1s);
    EXPECT_EQ(menu.count(), 2);
}

TEST_F(LockedFocusRowTest, UpAndDownGoToTheNeighbouringRowsThatCanTakeFocus)
{
    auto first = makeRow("a", 5);
    auto empty = makeRow("b", 0);
    auto third = makeRow("c", 8);
    HubFocusMemory::set("c", 4);
    RowFocusCoordinator rows;
    rows.setEntries({first.get(), empty.get(), third.get()});
    for (auto* r : {first.get(), empty.get(), third.get()})
        r->setCoordinator(&rows);
    QSignalSpy wantsFocus(third.get(), &LockedFocusRowState::focusRequested);
    QSignalSpy vertical(first.get(), &LockedFocusRowState::verticalNavigationRequested);

    EXPECT_EQ(key(*first, Qt::Key_Down), KeyResult::handled); // the empty row is skipped
    EXPECT_EQ(wantsFocus.count(), 1);
    EXPECT_EQ(third->focusedIndex(), 4); // back on the remembered card
    EXPECT_EQ(key(*third, Qt::Key_Down), KeyResult::ignored); // nothing below
    EXPECT_EQ(key(*first, Qt::Key_Up), KeyResult::ignored);
    EXPECT_EQ(vertical.count(), 1);
}

} // namespace
} // namespace orvane
