#pragma once
// RowDataSource: turns the home screen's and the browse pages' row kinds into queries against
// one media server and their answers into rows. Bound to one client for its whole life; it
// remembers the libraries that refused access (401/403) and answers them empty from then on.
//
// Row titles come through RowTitles: the message catalogue of the current locale by key, with
// the English text for a key the catalogue does not have.
#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/data/models/aggregated_item.h"
#include "app/data/models/home_row.h"
#include "app/preference/home_section_config.h"
#include "app/preference_constants/preference_constants.h"

namespace orvane {

class Clock;
class MediaServerClient;
class ImageApi;
class UserPreferences;
class LibraryScopeService;
class UserViewsRepository;
struct ArtistsQuery;
struct ItemsQuery;

// Catalogue texts of row titles: key, English text, and the name a "{name}" title takes. A
// lookup given to the constructor replaces the catalogue (tests, previews).
class RowTitles {
public:
    using Lookup = std::function<QString(const QString& key, const QString& english, const QString& argument)>;
    RowTitles() = default;
    explicit RowTitles(Lookup lookup) : lookup_(std::move(lookup)) {}
    // The English text has "%1" where the argument goes.
    QString text(const QString& key, const QString& english, const QString& argument = QString()) const;

private:
    Lookup lookup_;
};

// The user-session services a data source consults when they exist.
struct RowDataSourceContext {
    std::function<UserPreferences*()> preferences;
    std::function<LibraryScopeService*()> libraryScope;
    std::function<UserViewsRepository*()> userViews;
    RowTitles titles;
    Clock* clock = nullptr;
    // The TMDB API (version 3) address the direct recommendation query goes to.
    QString tmdbApiBaseUrl = QStringLiteral("https://api.themoviedb.org/3/");
    std::function<void(const QString&)> devLog;
    // The server companion's similar items (an item answer with "Items"), when it is reachable
    // and supports recommendations; none otherwise.
    std::function<QCoro::Task<std::optional<Json>>(QString itemId, int limit)> companionSimilarItems;
};

// The parts of a plug-in section's stable id "pluginDynamic:<source>:<server>:<section>:<value>".
struct ParsedStableId {
    HomeSectionPluginSource source = HomeSectionPluginSource::collections;
    QString serverPart;
    QString value;
};

enum class FavoriteTypeFilter { all, movie, series, episode, person, musicVideo, musicAlbum, musicArtist, audio, collection };
std::optional<QStringList> favoriteTypeFilterItemTypes(FavoriteTypeFilter filter);
FavoriteTypeFilter favoriteTypeFilterFromRowId(const QString& rowId);
QString favoriteTypeFilterText(FavoriteTypeFilter filter);

bool isMergedTypeRowId(const QString& id);

// The general item query with its fallback rules.
struct RowItemsQuery {
    int limit = 15;
    bool recursive = true;
    std::optional<QString> parentId;
    std::optional<QStringList> includeItemTypes;
    std::optional<QStringList> excludeItemTypes;
    std::optional<QStringList> genreIds;
    std::optional<QStringList> filters;
    std::optional<QString> sortBy;
    std::optional<QString> sortOrder;
    std::optional<int> startIndex;
    std::optional<bool> isFavorite;
    std::optional<QString> fields;
};

using ItemComparator = std::function<bool(const AggregatedItem&, const AggregatedItem&)>;

class RowDataSource {
public:
    // Field lists every row query names.
    static const QString kCardFields;
    static const QString kLeanCardFields;
    static const QString kMusicCardFields;
    static const QString kLeanMusicCardFields;
    static const QString kMinimalCardFields;
    static const QString kPlaylistCardFields;
    static const QString kCountFields;
    static const QString kCardImageTypes; // "Primary,Backdrop,Thumb,Banner,Logo", one tag per type
    static constexpr int kPageSize = 15;
    static constexpr int kPagingCap = 100;

    RowDataSource(std::shared_ptr<MediaServerClient> client, RowDataSourceContext context = {});
    ~RowDataSource();

    MediaServerClient& client() const { return *client_; }
    ImageApi& imageApi() const;
    // FNV-1a over the joined field lists: changes whenever a list changes ("6addbe74").
    static QString fieldShapeToken();
    const QSet<QString>& accessDeniedParents() const { return denied_; }

    // ---- parsing and row building ----
    // The answer's "Items" as item records with `serverId`, blocked items removed. Fails on an
    // answer of the wrong shape.
    static std::vector<AggregatedItem> parseItems(Json response, const QString& serverId);
    static HomeRow buildRow(const QString& id, Json response, HomeRowType type, const QString& serverId,
                            const QString& title);

    // ---- fallback-aware queries ----
    QCoro::Task<Json> getItemsWithFallback(RowItemsQuery query);
    QCoro::Task<Json> getResumeItemsWithFallback(std::optional<QStringList> includeItemTypes,
                                                 std::optional<QString> mediaTypes,
                                                 std::optional<QString> parentId = std::nullopt,
                                                 std::optional<int> startIndex = std::nullopt);
    QCoro::Task<Json> getNextUpWithFallback(std::optional<int> startIndex = std::nullopt);
    QCoro::Task<Json> getRecentlyReleasedItemsWithFallback(std::optional<QStringList> itemTypes, int limit,
                                                           std::optional<QString> parentId, bool recursive);
    QCoro::Task<Json> getLatestItemsWithFallback(int limit, QString libraryId);

    // ---- visible-library fan-out ----
    QCoro::Task<std::optional<QStringList>> visibleLibraryIds(QStringList itemTypes);
    QCoro::Task<std::vector<Json>> searchLibraries(std::optional<QStringList> ids,
                                                   std::function<QCoro::Task<Json>(std::optional<QString>)> query);
    QCoro::Task<std::vector<AggregatedItem>> searchVisibleLibraryItems(
        QString serverId, QStringList itemTypes, std::function<QCoro::Task<Json>(std::optional<QString>)> query,
        ItemComparator merge = {});

    // ---- home rows ----
    QCoro::Task<HomeRow> loadResume(QString serverId, std::optional<int> startIndex = std::nullopt);
    QCoro::Task<HomeRow> loadResumeAudio(QString serverId);
    QCoro::Task<HomeRow> loadNextUp(QString serverId, std::optional<int> startIndex = std::nullopt);
    QCoro::Task<std::vector<AggregatedItem>> loadLatestByType(QString serverId, QStringList itemTypes);
    QCoro::Task<HomeRow> loadRecentlyReleased(QString libraryId, QString libraryName, QString serverId,
                                              std::optional<QString> collectionType);
    QCoro::Task<std::vector<AggregatedItem>> loadRecentlyReleasedByType(QString serverId, QStringList itemTypes);
    QCoro::Task<HomeRow> loadOnNow(QString serverId);
    QCoro::Task<bool> hasLiveTvChannels();
    QCoro::Task<HomeRow> loadFavoritesChannels(QString serverId);
    QCoro::Task<HomeRow> loadLibraryTiles(QString serverId, HomeRowType rowType);
    QCoro::Task<HomeRow> loadPlaylists(QString serverId, QString sortBy = QStringLiteral("SortName"),
                                       QString sortOrder = QStringLiteral("Ascending"),
                                       std::optional<QString> mediaType = std::nullopt);
    QCoro::Task<HomeRow> loadAudioPlaylists(QString serverId, QString sortBy, QString sortOrder);

    // ---- library-wide sorted, genre and studio rows ----
    QCoro::Task<HomeRow> loadCollections(QString serverId, QString sortBy, QString sortOrder);
    QCoro::Task<HomeRow> loadFavorites(QString serverId, std::optional<QStringList> itemTypes, QString rowKey,
                                       QString sortBy, QString sortOrder, QString title);
    QCoro::Task<HomeRow> loadAudioAlbums(QString serverId, QString sortBy, QString sortOrder);
    QCoro::Task<HomeRow> loadAudioArtists(QString serverId, QString sortBy, QString sortOrder);
    QCoro::Task<HomeRow> loadGenres(QString serverId, std::optional<QStringList> itemTypes, QString sortBy,
                                    QString sortOrder);
    QCoro::Task<HomeRow> loadStudios(QString serverId, QString selectedIds, QString sortBy, QString sortOrder,
                                     QString title);
    static ItemComparator mergeComparatorFor(const QString& sortBy, const QString& sortOrder);
    QCoro::Task<Json> enrichGenreResponseForBrowse(Json response, QStringList itemTypes);
    // A genre merged with one of the items of `answer` (shuffled) as its picture and a second as
    // its backdrop; none without items or with a count below 1. May throw on a malformed genre.
    static std::optional<Json> genreWithRepresentative(const Json& genre, const Json& answer,
                                                       const QStringList& itemTypes);

    // ---- single-library and plug-in rows ----
    QCoro::Task<HomeRow> loadLatestMedia(QString libraryId, QString libraryName, QString serverId,
                                         std::optional<QString> collectionType);
    QCoro::Task<HomeRow> loadLibraryCollections(QString libraryId, QString serverId);
    QCoro::Task<HomeRow> loadLibraryFavorites(QString libraryId, QString serverId, QStringList itemTypes,
                                              QString sortBy = QStringLiteral("SortName"),
                                              QString sortOrder = QStringLiteral("Ascending"));
    QCoro::Task<HomeRow> loadLibraryItemsByType(QString libraryId, QString serverId, QStringList itemTypes,
                                                QString sortBy, QString title,
                                                QString sortOrder = QStringLiteral("Ascending"));
    QCoro::Task<HomeRow> loadLibraryLastPlayed(QString libraryId, QString serverId, QStringList itemTypes);
    QCoro::Task<HomeRow> loadBookAuthors(QString libraryId, QString serverId);
    QCoro::Task<HomeRow> loadBookResume(QString libraryId, QString serverId, QStringList itemTypes, QString title);
    QCoro::Task<HomeRow> loadGenreRow(QString serverId, QString genreId, std::optional<QStringList> itemTypes,
                                      QString rowId, QString sortBy, QString sortOrder, QString title);
    QCoro::Task<HomeRow> loadPlaylistRow(QString serverId, QString playlistId, QString rowId, bool showEpisodes,
                                         QString sortBy, QString sortOrder, QString title, bool keepsListOrder);
    QCoro::Task<HomeRow> loadCollectionRow(QString serverId, QString collectionId, QString rowId, bool showEpisodes,
                                           QString sortBy, QString sortOrder, QString title, bool keepsListOrder);
    // A server plug-in's home section; never fails: a failure or an empty id gives the empty row
    // of the source's row type.
    QCoro::Task<HomeRow> loadDynamicSection(std::optional<QString> additionalData, bool forceRefresh,
                                            HomeSectionPluginSource source, QString stableId,
                                            std::optional<QString> pluginSection, QString serverId, QString title);
    static std::vector<AggregatedItem> collapseEpisodesToSeries(const std::vector<AggregatedItem>& items,
                                                                const QString& serverId);
    QCoro::Task<std::vector<AggregatedItem>> expandSeriesItems(std::vector<AggregatedItem> items, QString serverId);
    static std::vector<AggregatedItem> capItems(std::vector<AggregatedItem> items);

    // ---- paging ----
    struct Page {
        std::vector<AggregatedItem> items;
        std::int64_t totalCount = 0;
    };
    // The row's complete new item list and total after fetching the page at `startIndex`.
    QCoro::Task<Page> loadMore(int startIndex, HomeRow row, QString serverId);
    static std::optional<ParsedStableId> parseStableId(const QString& id);
    std::pair<QString, QString> resolveAudioSort(const QString& context) const;
    static std::pair<QString, QString> resolveAudioSort(const QString& option, const QString& context);

    // ---- the scored recommendations all data sources share ----
    static void setScoredRecommendations(const QString& rowId, std::vector<AggregatedItem> items);
    static void clearRecommendationCache();

    // ---- rewatch and since-you-watched rows ----
    QCoro::Task<HomeRow> loadRewatchRow(QString serverId);
    QCoro::Task<HomeRow> loadSinceYouWatchedRow(QString serverId, int rowNumber);
    std::vector<AggregatedItem> filterServerRecommendations(std::vector<AggregatedItem> items,
                                                            const AggregatedItem& seed) const;
    static QString lastPlayedOf(const AggregatedItem& item);
    static bool byLastPlayed(const AggregatedItem& a, const AggregatedItem& b);
    static std::optional<std::vector<AggregatedItem>> scoredRecommendations(const QString& rowId);

    // ---- recommendation engine ----
    struct SeedProfile {
        QString id;
        QStringList genres;
        QStringList tags;
        QSet<QString> actorNames, directorNames, writerNames;
        QStringList actorIds, directorIds, writerIds;
        QStringList studios;
        std::optional<std::int64_t> year;
        std::optional<double> rating;
        std::optional<QString> officialRating;
        QString name;
        // Directors, writers, then the first 10 actors.
        QStringList peopleIds() const;
    };
    static constexpr int kRecommendationCacheKeys = 64;
    static const QString kCandidateFields;
    static SeedProfile seedProfile(const Json& seed);
    static double scoreCandidate(const Json& candidate, const SeedProfile& seed);
    static bool isSequelOrSimilarTitle(const QString& seedName, const QString& candidateName);
    // Stores one search's raw items; the 65th distinct key evicts the oldest.
    static void cacheRecommendations(const QString& key, std::vector<Json> items);
    static std::optional<std::vector<Json>> cachedRecommendations(const QString& key);
    static QStringList recommendationCacheKeys();
    static std::optional<int> extractYear(const QString& date);
    static std::vector<Json> rawItems(const Json& response);
    // Online result items from TMDB's "results" (the seed's kind when "media_type" is absent).
    static std::vector<AggregatedItem> onlineItemsFromTmdb(const Json& results, bool seriesSeed, int limit);
    // Ranked titles like `seed`: from the user's libraries (local) or online. Never fails.
    QCoro::Task<std::vector<AggregatedItem>> getRecommendations(AggregatedItem seed, bool local, int limit,
                                                                QString serverId,
                                                                std::optional<QStringList> candidateItemTypes = {},
                                                                std::optional<bool> includeWatched = {});

private:
    QString title(const char* key, const char* english, const QString& argument = QString()) const;
    UserPreferences* preferences() const;
    QCoro::Task<HomeRow> loadSortedItemsRow(QString rowKey, std::optional<QStringList> itemTypes, HomeRowType type,
                                            QString serverId, QString sortBy, QString sortOrder, QString title,
                                            std::optional<bool> isFavorite);
    QCoro::Task<std::optional<Json>> enrichSingleGenreForBrowse(Json genre, QStringList itemTypes);
    QCoro::Task<Json> genresWithRetry(int startIndex, QString sortBy, QString sortOrder, QStringList itemTypes,
                                      std::optional<QString> fields);
    QCoro::Task<Json> bookFallback(RowItemsQuery query, Json first, QStringList itemTypes);
    // The query again without item types (folders left out), keeping the entries of `itemTypes`.
    QCoro::Task<Json> entriesOfTypesWithoutTypeFilter(RowItemsQuery query, QStringList itemTypes);
    // The album-artists (or artists) query of a library row: recursive, 15 at a time.
    ArtistsQuery artistRowQuery(const QString& libraryId, const QString& sortBy, const QString& sortOrder,
                                std::optional<int> startIndex = std::nullopt) const;
    QCoro::Task<std::vector<AggregatedItem>> episodesForSeries(AggregatedItem item, QString serverId);
    QCoro::Task<Json> fetchLatestPage(const HomeRow& row, int startIndex);
    QCoro::Task<std::vector<AggregatedItem>> localRecommendations(AggregatedItem seed, int limit, QString serverId,
                                                                  QStringList itemTypes, bool includeWatched);
    QCoro::Task<std::vector<AggregatedItem>> onlineRecommendations(AggregatedItem seed, int limit);
    QCoro::Task<std::vector<Json>> recommendationSearch(QString key, std::optional<QStringList> libraries,
                                                        QStringList itemTypes, ItemsQuery filter, int perLibrary);
    void devWarn(const QString& text) const;
    QCoro::Task<std::vector<AggregatedItem>> sinceYouWatchedSources(QString serverId);
    QCoro::Task<std::vector<AggregatedItem>> fetchByIds(QStringList ids, QString fields, QString serverId);

    std::shared_ptr<MediaServerClient> client_;
    RowDataSourceContext context_;
    QSet<QString> denied_;
};

} // namespace orvane
