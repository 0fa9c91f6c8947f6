#include "app/data/models/aggregated_item.h"

#include "app/data/models/item_fields.h"

#include "orvane_net/server_date.h"
#include "server_core/network/http_types.h"

#include <nlohmann/json.hpp>

namespace orvane {

using namespace itemfields;

AggregatedItem::AggregatedItem(QString id, QString serverId, std::shared_ptr<const Json> rawData)
    : id_(std::move(id)), serverId_(std::move(serverId)), raw_(std::move(rawData))
{
    if (!raw_)
        raw_ = std::make_shared<const Json>(Json::object());
}

AggregatedItem::AggregatedItem(QString id, QString serverId, Json rawData)
    : AggregatedItem(std::move(id), std::move(serverId), std::make_shared<const Json>(std::move(rawData)))
{
}

AggregatedItem AggregatedItem::fromServer(Json rawData, QString serverId)
{
    return fromServer(std::make_shared<const Json>(std::move(rawData)), std::move(serverId));
}

AggregatedItem AggregatedItem::fromServer(std::shared_ptr<const Json> rawData, QString serverId)
{
    const Json* idValue = rawData ? jsonField(*rawData, "Id") : nullptr;
    QString id = idValue ? idText(*idValue) : QString();
    return AggregatedItem(std::move(id), std::move(serverId), std::move(rawData));
}

AggregatedItem AggregatedItem::fromOffline(QString itemId, QString serverId, const QByteArray& metadataJson)
{
    Json decoded = Json::parse(metadataJson.constData(), metadataJson.constData() + metadataJson.size());
    if (!decoded.is_object())
        throw ResponseTypeError("stored item metadata is not a JSON object");
    return AggregatedItem(std::move(itemId), std::move(serverId), std::move(decoded));
}

Json AggregatedItem::toJson() const
{
    Json out = Json::object();
    out["id"] = id_.toStdString();
    out["serverId"] = serverId_.toStdString();
    out["rawData"] = *raw_;
    return out;
}

AggregatedItem AggregatedItem::withRawChange(const std::function<void(Json&)>& change) const
{
    Json copy = *raw_;
    change(copy);
    return AggregatedItem(id_, serverId_, std::move(copy));
}

AggregatedItem AggregatedItem::withUserData(const Json& changes) const
{
    return withRawChange([&](Json& copy) {
        Json userData = Json::object();
        if (const Json* current = jsonField(copy, "UserData"); current && current->is_object())
            userData = *current;
        for (const auto& [key, value] : changes.items())
            userData[key] = value;
        copy["UserData"] = std::move(userData);
    });
}

QString AggregatedItem::idText(const Json& value)
{
    return jsonValueText(value);
}

std::optional<std::int64_t> AggregatedItem::toInt(const Json& value)
{
    return readIntRule(value);
}

std::vector<Json> AggregatedItem::toListOfMaps(const Json* value)
{
    std::vector<Json> out;
    if (!value || !value->is_array())
        return out;
    for (const auto& entry : *value)
        if (entry.is_object())
            out.push_back(entry);
    return out;
}

QStringList AggregatedItem::toListOfStrings(const Json* value)
{
    QStringList out;
    if (!value || !value->is_array())
        return out;
    for (const auto& entry : *value)
        if (!entry.is_null())
            out.push_back(idText(entry));
    return out;
}

// ---- identity and texts ----

QString AggregatedItem::name() const { return strictText(*raw_, "Name").value_or(QString()); }
std::optional<QString> AggregatedItem::type() const { return strictText(*raw_, "Type"); }
std::optional<QString> AggregatedItem::overview() const { return strictText(*raw_, "Overview"); }
std::optional<QString> AggregatedItem::officialRating() const { return strictText(*raw_, "OfficialRating"); }
std::optional<QString> AggregatedItem::album() const { return strictText(*raw_, "Album"); }
std::optional<QString> AggregatedItem::albumArtist() const { return strictText(*raw_, "AlbumArtist"); }
std::optional<QString> AggregatedItem::seriesName() const { return strictText(*raw_, "SeriesName"); }
std::optional<QString> AggregatedItem::albumId() const { return jsonTextForm(*raw_, "AlbumId"); }
std::optional<QString> AggregatedItem::seriesId() const { return jsonTextForm(*raw_, "SeriesId"); }
std::optional<QString> AggregatedItem::seasonId() const { return jsonTextForm(*raw_, "SeasonId"); }
std::optional<QString> AggregatedItem::parentId() const { return jsonTextForm(*raw_, "ParentId"); }
QStringList AggregatedItem::artists() const { return toListOfStrings(jsonField(*raw_, "Artists")); }

// ---- numbers and dates ----

std::optional<std::int64_t> AggregatedItem::indexNumber() const { return jsonIntRule(*raw_, "IndexNumber"); }
std::optional<std::int64_t> AggregatedItem::parentIndexNumber() const { return jsonIntRule(*raw_, "ParentIndexNumber"); }
std::optional<std::int64_t> AggregatedItem::productionYear() const { return jsonIntRule(*raw_, "ProductionYear"); }
std::optional<std::int64_t> AggregatedItem::criticRating() const { return jsonIntRule(*raw_, "CriticRating"); }
std::optional<std::int64_t> AggregatedItem::childCount() const { return jsonIntRule(*raw_, "ChildCount"); }
std::optional<std::int64_t> AggregatedItem::recursiveItemCount() const { return jsonIntRule(*raw_, "RecursiveItemCount"); }
std::optional<std::int64_t> AggregatedItem::runTimeTicks() const { return jsonIntRule(*raw_, "RunTimeTicks"); }

std::optional<std::chrono::microseconds> AggregatedItem::runtime() const
{
    return ticksToDuration(runTimeTicks());
}

std::optional<double> AggregatedItem::communityRating() const { return strictReal(*raw_, "CommunityRating"); }
std::optional<QDateTime> AggregatedItem::premiereDate() const { return dateField(*raw_, "PremiereDate"); }
std::optional<QDateTime> AggregatedItem::dateCreated() const { return dateField(*raw_, "DateCreated"); }

// ---- lists and maps ----

std::vector<Json> AggregatedItem::mediaSources() const { return toListOfMaps(jsonField(*raw_, "MediaSources")); }
std::vector<Json> AggregatedItem::mediaStreams() const { return toListOfMaps(jsonField(*raw_, "MediaStreams")); }
std::vector<Json> AggregatedItem::studios() const { return toListOfMaps(jsonField(*raw_, "Studios")); }
std::vector<Json> AggregatedItem::people() const { return toListOfMaps(jsonField(*raw_, "People")); }

TextPairs AggregatedItem::providerIds() const
{
    TextPairs out;
    const Json* ids = strictMap(*raw_, "ProviderIds");
    if (!ids)
        return out;
    for (const auto& [key, value] : ids->items()) {
        if (value.is_null())
            continue;
        out.emplace_back(QString::fromStdString(key), idText(value));
    }
    return out;
}

std::optional<QString> AggregatedItem::tmdbId() const
{
    return providerIdOf(providerIds(), {"Tmdb", "tmdb", "TMDB"});
}

// ---- images ----

std::optional<QString> AggregatedItem::primaryImageTag() const { return nestedText(*raw_, "ImageTags", "Primary"); }
std::optional<QString> AggregatedItem::thumbImageTag() const { return nestedText(*raw_, "ImageTags", "Thumb"); }
std::optional<QString> AggregatedItem::logoImageTag() const { return nestedText(*raw_, "ImageTags", "Logo"); }
QStringList AggregatedItem::backdropImageTags() const { return toListOfStrings(jsonField(*raw_, "BackdropImageTags")); }
QStringList AggregatedItem::parentBackdropImageTags() const
{
    return toListOfStrings(jsonField(*raw_, "ParentBackdropImageTags"));
}
std::optional<QString> AggregatedItem::parentBackdropItemId() const { return jsonTextForm(*raw_, "ParentBackdropItemId"); }
std::optional<QString> AggregatedItem::parentThumbImageTag() const { return strictText(*raw_, "ParentThumbImageTag"); }
std::optional<QString> AggregatedItem::parentThumbItemId() const { return jsonTextForm(*raw_, "ParentThumbItemId"); }
std::optional<QString> AggregatedItem::parentPrimaryImageTag() const { return strictText(*raw_, "ParentPrimaryImageTag"); }
std::optional<QString> AggregatedItem::parentPrimaryImageItemId() const
{
    return jsonTextForm(*raw_, "ParentPrimaryImageItemId");
}
std::optional<QString> AggregatedItem::seriesPrimaryImageTag() const { return strictText(*raw_, "SeriesPrimaryImageTag"); }
std::optional<QString> AggregatedItem::seriesThumbImageTag() const { return strictText(*raw_, "SeriesThumbImageTag"); }
std::optional<QString> AggregatedItem::seriesLogoImageTag() const { return strictText(*raw_, "ParentLogoImageTag"); }
std::optional<QString> AggregatedItem::albumPrimaryImageTag() const { return strictText(*raw_, "AlbumPrimaryImageTag"); }

// ---- user data ----

const Json* AggregatedItem::userData() const { return strictMap(*raw_, "UserData"); }

bool AggregatedItem::isPlayed() const
{
    const Json* data = userData();
    return data ? strictFlag(*data, "Played") : false;
}

bool AggregatedItem::isFavorite() const
{
    const Json* data = userData();
    return data ? strictFlag(*data, "IsFavorite") : false;
}

std::optional<std::int64_t> AggregatedItem::playbackPositionTicks() const
{
    const Json* data = userData();
    return data ? jsonIntRule(*data, "PlaybackPositionTicks") : std::nullopt;
}

std::optional<std::chrono::microseconds> AggregatedItem::playbackPosition() const
{
    return ticksToDuration(playbackPositionTicks());
}

std::optional<QDateTime> AggregatedItem::lastPlayedDate() const
{
    const Json* data = userData();
    return data ? dateField(*data, "LastPlayedDate") : std::nullopt;
}

// ---- classification ----

bool AggregatedItem::isAudioLike() const
{
    const auto t = type();
    if (t == QLatin1String("Audio") || t == QLatin1String("AudioBook"))
        return true;
    return strictText(*raw_, "MediaType") == QLatin1String("Audio");
}

bool AggregatedItem::isAudiobook() const
{
    const QString t = lowerText(*raw_, "Type");
    const QString mediaType = lowerText(*raw_, "MediaType");
    if (t == QLatin1String("audiobook"))
        return true;
    if (isComic())
        return false;
    if (t == QLatin1String("book") && mediaType != QLatin1String("audio"))
        return false;
    const QString collection = lowerText(*raw_, "CollectionType");
    if (collection == QLatin1String("audiobooks") || collection == QLatin1String("books"))
        return true;
    const QString parentCollection = lowerText(*raw_, "ParentCollectionType");
    if (parentCollection == QLatin1String("audiobooks") || parentCollection == QLatin1String("books"))
        return true;
    if (mediaType != QLatin1String("audio"))
        return false;
    const Json* chapters = jsonField(*raw_, "Chapters");
    if (chapters && !chapters->is_array())
        throw ResponseTypeError("Chapters is not a list");
    if (!chapters || chapters->empty())
        return false;
    return runTimeTicks().value_or(0) > 18'000'000'000LL;
}

bool AggregatedItem::isComic() const
{
    if (lowerText(*raw_, "Type") == QLatin1String("comic"))
        return true;
    if (isComicContainer(lowerText(*raw_, "Container")))
        return true;
    for (const Json& source : mediaSources()) {
        if (isComicContainer(lowerText(source, "Container")))
            return true;
        const std::optional<QString> path = strictText(source, "Path");
        const QString pathOrName = path ? *path : strictText(source, "Name").value_or(QString());
        if (isComicContainer(extensionOf(pathOrName)))
            return true;
    }
    for (const char* key : {"Path", "FileName", "FilePath", "Name"}) {
        const Json* value = jsonField(*raw_, key);
        if (!value)
            continue;
        if (!value->is_string()) {
            if (std::string_view(key) == "Name")
                name(); // fails the way `name` does
            continue;
        }
        const QString text = QString::fromStdString(value->get<std::string>());
        if (text.isEmpty())
            continue;
        QString extension = extensionOf(text);
        const qsizetype query = extension.indexOf(QLatin1Char('?'));
        if (query >= 0)
            extension.truncate(query);
        if (isComicContainer(extension))
            return true;
    }
    return false;
}

// ---- guide channel ----

GuideChannel GuideChannel::fromRawItem(std::shared_ptr<const Json> raw)
{
    GuideChannel channel;
    const Json& map = *raw;
    if (const Json* id = jsonField(map, "Id"))
        channel.id = AggregatedItem::idText(*id);
    channel.name = strictText(map, "Name").value_or(QString());
    channel.channelNumber = strictText(map, "ChannelNumber");
    channel.primaryImageTag = nestedText(map, "ImageTags", "Primary");
    if (const Json* data = strictMap(map, "UserData")) {
        const Json* favourite = jsonField(*data, "IsFavorite");
        channel.isFavorite = favourite && favourite->is_boolean() && favourite->get<bool>();
    }
    channel.rawData = std::move(raw);
    return channel;
}

} // namespace orvane
