#pragma once
// The items area of a server client: library queries, facets, playlists, collections,
// segments, lyrics and remote subtitles. Results are the servers' JSON as it came.
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include "server_core/models/query_filter_values.h"

namespace orvane {

using OptText = std::optional<QString>;
using OptInt = std::optional<int>;
using OptBool = std::optional<bool>;
using OptList = std::optional<QStringList>;

struct ItemsQuery {
    OptText parentId{};
    OptList ids{};
    OptList includeItemTypes{};
    OptList excludeItemTypes{};
    OptText sortBy{};
    OptText sortOrder{};
    OptInt startIndex{};
    OptInt limit{};
    OptBool recursive{};
    OptText searchTerm{};
    OptText fields{};
    OptList personIds{};
    OptList artistIds{};
    OptList filters{};
    OptList seriesStatus{};
    OptText nameStartsWith{};
    OptText nameLessThan{};
    OptList genreIds{};
    OptList genres{};
    OptList officialRatings{};
    std::optional<std::vector<int>> years{};
    OptList videoTypes{};
    OptList audioLanguages{};
    OptList subtitleLanguages{};
    OptBool hasSubtitles{};
    OptBool hasTrailer{};
    OptBool hasSpecialFeature{};
    OptBool hasThemeSong{};
    OptBool hasThemeVideo{};
    OptBool isHd{};
    OptBool is4K{};
    OptBool is3D{};
    OptBool enableUserData{};
    OptBool isFavorite{};
    OptBool collapseBoxSetItems{};
    OptBool enableTotalRecordCount{};
    OptText enableImageTypes{};
    OptInt imageTypeLimit{};
    OptList tags{};
    OptList studios{};
    OptText maxOfficialRating{};
    OptBool hasParentalRating{};
    OptBool serverWide{};
};

struct NextUpQuery {
    OptText seriesId{};
    OptInt startIndex{};
    OptText fields{};
    OptBool enableResumable{};
    std::optional<QDateTime> nextUpDateCutoff{};
    OptText enableImageTypes{};
    OptInt imageTypeLimit{};
};

struct ResumeQuery {
    OptText parentId{};
    OptList includeItemTypes{};
    OptText mediaTypes{};
    OptInt startIndex{};
    OptText fields{};
    OptText enableImageTypes{};
    OptInt imageTypeLimit{};
};

struct LatestQuery {
    OptText parentId{};
    OptList includeItemTypes{};
    OptText fields{};
    OptText enableImageTypes{};
    OptInt imageTypeLimit{};
};

struct GenresQuery {
    OptText parentId{};
    OptText userId{};
    OptText sortBy{};
    OptText sortOrder{};
    OptInt startIndex{};
    OptInt limit{};
    OptBool recursive{};
    OptText fields{};
    OptList includeItemTypes{};
};

struct StudiosQuery {
    OptText sortBy{};
    OptText sortOrder{};
    OptInt startIndex{};
    OptInt limit{};
    OptText fields{};
    OptList includeItemTypes{};
};

struct ArtistsQuery {
    OptText parentId{};
    OptText userId{};
    OptText sortBy{};
    OptText sortOrder{};
    OptInt startIndex{};
    OptInt limit{};
    OptBool recursive{};
    OptText fields{};
    OptText nameStartsWith{};
    OptText nameLessThan{};
    OptBool isFavorite{};
};

class ItemsApi {
public:
    virtual ~ItemsApi() = default;

    virtual QCoro::Task<Json> getItems(ItemsQuery query = {}) = 0;
    virtual QCoro::Task<Json> getItem(QString itemId, OptText fields = {}, OptText mediaSourceId = {}) = 0;

    virtual QCoro::Task<Json> getNextUp(int limit, NextUpQuery query = {}) = 0;
    virtual QCoro::Task<Json> getResumeItems(int limit, ResumeQuery query = {}) = 0;
    virtual QCoro::Task<Json> getLatestItems(int limit, LatestQuery query = {}) = 0;
    virtual QCoro::Task<Json> getRecentlyReleasedItems(QString imageTypes, QString fields, OptList itemTypes,
                                                       int limit, bool recursive, OptText parentId = {},
                                                       OptInt imageTypeLimit = {}) = 0;
    virtual QCoro::Task<Json> getSeasons(QString seriesId, OptText fields = {}) = 0;
    virtual QCoro::Task<Json> getEpisodes(QString seriesId, OptText seasonId = {}, OptText fields = {}) = 0;
    virtual QCoro::Task<Json> getSimilarItems(QString itemId, int limit, OptText bypass = {}) = 0;
    virtual QCoro::Task<std::vector<Json>> getSpecialFeatures(QString itemId) = 0;
    virtual QCoro::Task<std::vector<Json>> getIntros(QString itemId) = 0;
    virtual QCoro::Task<std::vector<Json>> getLocalTrailers(QString itemId) = 0;
    virtual QCoro::Task<Json> getThemeMedia(QString itemId) = 0;
    virtual QCoro::Task<std::vector<Json>> getAdditionalParts(QString itemId) = 0;
    virtual QCoro::Task<std::vector<Json>> getAncestors(QString itemId) = 0;

    virtual QCoro::Task<Json> getGenres(GenresQuery query = {}) = 0;
    virtual QCoro::Task<Json> getStudios(OptText userId, StudiosQuery query = {}) = 0;
    virtual QCoro::Task<Json> getPersons(QString fields, int limit, QString searchTerm, OptText enableImageTypes = {}) = 0;
    virtual QCoro::Task<Json> getArtists(ArtistsQuery query = {}) = 0;
    virtual QCoro::Task<Json> getAlbumArtists(ArtistsQuery query = {}) = 0;
    virtual QCoro::Task<QueryFilterValues> getQueryFilters(OptList itemTypes, OptText parentId) = 0;

    virtual QCoro::Task<Json> getPlaylists() = 0;
    virtual QCoro::Task<Json> createPlaylist(QStringList itemIds, QString name) = 0;
    virtual QCoro::Task<void> renamePlaylist(QString playlistId, QString newName) = 0;
    virtual QCoro::Task<Json> getPlaylistItems(QString playlistId, OptInt startIndex = {}, OptInt limit = {}) = 0;
    virtual QCoro::Task<void> addToPlaylist(QString playlistId, QStringList itemIds) = 0;
    virtual QCoro::Task<void> removeFromPlaylist(QString playlistId, QStringList entryIds) = 0;
    virtual QCoro::Task<void> movePlaylistItem(QString playlistId, QString entryId, int newIndex) = 0;
    virtual QCoro::Task<Json> createCollection(QString name) = 0;
    virtual QCoro::Task<void> addToCollection(QString collectionId, QStringList itemIds) = 0;
    virtual QCoro::Task<void> removeFromCollection(QString collectionId, QStringList itemIds) = 0;
    virtual QCoro::Task<std::vector<Json>> getMediaSegments(QString itemId) = 0;
    virtual QCoro::Task<Json> getLyrics(QString itemId) = 0;
    virtual QCoro::Task<std::vector<Json>> searchRemoteSubtitles(QString itemId, QString language) = 0;
    virtual QCoro::Task<void> downloadRemoteSubtitle(QString itemId, QString subtitleId) = 0;
    virtual QCoro::Task<void> deleteItem(QString itemId) = 0;
};

} // namespace orvane
