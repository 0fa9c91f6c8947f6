#pragma once
// What a home card says and where it leads: the title and subtitle lines of a card in the
// classic and in the modern style (collapsed and open), the metadata line of open modern cards,
// the subtitle of a row's header, and the route that selecting or tapping a card opens.
#include <QString>

#include <chrono>
#include <optional>

#include "app/data/models/home_row.h"

namespace orvane {

// The id of the first tile of the live-TV row (the live-TV hub).
inline constexpr const char* kLiveTvHubId = "livetv_hub";

struct HomeCardText {
    QString title;
    QString subtitle;          // classic card, or a modern card at rest
    QString openSubtitle;      // a modern card at least half open (may hold two lines)
};

HomeCardText homeCardText(const AggregatedItem& item, const HomeRow& row, bool modern);
// "S2:E5", or empty without both numbers.
QString homeEpisodeCode(const AggregatedItem& item);
// "45m", "1h 30m", "2h"; empty without a runtime of at least a minute.
QString homeFormatRuntime(std::optional<std::chrono::microseconds> runtime);
// Artist (year) for albums and tracks, else the year; then two genres and the runtime.
QString homeV2MetadataLine(const AggregatedItem& item);
// The small line under a row's title ("TMDB Lists", ...); empty for most rows.
QString homeRowSubtitle(const HomeRow& row);

// The page a selected card opens.
QString homeItemRoute(const HomeRow& row, const AggregatedItem& item, bool continueWatchingPlays);
// The page of a library (My Media cards and library buttons), by its collection type.
QString homeLibraryRoute(const AggregatedItem& library);
// The icon name of a library button.
QString homeIconForCollectionType(const QString& collectionType);
// A live programme's channel: the channel's page, or empty without a channel id.
QString homeOnNowChannelRoute(const AggregatedItem& programme);

} // namespace orvane
