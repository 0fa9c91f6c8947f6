#pragma once
// The user's blocked parental ratings ("blocked_ratings") applied to lists of item records.
// Every call reads the block list anew, so a change takes effect at the next call.
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "app/data/models/aggregated_item.h"
#include "app/util/parental_rating_severity.h"

namespace orvane {

// Where the block list is read from: the signed-in user's preferences. Without a source (no
// user session yet) nothing is blocked.
void setBlockedRatingsSource(std::function<QString()> source);

// The filter of the current block list (re-parsed only when the text changed).
ParentalFilter activeParentalFilter();
bool isRatingBlocked(const std::optional<QString>& rating);

// The item's own "OfficialRating" trimmed; none when absent or empty. Fails when not a text.
std::optional<QString> ownRating(const AggregatedItem& item);

// The items whose rating (or `fallbackRating` for unrated ones) is not blocked. With an empty
// block list the list comes back untouched.
std::vector<AggregatedItem> withoutBlockedItems(std::vector<AggregatedItem> items,
                                                const std::optional<QString>& fallbackRating = std::nullopt);
// The items that carry a rating of their own that is not blocked (unrated ones go too), unless
// the block list is empty.
std::vector<AggregatedItem> withoutUnratedOrBlockedItems(std::vector<AggregatedItem> items);

} // namespace orvane
