#pragma once
// The items area over the Jellyfin and Emby HTTP API. The two servers share almost every
// request; where they differ the flavour decides.
#include <functional>

#include "server_core/api/items_api.h"
#include "server_core/network/http_client.h"
#include "server_core/client/media_browser_flavour.h"

namespace orvane {

class MediaBrowserItemsApi : public ItemsApi {
public:
    MediaBrowserItemsApi(MediaBrowserFlavour flavour, HttpClient& http, std::function<QString()> requireUserId);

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
    QCoro::Task<std::vector<Json>> getSpecialFeatures(QString itemId) override;
    QCoro::Task<std::vector<Json>> getIntros(QString itemId) override;
    QCoro::Task<std::vector<Json>> getLocalTrailers(QString itemId) override;
    QCoro::Task<Json> getThemeMedia(QString itemId) override;
    QCoro::Task<std::vector<Json>> getAdditionalParts(QString itemId) override;
    QCoro::Task<std::vector<Json>> getAncestors(QString itemId) override;
    QCoro::Task<Json> getGenres(GenresQuery query = {}) override;
    QCoro::Task<Json> getStudios(OptText userId, StudiosQuery query = {}) override;
    QCoro::Task<Json> getPersons(QString fields, int limit, QString searchTerm, OptText enableImageTypes = {}) override;
    QCoro::Task<Json> getArtists(ArtistsQuery query = {}) override;
    QCoro::Task<Json> getAlbumArtists(ArtistsQuery query = {}) override;
    QCoro::Task<QueryFilterValues> getQueryFilters(OptList itemTypes, OptText parentId) override;
    QCoro::Task<Json> getPlaylists() override;
    QCoro::Task<Json> createPlaylist(QStringList itemIds, QString name) override;
    QCoro::Task<void> renamePlaylist(QString playlistId, QString newName) override;
    QCoro::Task<Json> getPlaylistItems(QString playlistId, OptInt startIndex = {}, OptInt limit = {}) override;
    QCoro::Task<void> addToPlaylist(QString playlistId, QStringList itemIds) override;
    QCoro::Task<void> removeFromPlaylist(QString playlistId, QStringList entryIds) override;
    QCoro::Task<void> movePlaylistItem(QString playlistId, QString entryId, int newIndex) override;
    QCoro::Task<Json> createCollection(QString name) override;
    QCoro::Task<void> addToCollection(QString collectionId, QStringList itemIds) override;
    QCoro::Task<void> removeFromCollection(QString collectionId, QStringList itemIds) override;
    QCoro::Task<std::vector<Json>> getMediaSegments(QString itemId) override;
    QCoro::Task<Json> getLyrics(QString itemId) override;
    QCoro::Task<std::vector<Json>> searchRemoteSubtitles(QString itemId, QString language) override;
    QCoro::Task<void> downloadRemoteSubtitle(QString itemId, QString subtitleId) override;
    QCoro::Task<void> deleteItem(QString itemId) override;

    // Emby drops "ItemCounts" from field lists; none when nothing is left.
    static OptText embyKnownFields(const OptText& fields);
    // The item list reader: a bare array, or an object's "Items".
    static std::vector<Json> parseItemListResponse(const Json& body);
    // UTC ISO 8601 with milliseconds and "Z".
    static QString utcDateText(const QDateTime& time);

private:
    OptText fieldsValue(const OptText& fields) const;
    QCoro::Task<Json> getObject(QString path, QueryPairs query);

    static void sortStudioPage(Json& answer, const QString& sortBy, const QString& sortOrder, OptInt startIndex,
                               OptInt limit);
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
    std::function<QString()> requireUserId_;
};

// Reads /Items/Filters and /Items/Filters2 at once and merges them; never fails.
QCoro::Task<QueryFilterValues> readQueryFilters(HttpClient& http, OptList itemTypes, OptText parentId, QString userId);

// The body as an object; ResponseTypeError otherwise.
Json requireJsonObject(const Json& body, const char* what);

} // namespace orvane
