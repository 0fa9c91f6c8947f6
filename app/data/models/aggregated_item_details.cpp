// The derived reads of the item record that badges, card subtitles, technical details and
// credits use. They never fail: a missing or mistyped field gives the stated default.
#include "app/data/models/aggregated_item.h"

#include "app/data/models/item_fields.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QSet>

namespace orvane {

using namespace itemfields;

namespace {

std::function<QString(const QString&)>& genreNameMapper()
{
    static std::function<QString(const QString&)> mapper;
    return mapper;
}

std::optional<Json> firstVideoStream(const std::vector<Json>& streams)
{
    for (const Json& stream : streams)
        if (lenientText(stream, "Type") == QLatin1String("Video"))
            return stream;
    return std::nullopt;
}

std::optional<Json> defaultAudioStream(const std::vector<Json>& streams)
{
    const Json* first = nullptr;
    for (const Json& stream : streams) {
        if (lenientText(stream, "Type") != QLatin1String("Audio"))
            continue;
        if (jsonFlag(stream, "IsDefault"))
            return stream;
        if (!first)
            first = &stream;
    }
    if (first)
        return *first;
    return std::nullopt;
}

const Json* userDataOf(const Json& raw) { return lenientMap(raw, "UserData"); }

} // namespace

void AggregatedItem::setGenreNameMapper(std::function<QString(const QString&)> mapper)
{
    genreNameMapper() = std::move(mapper);
}

std::optional<double> AggregatedItem::playedPercentage() const
{
    const Json* data = userDataOf(*raw_);
    return data ? lenientReal(*data, "PlayedPercentage") : std::nullopt;
}

std::optional<QString> AggregatedItem::primaryImageTagField() const { return lenientText(*raw_, "PrimaryImageTag"); }
std::optional<QString> AggregatedItem::primaryImageItemId() const { return jsonTextForm(*raw_, "PrimaryImageItemId"); }

std::optional<std::int64_t> AggregatedItem::unplayedItemCount() const
{
    const Json* data = userDataOf(*raw_);
    return data ? jsonIntRule(*data, "UnplayedItemCount") : std::nullopt;
}

std::optional<QString> AggregatedItem::channelId() const { return jsonTextForm(*raw_, "ChannelId"); }

std::optional<double> AggregatedItem::personalRating() const
{
    const Json* data = userDataOf(*raw_);
    return data ? lenientReal(*data, "Rating") : std::nullopt;
}

std::optional<bool> AggregatedItem::personalRatingLikes() const
{
    const Json* data = userDataOf(*raw_);
    const Json* likes = data ? jsonField(*data, "Likes") : nullptr;
    if (!likes || !likes->is_boolean())
        return std::nullopt;
    return likes->get<bool>();
}

std::vector<Json> AggregatedItem::albumArtists() const { return toListOfMaps(jsonField(*raw_, "AlbumArtists")); }

std::optional<QString> AggregatedItem::tagline() const
{
    const Json* taglines = jsonField(*raw_, "Taglines");
    if (!taglines || !taglines->is_array() || taglines->empty() || !(*taglines)[0].is_string())
        return std::nullopt;
    return QString::fromStdString((*taglines)[0].get<std::string>());
}

std::vector<Json> AggregatedItem::chapters() const { return toListOfMaps(jsonField(*raw_, "Chapters")); }
QStringList AggregatedItem::productionLocations() const
{
    return toListOfStrings(jsonField(*raw_, "ProductionLocations"));
}
std::vector<Json> AggregatedItem::remoteTrailers() const { return toListOfMaps(jsonField(*raw_, "RemoteTrailers")); }
std::int64_t AggregatedItem::localTrailerCount() const { return jsonIntRule(*raw_, "LocalTrailerCount").value_or(0); }
std::int64_t AggregatedItem::partCount() const { return jsonIntRule(*raw_, "PartCount").value_or(1); }
std::optional<QDateTime> AggregatedItem::endDate() const { return dateField(*raw_, "EndDate"); }
bool AggregatedItem::canDelete() const { return jsonFlag(*raw_, "CanDelete"); }

bool AggregatedItem::isFolder() const
{
    return jsonFlag(*raw_, "IsFolder") || jsonIntRule(*raw_, "ChildCount").value_or(0) >= 1;
}

std::optional<double> AggregatedItem::primaryImageAspectRatio() const
{
    return lenientReal(*raw_, "PrimaryImageAspectRatio");
}

std::optional<QString> AggregatedItem::bannerImageTag() const
{
    const Json* tags = lenientMap(*raw_, "ImageTags");
    return tags ? lenientText(*tags, "Banner") : std::nullopt;
}

std::optional<QString> AggregatedItem::seerrMediaType() const { return lenientText(*raw_, "SeerrMediaType"); }
std::optional<std::int64_t> AggregatedItem::seerrStatus() const { return jsonIntRule(*raw_, "SeerrStatus"); }
std::optional<QString> AggregatedItem::personRole() const { return lenientText(*raw_, "__orvanePersonRole"); }

std::optional<QString> AggregatedItem::imdbId() const
{
    const Json* ids = lenientMap(*raw_, "ProviderIds");
    if (!ids)
        return std::nullopt;
    for (const char* key : {"Imdb", "imdb", "IMDB"})
        if (const Json* value = jsonField(*ids, key))
            return idText(*value);
    return std::nullopt;
}

QStringList AggregatedItem::genres() const
{
    QStringList out;
    QSet<QString> seen;
    const Json* list = jsonField(*raw_, "Genres");
    if (!list || !list->is_array())
        return out;
    const auto& mapper = genreNameMapper();
    for (const Json& entry : *list) {
        if (!entry.is_string())
            continue;
        QString genre = QString::fromStdString(entry.get<std::string>());
        if (mapper)
            genre = mapper(genre);
        if (seen.contains(genre))
            continue;
        seen.insert(genre);
        out.push_back(genre);
    }
    return out;
}

std::optional<QString> AggregatedItem::videoCodec() const
{
    auto stream = firstVideoStream(mediaStreams());
    return stream ? lenientText(*stream, "Codec") : std::nullopt;
}

std::optional<QString> AggregatedItem::videoResolution() const
{
    auto stream = firstVideoStream(mediaStreams());
    if (!stream)
        return std::nullopt;
    const auto w = jsonIntRule(*stream, "Width");
    const auto h = jsonIntRule(*stream, "Height");
    if (!w || !h)
        return std::nullopt;
    const QString scan = jsonFlag(*stream, "IsInterlaced") ? QStringLiteral("i") : QStringLiteral("p");
    if (*w >= 7600 || *h >= 4300)
        return QStringLiteral("8K");
    if (*w >= 3800 || *h >= 2000)
        return QStringLiteral("4K");
    if (*w >= 2500 || *h >= 1400)
        return QStringLiteral("1440") + scan;
    if (*w >= 1800 || *h >= 1000)
        return QStringLiteral("1080") + scan;
    if (*w >= 1200 || *h >= 700)
        return QStringLiteral("720") + scan;
    if (*w >= 600 || *h >= 400)
        return QStringLiteral("480") + scan;
    return QStringLiteral("SD");
}

std::optional<QString> AggregatedItem::hdrType() const
{
    for (const Json& stream : mediaStreams()) {
        if (lenientText(stream, "Type") != QLatin1String("Video"))
            continue;
        for (const char* key : {"VideoRangeType", "VideoRange"}) {
            auto value = lenientText(stream, key);
            if (value && *value != QLatin1String("SDR"))
                return value;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> AggregatedItem::audioChannels() const
{
    auto stream = defaultAudioStream(mediaStreams());
    return stream ? jsonIntRule(*stream, "Channels") : std::nullopt;
}

std::optional<QString> AggregatedItem::channelLayout() const
{
    const auto channels = audioChannels();
    if (!channels)
        return std::nullopt;
    switch (*channels) {
    case 1: return QStringLiteral("Mono");
    case 2: return QStringLiteral("Stereo");
    case 6: return QStringLiteral("5.1");
    case 8: return QStringLiteral("7.1");
    default: return QString::number(*channels) + QStringLiteral("ch");
    }
}

std::optional<QString> AggregatedItem::audioCodec() const
{
    auto stream = defaultAudioStream(mediaStreams());
    return stream ? lenientText(*stream, "Codec") : std::nullopt;
}

std::optional<QString> AggregatedItem::audioProfile() const
{
    auto stream = defaultAudioStream(mediaStreams());
    return stream ? lenientText(*stream, "Profile") : std::nullopt;
}

std::optional<std::int64_t> AggregatedItem::audioSampleRateHz() const
{
    auto stream = defaultAudioStream(mediaStreams());
    return stream ? jsonIntRule(*stream, "SampleRate") : std::nullopt;
}

std::optional<std::int64_t> AggregatedItem::audioBitDepth() const
{
    auto stream = defaultAudioStream(mediaStreams());
    return stream ? jsonIntRule(*stream, "BitDepth") : std::nullopt;
}

std::optional<std::int64_t> AggregatedItem::audioBitRate() const
{
    if (auto stream = defaultAudioStream(mediaStreams())) {
        const auto rate = jsonIntRule(*stream, "BitRate");
        if (rate && *rate > 0)
            return rate;
    }
    for (const Json& source : mediaSources()) {
        const auto rate = jsonIntRule(source, "Bitrate");
        if (rate && *rate > 0)
            return rate;
    }
    return std::nullopt;
}

std::optional<QString> AggregatedItem::audioContainer() const
{
    const auto sources = mediaSources();
    if (sources.empty())
        return std::nullopt;
    return lenientText(sources.front(), "Container");
}

bool AggregatedItem::isLosslessAudio() const
{
    auto codec = audioCodec();
    if (!codec)
        codec = audioContainer();
    if (!codec)
        return false;
    static const QSet<QString> lossless = {
        QStringLiteral("flac"), QStringLiteral("alac"), QStringLiteral("wav"),    QStringLiteral("ape"),
        QStringLiteral("wavpack"), QStringLiteral("wv"), QStringLiteral("tak"),  QStringLiteral("tta"),
        QStringLiteral("dsd"),  QStringLiteral("dsf"),  QStringLiteral("mlp"),    QStringLiteral("truehd"),
        QStringLiteral("pcm")};
    return lossless.contains(codec->toLower());
}

std::optional<QString> AggregatedItem::roleOf(const QString& personId) const
{
    for (const Json& person : people()) {
        const Json* id = jsonField(person, "Id");
        if (!id || idText(*id) != personId)
            continue;
        const QString role = lenientText(person, "Role").value_or(QString());
        QStringList parts;
        for (const QString& part : role.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            const QString trimmed = part.trimmed();
            if (!trimmed.isEmpty())
                parts.push_back(trimmed);
        }
        if (!parts.isEmpty())
            return parts.join(QStringLiteral(", "));
    }
    return std::nullopt;
}

QString AggregatedItem::displayTitle() const
{
    const Json& raw = *raw_;
    if (lenientText(raw, "Type") == QLatin1String("Episode")) {
        const QString series = lenientText(raw, "SeriesName").value_or(QString());
        const auto season = jsonIntRule(raw, "ParentIndexNumber");
        const auto episode = jsonIntRule(raw, "IndexNumber");
        if (!series.isEmpty() && season && episode)
            return series + QStringLiteral(" - S") + QString::number(*season) + QStringLiteral(":E") +
                   QString::number(*episode) + QStringLiteral(" - ") + name();
    }
    return name();
}

std::optional<QString> AggregatedItem::subtitle() const
{
    const Json& raw = *raw_;
    const QString itemType = lenientText(raw, "Type").value_or(QString());
    const QString ownName = lenientText(raw, "Name").value_or(QString()).trimmed();
    if (itemType == QLatin1String("Program") || itemType == QLatin1String("LiveTvProgram")) {
        QString episodeTitle = lenientText(raw, "EpisodeTitle").value_or(QString());
        episodeTitle.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        episodeTitle = episodeTitle.trimmed();
        if (!episodeTitle.isEmpty() && episodeTitle != ownName)
            return episodeTitle;
    }
    if (auto sub = lenientText(raw, "Subtitle"); sub && !sub->isEmpty())
        return sub;
    if (itemType == QLatin1String("Episode")) {
        const auto season = jsonIntRule(raw, "ParentIndexNumber");
        const auto episode = jsonIntRule(raw, "IndexNumber");
        const QString series = lenientText(raw, "SeriesName").value_or(QString()).trimmed();
        if (season && episode) {
            const QString code = QStringLiteral("S") + QString::number(*season) + QStringLiteral(":E") +
                                 QString::number(*episode);
            return series.isEmpty() ? code : code + QStringLiteral(" - ") + series;
        }
        if (!series.isEmpty())
            return series;
    }
    const auto year = jsonIntRule(raw, "ProductionYear");
    if (itemType != QLatin1String("MusicAlbum") && itemType != QLatin1String("Audio")) {
        const auto resolution = videoResolution();
        if (year && resolution)
            return QString::number(*year) + QStringLiteral("  \u2022 ") + *resolution;
        if (year)
            return QString::number(*year);
        return resolution;
    }
    QString artist = lenientText(raw, "AlbumArtist").value_or(QString()).trimmed();
    if (artist.isEmpty()) {
        const auto albumArtistMaps = albumArtists();
        if (!albumArtistMaps.empty())
            artist = lenientText(albumArtistMaps.front(), "Name").value_or(QString()).trimmed();
        else if (const QStringList names = artists(); !names.isEmpty())
            artist = names.front().trimmed();
    }
    if (!artist.isEmpty())
        return year ? artist + QStringLiteral(" (") + QString::number(*year) + QStringLiteral(")") : artist;
    if (year)
        return QString::number(*year);
    return std::nullopt;
}

} // namespace orvane
