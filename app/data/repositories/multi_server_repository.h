#pragma once
// MultiServerRepository: asks every signed-in stored server the same question at once and
// merges the answers into one row or one list. Each server's work runs under an 8 s limit on
// the injected clock; continue watching and next up drop the servers that fail, every other
// merged row fails as a whole when one server fails.
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <orvane_core/clock.h>

#include "app/auth/models/server.h"
#include "app/auth/models/user.h"
#include "app/data/models/aggregated_item.h"
#include "app/data/models/home_row.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/row_data_source.h"

namespace orvane {

class MediaServerClient;
class UserPreferences;
class ImageApi;
class SearchRepository;
template <typename T>
class SharedRequest;

// One signed-in server and its client, carrying the chosen user's id and token.
struct ServerUserSession {
    Server server;
    std::shared_ptr<MediaServerClient> client;
};

// Where the repository reads the stored servers, users, tokens and the active session.
struct MultiServerSources {
    std::function<std::vector<Server>()> servers;
    std::function<std::vector<PrivateUser>(const QString& serverId)> users;
    std::function<QCoro::Task<std::optional<QString>>(QString serverId)> credentialToken;
    std::function<std::optional<QString>()> currentServerId;
    std::function<std::optional<QString>()> currentUserId;
    // The shared client of a stored server (made and kept by the client factory).
    std::function<std::shared_ptr<MediaServerClient>(const Server&)> clientFor;
    std::function<UserPreferences*()> preferences;
    // The client that already exists for a server id, else the active client.
    std::function<std::shared_ptr<MediaServerClient>(const QString& serverId)> clientForServerOrActive;
};

// The catalogue text of a library kind ("movies" -> "Movies", "tvshows" -> "TV Shows", ...).
QString genericDescriptorForCollectionType(const RowTitles& titles, const QString& collectionType);

class MultiServerRepository {
public:
    static constexpr int kPerServerLimit = 45;
    static constexpr int kPlaylistPerServerLimit = 15;
    static constexpr int kRowLimit = 15;
    static constexpr std::chrono::milliseconds kServerTimeLimit{8000};
    static constexpr std::chrono::milliseconds kSessionCacheTime{5000};

    using Logger = std::function<void(const QString&)>;
    using Counts = QHash<QString, std::int64_t>;

    MultiServerRepository(MultiServerSources sources, Clock& clock, RowTitles titles = {}, Logger devLog = {});
    ~MultiServerRepository();

    QCoro::Task<std::vector<ServerUserSession>> getLoggedInServers();

    QCoro::Task<HomeRow> getAggregatedResume();
    QCoro::Task<HomeRow> getAggregatedNextUp();
    QCoro::Task<HomeRow> getAggregatedResumeAudio();
    QCoro::Task<HomeRow> getAggregatedCollections(QString sortBy, QString sortOrder);
    QCoro::Task<HomeRow> getAggregatedFavorites(std::optional<QStringList> itemTypes, QString rowKey, QString sortBy,
                                                QString sortOrder, QString title);
    QCoro::Task<HomeRow> getAggregatedAudioAlbums(QString sortBy, QString sortOrder);
    QCoro::Task<HomeRow> getAggregatedAudioArtists(QString sortBy, QString sortOrder);
    // "playlists", or "audioPlaylists" for media type "Audio"; only playlists with browsable
    // content.
    QCoro::Task<HomeRow> getAggregatedPlaylists(QString sortBy, QString sortOrder,
                                                std::optional<QString> mediaType = std::nullopt);
    QCoro::Task<HomeRow> getAggregatedAudioPlaylists(QString sortBy, QString sortOrder);
    // Browsable genres of every server, each with a picture from its own items.
    QCoro::Task<HomeRow> getAggregatedGenres(std::optional<QStringList> itemTypes, QString sortBy, QString sortOrder);
    // The studios picked (ids separated by ","), or the first ones of every server.
    QCoro::Task<HomeRow> getAggregatedStudios(QString selectedIds, QString sortBy, QString sortOrder, QString title);
    QCoro::Task<std::vector<AggregatedLibrary>> getAggregatedLibraries();
    QCoro::Task<HomeRow> getAggregatedLibraryTiles(HomeRowType rowType);
    // One list per signed-in server, in session order; fails only when every server failed.
    QCoro::Task<std::vector<std::vector<AggregatedItem>>> searchEachServer(
        std::function<QCoro::Task<std::vector<AggregatedItem>>(SearchRepository&)> query, QString label);

    // One latest row per library of every server, or one per library kind when merging.
    QCoro::Task<std::vector<HomeRow>> getAggregatedLatestMediaRows();
    struct Page {
        std::vector<AggregatedItem> items;
        std::int64_t totalCount = 0;
    };
    // The row's items with every server's next page added; fails when any server fails.
    QCoro::Task<Page> loadMore(HomeRow row);
    ImageApi* getImageApiForServer(const QString& serverId) const;

    void clearOffsets();
    const Counts& rowTotals() const { return *totals_; }
    const Counts& rowOffsets() const { return *offsets_; }

    // The merge order of merged rows: "Random" shuffles; dates and numbers with missing values
    // last (first when descending); every other field by lower-cased name.
    std::vector<AggregatedItem> sortAggregatedItems(std::vector<AggregatedItem> items, const QString& sortBy,
                                                    const QString& sortOrder);

    using PerServerFetch = std::function<QCoro::Task<std::vector<AggregatedItem>>(const ServerUserSession&)>;

    // One server's browsable genres with a picture each (at most 6 asked at a time); its total
    // stored under `totalKey`. Uses only its own copies, so a late answer lands safely.
    static QCoro::Task<std::vector<AggregatedItem>> browsableGenresForSession(
        std::shared_ptr<MediaServerClient> client, QString serverId, QStringList itemTypes, QString sortBy,
        QString sortOrder, int startIndex, int limit, QString fields, QString totalKey, std::shared_ptr<Counts> totals);

private:
    std::vector<std::unique_ptr<SharedRequest<std::vector<AggregatedItem>>>> startPerServer(
        const std::vector<ServerUserSession>& sessions, const PerServerFetch& fetch, const QString& label);
    static PerServerFetch resumeFetch(QString mediaType);
    HomeRow lastPlayedRow(std::vector<std::vector<AggregatedItem>> lists, const QString& id, const QString& title,
                          HomeRowType type) const;
    QCoro::Task<std::vector<AggregatedItem>> withTimeout(QCoro::Task<std::vector<AggregatedItem>> fetch, QString label);
    QCoro::Task<std::vector<std::vector<AggregatedItem>>> gatherPerServer(std::vector<ServerUserSession> sessions,
                                                                          PerServerFetch fetch, QString label);
    QCoro::Task<std::vector<std::vector<AggregatedItem>>> gatherStrict(std::vector<ServerUserSession> sessions,
                                                                       PerServerFetch fetch, QString label);
    QCoro::Task<HomeRow> sortedItemsRow(QString rowKey, std::optional<QStringList> itemTypes, QString label,
                                        HomeRowType type, QString sortBy, QString sortOrder, QString title,
                                        std::optional<bool> isFavorite, bool isAudio);
    QCoro::Task<std::vector<AggregatedLibrary>> loadLibraries();
    QCoro::Task<std::vector<AggregatedItem>> nextPage(ServerUserSession session, HomeRow row);
    QCoro::Task<std::optional<ServerUserSession>> sessionFor(Server server);
    void warn(const QString& text) const;
    std::int64_t totalFor(const QString& rowKey, const std::vector<ServerUserSession>& sessions) const;

    MultiServerSources sources_;
    Clock& clock_;
    RowTitles titles_;
    Logger devLog_;
    std::optional<std::vector<ServerUserSession>> cached_;
    Clock::TimePoint cacheExpiry_{};
    // Shared with the per-server work, which may answer after a time-out or a session reset.
    std::shared_ptr<Counts> offsets_ = std::make_shared<Counts>();
    std::shared_ptr<Counts> totals_ = std::make_shared<Counts>();
    std::shared_ptr<SharedRequest<std::vector<AggregatedLibrary>>> librariesInFlight_;
    std::mt19937 random_{std::random_device{}()};
};

} // namespace orvane
