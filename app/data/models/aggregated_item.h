#pragma once
// AggregatedItem: the item record every screen reads. It pairs the item's id and the key of the
// server it came from with the server's item map (Jellyfin item shape, key order kept), shared
// and never changed. Every property is a getter that reads the map when called.
//
// Strict getters fail with ResponseTypeError on a value of the wrong kind; lenient getters
// convert or fall back. A change (user data, a synthesised card) copies the map one level deep
// (and "UserData" when it changes) into a new record with the same id and server key.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

using TextPairs = std::vector<std::pair<QString, QString>>;

class AggregatedItem {
public:
    AggregatedItem(QString id, QString serverId, std::shared_ptr<const Json> rawData);
    // Takes ownership of the map (moved in).
    AggregatedItem(QString id, QString serverId, Json rawData);

    // From a server answer: id = "Id" in text form ("" when absent), serverId = the key given.
    static AggregatedItem fromServer(Json rawData, QString serverId);
    static AggregatedItem fromServer(std::shared_ptr<const Json> rawData, QString serverId);
    // From a downloaded-item row: the stored metadata must decode to a JSON object
    // (json parse_error otherwise, ResponseTypeError for another value).
    static AggregatedItem fromOffline(QString itemId, QString serverId, const QByteArray& metadataJson);

    const QString& id() const { return id_; }
    const QString& serverId() const { return serverId_; }
    const Json& rawData() const { return *raw_; }
    const std::shared_ptr<const Json>& sharedRawData() const { return raw_; }

    // {"id", "serverId", "rawData"} as the row cache stores it.
    Json toJson() const;

    // A new record over a one-level copy of the map with `change` applied to the copy.
    AggregatedItem withRawChange(const std::function<void(Json&)>& change) const;
    // A new record whose copied "UserData" (a new map when absent) has these entries set;
    // a null value is stored as null.
    AggregatedItem withUserData(const Json& changes) const;

    // ---- identity and texts ----
    QString name() const;                       // strict text, "" when absent
    std::optional<QString> type() const;        // strict text
    std::optional<QString> overview() const;
    std::optional<QString> officialRating() const;
    std::optional<QString> album() const;
    std::optional<QString> albumArtist() const;
    std::optional<QString> seriesName() const;
    std::optional<QString> albumId() const;     // id text
    std::optional<QString> seriesId() const;
    std::optional<QString> seasonId() const;
    std::optional<QString> parentId() const;
    QStringList artists() const;

    // ---- numbers and dates ----
    std::optional<std::int64_t> indexNumber() const;
    std::optional<std::int64_t> parentIndexNumber() const;
    std::optional<std::int64_t> productionYear() const;
    std::optional<std::int64_t> criticRating() const;
    std::optional<std::int64_t> childCount() const;
    std::optional<std::int64_t> recursiveItemCount() const;
    std::optional<std::int64_t> runTimeTicks() const;
    std::optional<std::chrono::microseconds> runtime() const;
    std::optional<double> communityRating() const;
    std::optional<QDateTime> premiereDate() const;
    std::optional<QDateTime> dateCreated() const;

    // ---- lists and maps ----
    std::vector<Json> mediaSources() const;
    std::vector<Json> mediaStreams() const;
    std::vector<Json> studios() const;
    std::vector<Json> people() const;
    TextPairs providerIds() const;
    std::optional<QString> tmdbId() const;

    // ---- images ----
    std::optional<QString> primaryImageTag() const;
    std::optional<QString> thumbImageTag() const;
    std::optional<QString> logoImageTag() const;
    QStringList backdropImageTags() const;
    QStringList parentBackdropImageTags() const;
    std::optional<QString> parentBackdropItemId() const;
    std::optional<QString> parentThumbImageTag() const;
    std::optional<QString> parentThumbItemId() const;
    std::optional<QString> parentPrimaryImageTag() const;
    std::optional<QString> parentPrimaryImageItemId() const;
    std::optional<QString> seriesPrimaryImageTag() const;
    std::optional<QString> seriesThumbImageTag() const;
    std::optional<QString> seriesLogoImageTag() const;
    std::optional<QString> albumPrimaryImageTag() const;

    // ---- user data ----
    const Json* userData() const; // null when absent; fails when not a map
    bool isPlayed() const;
    bool isFavorite() const;
    std::optional<std::int64_t> playbackPositionTicks() const;
    std::optional<std::chrono::microseconds> playbackPosition() const;
    std::optional<QDateTime> lastPlayedDate() const;

    // ---- classification ----
    bool isAudioLike() const;
    bool isAudiobook() const;
    bool isComic() const;

    // ---- derived reads for badges, subtitles and details (lenient: never fail) ----
    std::optional<double> playedPercentage() const;
    std::optional<QString> primaryImageTagField() const;
    std::optional<QString> primaryImageItemId() const;
    std::optional<std::int64_t> unplayedItemCount() const;
    std::optional<QString> channelId() const;
    std::optional<double> personalRating() const;
    std::optional<bool> personalRatingLikes() const;
    std::vector<Json> albumArtists() const;
    std::optional<QString> tagline() const;
    std::vector<Json> chapters() const;
    QStringList productionLocations() const;
    std::vector<Json> remoteTrailers() const;
    std::int64_t localTrailerCount() const;
    std::int64_t partCount() const;
    std::optional<QDateTime> endDate() const;
    bool canDelete() const;
    bool isFolder() const;
    std::optional<double> primaryImageAspectRatio() const;
    std::optional<QString> bannerImageTag() const;
    std::optional<QString> seerrMediaType() const;
    std::optional<std::int64_t> seerrStatus() const;
    std::optional<QString> personRole() const;
    std::optional<QString> imdbId() const;
    QStringList genres() const;
    std::optional<QString> videoCodec() const;
    std::optional<QString> videoResolution() const;
    std::optional<QString> hdrType() const;
    std::optional<std::int64_t> audioChannels() const;
    std::optional<QString> channelLayout() const;
    std::optional<QString> audioCodec() const;
    std::optional<QString> audioProfile() const;
    std::optional<std::int64_t> audioSampleRateHz() const;
    std::optional<std::int64_t> audioBitDepth() const;
    std::optional<std::int64_t> audioBitRate() const;
    std::optional<QString> audioContainer() const;
    bool isLosslessAudio() const;
    std::optional<QString> roleOf(const QString& personId) const;
    QString displayTitle() const;
    std::optional<QString> subtitle() const;

    // The genre-name merge applied by genres(); identity until the tenant feature installs its own.
    static void setGenreNameMapper(std::function<QString(const QString&)> mapper);

    // ---- lenient readers shared with the row code ----
    static std::optional<std::int64_t> toInt(const Json& value);
    static std::vector<Json> toListOfMaps(const Json* value);
    static QStringList toListOfStrings(const Json* value);
    // "Id" (or any value) in text form: a number gives its decimal text.
    static QString idText(const Json& value);

private:
    QString id_;
    QString serverId_;
    std::shared_ptr<const Json> raw_;
};

// A live TV guide channel built from a raw channel item.
struct GuideChannel {
    QString id;
    QString name;
    std::optional<QString> channelNumber;
    std::optional<QString> primaryImageTag;
    bool isFavorite = false;
    std::shared_ptr<const Json> rawData;

    static GuideChannel fromRawItem(std::shared_ptr<const Json> raw);
};

} // namespace orvane
