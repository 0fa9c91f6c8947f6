// Grid focus memory: Up and Down across sections keep the column, and focus comes back to the
// remembered cell after the content changed, once per content version.
#include "app/util/focus/grid_focus_memory.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

struct SectionCase {
    int columns;
    bool down;
    int index, section;
    std::vector<int> counts;
    std::optional<GridCell> expected;
};

TEST(GridSectionTargetTest, KeepsTheColumnAcrossSections)
{
    const std::vector<int> sections{5, 0, 3};
    const SectionCase cases[] = {
        {4, true, 1, 0, sections, GridCell{4, 0}},  // one row down, clamped to the section's last cell
        {4, true, 4, 0, sections, GridCell{0, 2}},  // last row: the empty section is skipped
        {4, false, 2, 2, sections, GridCell{4, 0}}, // up into a short last row: its last cell
        {4, true, 2, 2, sections, std::nullopt},
        {4, false, 1, 0, sections, std::nullopt},
        {4, true, 5, 0, {8, 6}, GridCell{1, 1}},    // column 1 kept
        {4, true, 5, 0, {8, 1}, GridCell{0, 1}},    // a single-cell section: its last cell
        {4, true, 6, 0, {10}, GridCell{9, 0}},      // row 1 of 3: down to the last cell
        {4, false, 9, 0, {10}, GridCell{5, 0}},
        {3, false, 1, 1, {7, 4}, GridCell{6, 0}},   // last row of 7 in 3 columns holds only cell 6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "index " << c.index << " section " << c.section << (c.down ? " down" : " up"));
        EXPECT_EQ(gridSectionTarget(c.columns, c.down, c.index, c.section, c.counts), c.expected);
    }
}

TEST(GridFocusMemoryTest, FlatTargetsOverSections)
{
    GridFocusMemory memory;
    memory.setColumns(4);
    memory.setSectionCounts({5, 0, 3});
    EXPECT_EQ(memory.verticalTarget(4, true, 8), 5);  // section 2 starts at flat index 5
    EXPECT_EQ(memory.verticalTarget(7, false, 8), 4);
    EXPECT_EQ(memory.verticalTarget(7, true, 8), -1);
    memory.setSectionCounts({});
    EXPECT_EQ(memory.verticalTarget(6, true, 10), 9);
}

TEST(GridFocusMemoryTest, RestoresTheRememberedCellOncePerVersion)
{
    GridFocusMemory memory;
    QSignalSpy requested(&memory, &GridFocusMemory::focusRequested);
    EXPECT_EQ(memory.cellLabel(12), "grid_item:12");
    for (int i = 0; i < 40; ++i)
        memory.cellLabel(i);
    memory.trackFocus(35, true);
    memory.trackFocus(35, false); // losing focus changes nothing
    EXPECT_EQ(memory.lastFocusedIndex(), 35);

    // The list shrinks from 50 to 20: the largest remaining cell takes focus.
    memory.contentChanged(20);
    EXPECT_FALSE(memory.hasCell(35));
    EXPECT_TRUE(memory.hasCell(19));
    EXPECT_TRUE(memory.restoreIfNeeded());
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 19);
    EXPECT_FALSE(memory.restoreIfNeeded()); // same version: nothing

    // Under a dialog nothing happens and the version stays unsettled for the next try.
    memory.trackFocus(7, true);
    memory.contentChanged(30);
    memory.setIsCurrent(false);
    EXPECT_FALSE(memory.restoreIfNeeded());
    EXPECT_NE(memory.restoredGridVersion(), memory.gridVersion());
    memory.setIsCurrent(true);
    EXPECT_TRUE(memory.restoreIfNeeded());
    EXPECT_EQ(requested.last().at(0).toInt(), 7);

    // A cell the user focuses after the change settles the version: no pull back.
    memory.contentChanged(30);
    memory.trackFocus(3, true);
    EXPECT_FALSE(memory.restoreIfNeeded());
}

} // namespace
} // namespace orvane
