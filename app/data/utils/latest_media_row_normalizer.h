#pragma once
// The latest row's rules: a flood of new episodes becomes one card per series, and which item
// types a library's recently-released row asks for.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "app/data/models/aggregated_item.h"
#include "app/preference_constants/preference_constants.h"

namespace orvane {

// RecentlyReleasedSeriesType: series, season or episode.

std::vector<AggregatedItem> normalizeLatestMediaItems(std::vector<AggregatedItem> items, std::size_t limit,
                                                      const std::optional<QString>& collectionType = std::nullopt);
std::vector<AggregatedItem> collapseLatestTvItems(const std::vector<AggregatedItem>& items);
std::optional<AggregatedItem> seriesCardForLatestTvItem(const AggregatedItem& item);
bool isTvCollectionType(const std::optional<QString>& collectionType);

// None for collection types without a rule; `seriesType` is asked only for TV libraries.
std::optional<QStringList> recentlyReleasedItemTypesFor(const std::optional<QString>& collectionType,
                                                        const std::function<RecentlyReleasedSeriesType()>& seriesType);

} // namespace orvane
