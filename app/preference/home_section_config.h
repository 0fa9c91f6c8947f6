#pragma once
// The home screen's section list: section types with their serialised names, one section's
// configuration and its JSON form, the built-in and tenant default lists, and the reader of
// the stored text, which never fails (a malformed text gives the tenant default list).
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace orvane {

enum class HomeSectionKind { builtin, pluginDynamic };
enum class HomeSectionPluginSource { collections, genres, playlists, custom, seerr };

enum class HomeSectionType {
    mediaBar, latestMedia, recentlyReleased, libraryTilesSmall, libraryButtons, resume, resumeAudio, resumeBook,
    activeRecordings, nextUp, playlists, audioArtists, audioAlbums, audioPlaylists, favoriteMovies, favoriteSeries,
    favoriteEpisodes, favoritePeople, favoriteArtists, favoriteMusicVideos, favoriteAlbums, favoriteSongs,
    collections, genres, studios, liveTv, onNow, seerrShortcuts, seerrRecentRequests, seerrWatchlist,
    seerrRecentlyAdded, seerrPopularMovies, seerrUpcomingMovies, seerrPopularSeries, seerrUpcomingSeries,
    seerrTrending, seerrMovieGenres, seerrStudios, seerrSeriesGenres, seerrNetworks, imdbTop250Movies,
    imdbTop250TvShows, imdbMostPopularMovies, imdbMostPopularTvShows, imdbLowestRatedMovies, imdbTopEnglishMovies,
    tmdbPopularMovies, tmdbTopRatedMovies, tmdbNowPlayingMovies, tmdbUpcomingMovies, tmdbPopularTv, tmdbTopRatedTv,
    tmdbAiringTodayTv, tmdbOnTheAirTv, tmdbTrendingMovieDaily, tmdbTrendingMovieWeekly, tmdbTrendingTvDaily,
    tmdbTrendingTvWeekly, tmdbTrendingAllWeekly, radarrCalendar, sonarrCalendar, sinceYouWatched1,
    sinceYouWatched2, sinceYouWatched3, sinceYouWatched4, sinceYouWatched5, rewatch, seasonal, none,
};
inline constexpr int kHomeSectionTypeCount = 69;

QString serializedName(HomeSectionType type);
QString serializedName(HomeSectionKind kind);
QString serializedName(HomeSectionPluginSource source);
// "watchlist" (legacy) reads as `playlists`; an unknown name as `none`.
HomeSectionType homeSectionTypeFromSerialized(const QString& name);
HomeSectionKind homeSectionKindFromSerialized(const QString& name);
HomeSectionPluginSource homeSectionPluginSourceFromSerialized(const QString& name);

class HomeSectionConfig {
public:
    HomeSectionKind kind = HomeSectionKind::builtin;
    HomeSectionType type = HomeSectionType::none;
    bool enabled = true;
    std::int64_t order = 0;
    std::optional<QString> serverId;
    std::optional<QString> pluginSection;
    std::optional<QString> pluginAdditionalData;
    std::optional<QString> pluginDisplayText;
    HomeSectionPluginSource pluginSource = HomeSectionPluginSource::collections;

    static HomeSectionConfig builtinSection(HomeSectionType type, bool enabled, std::int64_t order);
    static HomeSectionConfig pluginDynamic(HomeSectionPluginSource source, std::optional<QString> serverId,
                                           std::optional<QString> pluginSection,
                                           std::optional<QString> pluginAdditionalData,
                                           std::optional<QString> pluginDisplayText, bool enabled = true,
                                           std::int64_t order = 0);

    // One configuration from one decoded JSON object; throws std::invalid_argument when a field
    // has the wrong JSON type.
    static HomeSectionConfig fromJson(const nlohmann::ordered_json& object);
    nlohmann::ordered_json toJson() const;
    // The list from the stored text; never throws.
    static std::vector<HomeSectionConfig> fromJsonString(const QString& text);
    static QString toJsonString(const std::vector<HomeSectionConfig>& list);
    static std::vector<HomeSectionConfig> tarselDefaults();
    // The 45 built-in sections in table order.
    static const std::vector<HomeSectionConfig>& builtinDefaults();
    static std::vector<HomeSectionConfig> appendMissingBuiltins(std::vector<HomeSectionConfig> list);

    HomeSectionConfig copyWith(std::optional<bool> enabled = {}, std::optional<std::int64_t> order = {},
                               std::optional<QString> pluginDisplayText = {}) const;
    QString stableId() const;

    bool operator==(const HomeSectionConfig&) const = default;
};

bool isTmdbSectionType(HomeSectionType type);

} // namespace orvane
