#pragma once
// PlexItemsApi: the items area over a Plex Media Server's library endpoints. Results are in the
// common item shape; a query with a filter Plex cannot express answers an empty result without
// a request.
#include <functional>

#include "server_core/api/items_api.h"
#include "server_core/network/http_client.h"

namespace orvane {

class PlexItemsApi : public ItemsApi {
public:
    PlexItemsApi(HttpClient& http, std::function<bool()> canDelete);

    // Queries (item queries).
    QCoro::Task<Json> getItems(ItemsQuery query = {}) override;
    QCoro::Task<Json> getItem(QString itemId, OptText fields = {}, OptText mediaSourceId = {}) override;
    QCoro::Task<Json> getNextUp(int limit, NextUpQuery query = {}) override;
    QCoro::Task<Json> getResumeItems(int limit, ResumeQuery query = {}) override;
    QCoro::Task<Json> getLatestItems(int limit, LatestQuery query = {}) override;
    QCoro::Task<Json> getRecentlyReleasedItems(QString imageTypes, QString fields, OptList itemTypes, int limit,
                                               bool recursive, OptText parentId = {}, OptInt imageTypeLimit = {}) override;
    QCoro::Task<Json> getSeasons(QString seriesId, OptText fields = {}) override;
    QCoro::Task<Json> getEpisodes(QString seriesId, OptText seasonId = {}, OptText fields = {}) override;
    QCoro::Task<Json> getSimilarItems(QString itemId, int limit, OptText bypass = {}) override;
    QCoro::Task<std::vector<Json>> getAncestors(QString itemId) override;

    // Facets, filters and extras.
    QCoro::Task<std::vector<Json>> getSpecialFeatures(QString itemId) override;
    QCoro::Task<std::vector<Json>> getIntros(QString itemId) override;
    QCoro::Task<std::vector<Json>> getLocalTrailers(QString itemId) override;
    QCoro::Task<Json> getThemeMedia(QString itemId) override;
    QCoro::Task<std::vector<Json>> getAdditionalParts(QString itemId) override;
    QCoro::Task<Json> getGenres(GenresQuery query = {}) override;
    QCoro::Task<Json> getStudios(OptText userId, StudiosQuery query = {}) override;
    QCoro::Task<Json> getPersons(QString fields, int limit, QString searchTerm, OptText enableImageTypes = {}) override;
    QCoro::Task<Json> getArtists(ArtistsQuery query = {}) override;
    QCoro::Task<Json> getAlbumArtists(ArtistsQuery query = {}) override;
    QCoro::Task<QueryFilterValues> getQueryFilters(OptList itemTypes, OptText parentId) override;

    // Playlists, collections, segments, lyrics and subtitles.
    QCoro::Task<Json> getPlaylists() override;
    QCoro::Task<Json> createPlaylist(QStringList itemIds, QString name) override;
    QCoro::Task<void> renamePlaylist(QString playlistId, QString newName) override;
    QCoro::Task<Json> getPlaylistItems(QString playlistId, OptInt startIndex = {}, OptInt limit = {}) override;
    QCoro::Task<void> addToPlaylist(QString playlistId, QStringList itemIds) override;
    QCoro::Task<void> removeFromPlaylist(QString playlistId, QStringList entryIds) override;
    QCoro::Task<void> movePlaylistItem(QString playlistId, QString entryId, int newIndex) override;
    QCoro::Task<void> deletePlaylist(QString playlistId);
    QCoro::Task<Json> createCollection(QString name) override;
    QCoro::Task<void> addToCollection(QString collectionId, QStringList itemIds) override;
    QCoro::Task<void> removeFromCollection(QString collectionId, QStringList itemIds) override;
    QCoro::Task<std::vector<Json>> getMediaSegments(QString itemId) override;
    QCoro::Task<Json> getLyrics(QString itemId) override;
    QCoro::Task<std::vector<Json>> searchRemoteSubtitles(QString itemId, QString language) override;
    QCoro::Task<void> downloadRemoteSubtitle(QString itemId, QString subtitleId) override;
    QCoro::Task<void> deleteItem(QString itemId) override;

    // Shared routines.
    static std::vector<Json> items(const Json& list);
    static std::vector<Json> ofTypes(std::vector<Json> items, const OptList& types);
    static std::optional<QString> anyOf(const QStringList& values);
    static QueryPairs paging(OptInt startIndex, OptInt limit);
    static std::optional<QString> keyOf(const OptText& id, const QString& prefix);
    static std::optional<int> typeNumber(const QString& itemType);
    static Json page(const std::vector<Json>& list, OptInt startIndex, int limit);
    static Json emptyResult();
    // The raw first "Metadata" entry of an item; throws StateError when there is none.
    QCoro::Task<Json> plexItem(QString ratingKey);
    // "server://<machine>/com.plexapp.plugins.library/library/metadata/<keys>".
    QCoro::Task<QString> itemsUri(QStringList ratingKeys);

private:
    QCoro::Task<std::vector<Json>> continueWatching(OptText libraryId, bool resumable);
    QCoro::Task<std::vector<Json>> extras(QString itemId);
    QCoro::Task<Json> libraryTags(QString tagPath, QString prefix, QString entryType, OptList includeItemTypes,
                                  OptInt limit, OptText parentId, OptText sortBy, OptText sortOrder, OptInt startIndex);
    QCoro::Task<void> send(QByteArray method, QString path, QueryPairs query = {});
    QCoro::Task<Json> create(QString path, QueryPairs query);

    HttpClient& http_;
    std::function<bool()> canDelete_;
    std::optional<QString> machineId_;
};

} // namespace orvane
