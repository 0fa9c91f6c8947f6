#include "grid_focus_memory.h"

#include <algorithm>

namespace orvane {

std::optional<GridCell> gridSectionTarget(int columns, bool down, int index, int section,
                                          const std::vector<int>& sectionCounts)
{
    columns = std::max(1, columns);
    if (section < 0 || section >= static_cast<int>(sectionCounts.size()))
        return std::nullopt;
    const int col = index % columns;
    const int row = index / columns;
    const int count = sectionCounts[section];
    const int rows = (count + columns - 1) / columns;

    if (down) {
        if (row < rows - 1)
            return GridCell{std::min(index + columns, count - 1), section};
        for (int s = section + 1; s < static_cast<int>(sectionCounts.size()); ++s) {
            if (sectionCounts[s] > 0)
                return GridCell{std::min(col, sectionCounts[s] - 1), s};
        }
        return std::nullopt;
    }
    if (row > 0)
        return GridCell{index - columns, section};
    for (int s = section - 1; s >= 0; --s) {
        const int c = sectionCounts[s];
        if (c <= 0)
            continue;
        const int start = ((c + columns - 1) / columns - 1) * columns;
        return GridCell{start + std::min(col, c - 1 - start), s};
    }
    return std::nullopt;
}

void GridFocusMemory::setLabelPrefix(const QString& prefix)
{
    if (prefix == labelPrefix_)
        return;
    labelPrefix_ = prefix;
    emit labelPrefixChanged();
}

void GridFocusMemory::setIsCurrent(bool current)
{
    if (current == isCurrent_)
        return;
    isCurrent_ = current;
    emit isCurrentChanged();
}

void GridFocusMemory::setColumns(int columns)
{
    columns = std::max(1, columns);
    if (columns == columns_)
        return;
    columns_ = columns;
    emit columnsChanged();
}

void GridFocusMemory::setSectionCounts(const QVector<int>& counts)
{
    if (counts == sectionCounts_)
        return;
    sectionCounts_ = counts;
    emit sectionCountsChanged();
}

QString GridFocusMemory::cellLabel(int index)
{
    cells_.insert(index);
    return labelPrefix_ + QLatin1Char(':') + QString::number(index);
}

void GridFocusMemory::trackFocus(int index, bool hasFocus)
{
    cells_.insert(index);
    if (!hasFocus)
        return;
    const bool changed = lastFocused_ != index;
    lastFocused_ = index;
    const bool versionMoved = restoredVersion_ != gridVersion_;
    restoredVersion_ = gridVersion_;
    if (changed)
        emit lastFocusedIndexChanged();
    if (versionMoved)
        emit versionChanged();
}

void GridFocusMemory::cleanup(int itemCount)
{
    cells_.erase(cells_.lower_bound(std::max(0, itemCount)), cells_.end());
}

void GridFocusMemory::contentChanged(int itemCount)
{
    ++gridVersion_;
    cleanup(itemCount);
    emit versionChanged();
}

bool GridFocusMemory::restoreIfNeeded()
{
    if (!isCurrent_ || restoredVersion_ == gridVersion_ || !lastFocused_)
        return false;
    std::optional<int> target;
    if (cells_.count(*lastFocused_))
        target = *lastFocused_;
    else if (!cells_.empty())
        target = *cells_.rbegin();
    restoredVersion_ = gridVersion_;
    emit versionChanged();
    if (!target)
        return false;
    emit focusRequested(*target);
    return true;
}

void GridFocusMemory::dispose() { cells_.clear(); }

int GridFocusMemory::verticalTarget(int flatIndex, bool down, int itemCount) const
{
    const std::vector<int> counts = sectionCounts_.isEmpty()
                                        ? std::vector<int>{itemCount}
                                        : std::vector<int>(sectionCounts_.begin(), sectionCounts_.end());
    int section = 0;
    int start = 0;
    while (section < static_cast<int>(counts.size()) && flatIndex >= start + counts[section]) {
        start += counts[section];
        ++section;
    }
    if (section >= static_cast<int>(counts.size()) || flatIndex < 0)
        return -1;
    const auto cell = gridSectionTarget(columns_, down, flatIndex - start, section, counts);
    if (!cell)
        return -1;
    int flat = 0;
    for (int s = 0; s < cell->section; ++s)
        flat += counts[s];
    return flat + cell->index;
}

} // namespace orvane
