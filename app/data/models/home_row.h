#pragma once
// HomeRow: a titled, typed list of item records with the total the server reported; the unit
// the home screen and the browse rows display and page.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/data/models/aggregated_item.h"

namespace orvane {

enum class HomeRowType {
    resume,
    resumeAudio,
    nextUp,
    latestMedia,
    recentlyReleased,
    favorites,
    collections,
    genres,
    studios,
    libraryTiles,
    libraryTilesSmall,
    playlists,
    audioArtists,
    audioAlbums,
    audioPlaylists,
    liveTv,
    liveTvOnNow,
    activeRecordings,
    mediaBar,
    pluginDynamic,
    liveTvFavorites,
};

// The member name ("resume", ...) as the row cache stores it.
QString homeRowTypeName(HomeRowType type);
// The member of exactly that name.
std::optional<HomeRowType> homeRowTypeFromName(const QString& name);
// "HomeRowType.resume", ...
QString homeRowTypeText(HomeRowType type);

struct HomeRowChanges {
    std::optional<QString> id;
    std::optional<bool> isAudio;
    std::optional<bool> isLoading;
    std::optional<std::vector<AggregatedItem>> items;
    std::optional<HomeRowType> rowType;
    std::optional<QString> title;
    std::optional<std::int64_t> totalCount;
};

struct HomeRow {
    QString id;
    QString title;
    std::vector<AggregatedItem> items;
    HomeRowType rowType = HomeRowType::latestMedia;
    bool isLoading = false;
    std::int64_t totalCount = 0;
    bool isAudio = false;

    // Fewer items held than the row has in all.
    bool hasMore() const { return static_cast<std::int64_t>(items.size()) < totalCount; }
    // A new row with the given fields replaced; absent fields keep this row's values.
    HomeRow copyWith(HomeRowChanges changes) const;
    // A row with no items and a total of 0.
    static HomeRow empty(QString id, QString title, HomeRowType type);
};

} // namespace orvane
