#include "app/data/utils/blocked_ratings.h"

#include <mutex>

namespace orvane {
namespace {

struct ModuleState {
    std::mutex lock;
    std::function<QString()> source;
    std::optional<QString> parsedFrom;
    ParentalFilter filter = ParentalFilter::empty();
};

ModuleState& state()
{
    static ModuleState s;
    return s;
}

bool listsNoRating(const ParentalFilter& filter) { return filter.blockedRatings().isEmpty(); }

} // namespace

void setBlockedRatingsSource(std::function<QString()> source)
{
    std::lock_guard guard(state().lock);
    state().source = std::move(source);
}

ParentalFilter activeParentalFilter()
{
    auto& s = state();
    std::function<QString()> source;
    {
        std::lock_guard guard(s.lock);
        source = s.source;
    }
    if (!source)
        return ParentalFilter::empty();
    const QString text = source();
    std::lock_guard guard(s.lock);
    if (s.parsedFrom != text) {
        s.filter = ParentalFilter::fromCsv(text);
        s.parsedFrom = text;
    }
    return s.filter;
}

bool isRatingBlocked(const std::optional<QString>& rating)
{
    if (!rating || rating->trimmed().isEmpty())
        return false;
    return activeParentalFilter().isBlockedRating(rating);
}

std::optional<QString> ownRating(const AggregatedItem& item)
{
    auto rating = item.officialRating();
    if (!rating)
        return std::nullopt;
    QString trimmed = rating->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::vector<AggregatedItem> withoutBlockedItems(std::vector<AggregatedItem> items,
                                                const std::optional<QString>& fallbackRating)
{
    const ParentalFilter filter = activeParentalFilter();
    if (listsNoRating(filter))
        return items;
    std::vector<AggregatedItem> kept;
    kept.reserve(items.size());
    for (auto& item : items) {
        auto rating = ownRating(item);
        if (!rating)
            rating = fallbackRating;
        if (!filter.isBlockedRating(rating))
            kept.push_back(std::move(item));
    }
    return kept;
}

std::vector<AggregatedItem> withoutUnratedOrBlockedItems(std::vector<AggregatedItem> items)
{
    const ParentalFilter filter = activeParentalFilter();
    if (listsNoRating(filter))
        return items;
    std::vector<AggregatedItem> kept;
    for (auto& item : items) {
        const auto rating = ownRating(item);
        if (rating && !filter.isBlockedRating(rating))
            kept.push_back(std::move(item));
    }
    return kept;
}

} // namespace orvane
