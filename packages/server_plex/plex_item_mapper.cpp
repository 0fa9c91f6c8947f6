#include "server_plex/plex_item_mapper.h"

#include <QRegularExpression>
#include <cmath>
#include <map>
#include <stdexcept>

#include "server_plex/plex_json.h"
#include "server_plex/plex_media_sources.h"

namespace orvane {

using namespace plexjson;

namespace {

const std::map<QString, const char*>& typeNames()
{
    static const std::map<QString, const char*> names{
        {QStringLiteral("movie"), "Movie"},       {QStringLiteral("show"), "Series"},
        {QStringLiteral("season"), "Season"},     {QStringLiteral("episode"), "Episode"},
        {QStringLiteral("artist"), "MusicArtist"}, {QStringLiteral("album"), "MusicAlbum"},
        {QStringLiteral("track"), "Audio"},       {QStringLiteral("collection"), "BoxSet"},
        {QStringLiteral("playlist"), "Playlist"}, {QStringLiteral("photo"), "Photo"},
    };
    return names;
}

const char* extraTypeOf(const QString& subtype)
{
    static const std::map<QString, const char*> extras{
        {QStringLiteral("trailer"), "Trailer"},
        {QStringLiteral("deletedScene"), "DeletedScene"},
        {QStringLiteral("interview"), "Interview"},
        {QStringLiteral("behindTheScenes"), "BehindTheScenes"},
        {QStringLiteral("sceneOrSample"), "Scene"},
        {QStringLiteral("featurette"), "Featurette"},
        {QStringLiteral("short"), "Short"},
    };
    const auto it = extras.find(subtype);
    return it == extras.end() ? nullptr : it->second;
}

// Calendar date as midnight UTC; none when the text does not parse.
std::optional<QString> calendarDate(const Json& plex)
{
    const Json* v = jsonField(plex, "originallyAvailableAt");
    if (!v || !v->is_string())
        return std::nullopt;
    const QString text = q(v->get<std::string>()).trimmed();
    QDate date;
    if (text.size() == 10) {
        date = QDate::fromString(text, Qt::ISODate);
    } else {
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dt.isValid())
            return std::nullopt;
        // A written zone or "Z" moves the date to UTC; without one, the date stands as written.
        if (dt.timeSpec() != Qt::LocalTime)
            dt = dt.toUTC();
        date = dt.date();
    }
    if (!date.isValid())
        return std::nullopt;
    return utcText(QDateTime(date, QTime(0, 0), Qt::UTC));
}

Json tags(const Json& plex, const char* key)
{
    Json out = Json::array();
    for (const Json& e : maps(plex, key))
        if (const Json* tag = jsonField(e, "tag"); tag && tag->is_string())
            out.push_back(*tag);
    return out;
}

void people(Json& out, const Json& plex, const char* key, const char* type)
{
    for (const Json& e : maps(plex, key)) {
        const Json* tag = jsonField(e, "tag");
        if (!tag || !tag->is_string() || !has(e, "id"))
            continue;
        Json person = Json::object();
        person["Id"] = s(QStringLiteral("person-") + textForm(e, "id"));
        person["Name"] = *tag;
        person["Type"] = type;
        if (has(e, "role"))
            person["Role"] = raw(e, "role");
        if (const Json* thumb = jsonField(e, "thumb"); thumb && thumb->is_string())
            person["PrimaryImageTag"] = *thumb;
        out.push_back(std::move(person));
    }
}

Json providerIds(const Json& plex)
{
    Json out = Json::object();
    for (const Json& e : maps(plex, "Guid")) {
        const QStringList pieces = textForm(e, "id").split(QStringLiteral("://"));
        if (pieces.size() != 2)
            continue;
        const char* key = pieces[0] == QLatin1String("imdb") ? "Imdb"
            : pieces[0] == QLatin1String("tmdb")             ? "Tmdb"
            : pieces[0] == QLatin1String("tvdb")             ? "Tvdb"
                                                             : nullptr;
        if (key)
            out[key] = s(pieces[1]);
    }
    return out;
}

Json chapters(const Json& plex)
{
    Json out = Json::array();
    for (const Json& e : maps(plex, "Chapter")) {
        Json c = Json::object();
        std::int64_t start = 0;
        if (const Json* v = jsonField(e, "startTimeOffset"); v && v->is_number())
            start = std::max<std::int64_t>(0, static_cast<std::int64_t>(v->get<double>()));
        c["StartPositionTicks"] = start * 10000;
        if (const Json* tag = jsonField(e, "tag"); tag && tag->is_string())
            c["Name"] = *tag;
        if (const Json* thumb = jsonField(e, "thumb"); thumb && thumb->is_string())
            c["ImageTag"] = *thumb;
        out.push_back(std::move(c));
    }
    return out;
}

Json userData(const Json& plex, const QString& type)
{
    const auto viewOffset = intOf(plex, "viewOffset");
    const auto viewCount = intOf(plex, "viewCount");
    const auto leafCount = intOf(plex, "leafCount");
    const auto viewedLeafCount = intOf(plex, "viewedLeafCount");
    const auto duration = intOf(plex, "duration");
    Json u = Json::object();
    u["PlaybackPositionTicks"] = viewOffset.value_or(0) * 10000;
    u["PlayCount"] = viewCount.value_or(0);
    u["IsFavorite"] = numberEquals(plex, "userRating", 10);
    if (!leafCount)
        u["Played"] = viewCount.value_or(0) > 0;
    else
        u["Played"] = *leafCount >= 1 && viewedLeafCount.value_or(0) >= *leafCount;
    if (leafCount && type != QLatin1String("playlist"))
        u["UnplayedItemCount"] = *leafCount - viewedLeafCount.value_or(0);
    if (viewOffset && duration && *duration > 0)
        u["PlayedPercentage"] = double(*viewOffset) * 100.0 / double(*duration);
    if (const Json* last = jsonField(plex, "lastViewedAt"); last && last->is_number_integer())
        u["LastPlayedDate"] = s(epochText(last->get<std::int64_t>()));
    return u;
}

} // namespace

Json plexItemToJellyfin(const Json& plex)
{
    const QString type = textOf(plex, "type").value_or(QString());
    const auto art = textOf(plex, "art");
    const QString ratingImage = textOf(plex, "ratingImage").value_or(QString());
    const auto rating = numberOf(plex, "rating");
    const QString id = textForm(plex, "ratingKey");
    const bool child = type == QLatin1String("episode") || type == QLatin1String("season");

    Json j = Json::object();
    j["Id"] = s(id);
    j["Name"] = raw(plex, "title");
    if (has(plex, "titleSort"))
        j["SortName"] = raw(plex, "titleSort");
    const auto typeName = typeNames().find(type);
    j["Type"] = typeName == typeNames().end() ? "Video" : typeName->second;
    static const QStringList folders{QStringLiteral("show"), QStringLiteral("season"), QStringLiteral("artist"),
                                     QStringLiteral("album"), QStringLiteral("collection"), QStringLiteral("playlist")};
    j["IsFolder"] = folders.contains(type);
    if (type == QLatin1String("movie") || type == QLatin1String("episode") || type == QLatin1String("clip"))
        j["MediaType"] = "Video";
    if (type == QLatin1String("clip")) {
        if (const Json* sub = jsonField(plex, "subtype"); sub && sub->is_string())
            if (const char* extra = extraTypeOf(q(sub->get<std::string>())))
                j["ExtraType"] = extra;
    }
    if (type == QLatin1String("track"))
        j["MediaType"] = "Audio";
    if (type == QLatin1String("playlist")) {
        const QString playlistType = jsonText(plex, "playlistType").value_or(QString());
        if (playlistType == QLatin1String("video"))
            j["MediaType"] = "Video";
        else if (playlistType == QLatin1String("audio"))
            j["MediaType"] = "Audio";
        else if (playlistType == QLatin1String("photo"))
            j["MediaType"] = "Photo";
    }
    if (has(plex, "playlistItemID"))
        j["PlaylistItemId"] = s(textForm(plex, "playlistItemID"));
    if (type == QLatin1String("playlist") || type == QLatin1String("collection"))
        j["CanDelete"] = true;
    if (has(plex, "summary"))
        j["Overview"] = raw(plex, "summary");
    if (has(plex, "year"))
        j["ProductionYear"] = raw(plex, "year");
    if (const auto premiere = calendarDate(plex))
        j["PremiereDate"] = s(*premiere);
    if (const Json* added = jsonField(plex, "addedAt"); added && added->is_number_integer())
        j["DateCreated"] = s(epochText(added->get<std::int64_t>()));
    if (const auto duration = intOf(plex, "duration"))
        j["RunTimeTicks"] = *duration * 10000;

    const bool critics = ratingImage.startsWith(QLatin1String("rottentomatoes"));
    if (const Json* audience = jsonField(plex, "audienceRating"); audience && audience->is_number())
        j["CommunityRating"] = audience->get<double>();
    else if (rating && !critics)
        j["CommunityRating"] = *rating;
    if (rating && critics)
        j["CriticRating"] = static_cast<std::int64_t>(std::llround(*rating * 10));
    if (has(plex, "contentRating"))
        j["OfficialRating"] = raw(plex, "contentRating");
    j["Genres"] = tags(plex, "Genre");
    if (has(plex, "studio"))
        j["Studios"] = Json::array({Json{{"Name", raw(plex, "studio")}}});
    if (has(plex, "tagline"))
        j["Taglines"] = Json::array({raw(plex, "tagline")});
    Json persons = Json::array();
    people(persons, plex, "Role", "Actor");
    people(persons, plex, "Director", "Director");
    people(persons, plex, "Writer", "Writer");
    j["People"] = std::move(persons);
    j["ProviderIds"] = providerIds(plex);
    if (has(plex, "Chapter"))
        j["Chapters"] = chapters(plex); // a value that is not a list fails
    if (has(plex, "index") && type != QLatin1String("clip"))
        j["IndexNumber"] = raw(plex, "index");
    if (has(plex, "parentIndex"))
        j["ParentIndexNumber"] = raw(plex, "parentIndex");
    if (has(plex, "parentRatingKey"))
        j["ParentId"] = s(textForm(plex, "parentRatingKey"));
    QString seriesId;
    if (child) {
        seriesId = has(plex, "grandparentRatingKey") ? textForm(plex, "grandparentRatingKey")
                                                     : textForm(plex, "parentRatingKey");
        j["SeriesId"] = s(seriesId);
        j["SeriesName"] = has(plex, "grandparentTitle") ? raw(plex, "grandparentTitle") : raw(plex, "parentTitle");
        const Json seriesThumb = has(plex, "grandparentThumb") ? raw(plex, "grandparentThumb") : raw(plex, "parentThumb");
        if (seriesThumb.is_string())
            j["SeriesPrimaryImageTag"] = seriesThumb;
    }
    if (type == QLatin1String("episode")) {
        j["SeasonId"] = s(textForm(plex, "parentRatingKey"));
        j["SeasonName"] = raw(plex, "parentTitle");
    }

    // Music.
    const bool album = type == QLatin1String("album");
    const bool track = type == QLatin1String("track");
    if (album || track) {
        const Json artist = raw(plex, album ? "parentTitle" : "grandparentTitle");
        if (artist.is_string()) {
            j["AlbumArtist"] = artist;
            j["AlbumArtists"] = Json::array(
                {Json{{"Name", artist}, {"Id", s(textForm(plex, album ? "parentRatingKey" : "grandparentRatingKey"))}}});
            j["Artists"] = Json::array({track && has(plex, "originalTitle") ? raw(plex, "originalTitle") : artist});
        }
    }
    if (track) {
        j["Album"] = raw(plex, "parentTitle");
        j["AlbumId"] = s(textForm(plex, "parentRatingKey"));
        if (has(plex, "parentThumb"))
            j["AlbumPrimaryImageTag"] = raw(plex, "parentThumb");
    }

    const auto leafCount = intOf(plex, "leafCount");
    if ((type == QLatin1String("show") || type == QLatin1String("collection")) && has(plex, "childCount"))
        j["ChildCount"] = raw(plex, "childCount");
    if ((type == QLatin1String("season") || type == QLatin1String("playlist")) && leafCount)
        j["ChildCount"] = *leafCount;
    if (leafCount)
        j["RecursiveItemCount"] = *leafCount;

    // Images.
    const QString ownPrefix = QStringLiteral("/library/metadata/") + id + QLatin1Char('/');
    std::map<QString, QString> images;
    for (const Json& e : maps(plex, "Image")) {
        const auto url = jsonText(e, "url");
        if (!url)
            continue;
        const auto imageType = textOf(e, "type");
        if (!imageType)
            throw ResponseTypeError("Plex attribute \"type\" of an image is not a text");
        images[*imageType] = *url;
    }
    std::optional<QString> clearLogo;
    if (const auto it = images.find(QStringLiteral("clearLogo")); it != images.end())
        clearLogo = it->second;
    const bool foreignLogo = child && clearLogo && !clearLogo->startsWith(ownPrefix);
    const bool foreignArt = child && art && !art->startsWith(ownPrefix);

    Json imageTags = Json::object();
    const Json primary = has(plex, "thumb") ? raw(plex, "thumb") : raw(plex, "composite");
    if (primary.is_string())
        imageTags["Primary"] = primary;
    if (clearLogo && !foreignLogo)
        imageTags["Logo"] = s(*clearLogo);
    j["ImageTags"] = std::move(imageTags);
    j["BackdropImageTags"] = art && !foreignArt ? Json::array({s(*art)}) : Json::array();
    if (foreignArt) {
        j["ParentBackdropItemId"] = s(seriesId);
        j["ParentBackdropImageTags"] = Json::array({s(*art)});
    }
    if (foreignLogo) {
        j["ParentLogoItemId"] = s(seriesId);
        j["ParentLogoImageTag"] = s(*clearLogo);
    }
    j["UserData"] = userData(plex, type);

    // Media.
    const std::vector<Json> media = maps(plex, "Media");
    if (!media.empty()) {
        Json sources = Json::array();
        std::size_t maxParts = 0;
        for (std::size_t i = 0; i < media.size(); ++i) {
            const std::vector<Json> parts = plexParts(media[i]);
            maxParts = std::max(maxParts, parts.size());
            std::optional<Json> firstPart;
            if (!parts.empty())
                firstPart = parts.front();
            sources.push_back(plexMediaSource(id + QLatin1Char('-') + QString::number(i), id, media[i], firstPart));
        }
        Json streams = sources.front()["MediaStreams"];
        j["MediaSources"] = std::move(sources);
        j["MediaStreams"] = std::move(streams);
        if (maxParts > 1)
            j["PartCount"] = maxParts;
    }
    return j;
}

Json plexItemsResult(Json items, int startIndex, std::optional<std::int64_t> total)
{
    if (!items.is_array())
        items = Json::array();
    const auto count = static_cast<std::int64_t>(items.size());
    Json r = Json::object();
    r["Items"] = std::move(items);
    r["TotalRecordCount"] = total.value_or(count);
    r["StartIndex"] = startIndex;
    return r;
}

Json plexItemsResult(const std::vector<Json>& items, int startIndex, std::optional<std::int64_t> total)
{
    Json list = Json::array();
    for (const auto& i : items)
        list.push_back(i);
    return plexItemsResult(std::move(list), startIndex, total);
}

Json plexSectionToView(const Json& section)
{
    const QString type = jsonText(section, "type").value_or(QString());
    const char* collection = type == QLatin1String("movie") ? "movies"
        : type == QLatin1String("show")                     ? "tvshows"
        : type == QLatin1String("artist")                   ? "music"
        : type == QLatin1String("photo")                    ? "photos"
                                                            : "mixed";
    Json v = Json::object();
    v["Id"] = s(QStringLiteral("section-") + textForm(section, "key"));
    v["Name"] = raw(section, "title");
    v["Type"] = "CollectionFolder";
    v["CollectionType"] = collection;
    v["IsFolder"] = true;
    v["ImageTags"] = Json::object();
    return v;
}

Json plexPersonToJellyfin(const Json& tag)
{
    Json p = Json::object();
    p["Id"] = s(QStringLiteral("person-") + textForm(tag, "id"));
    p["Name"] = raw(tag, "tag");
    p["Type"] = "Person";
    Json images = Json::object();
    if (const Json* thumb = jsonField(tag, "thumb"); thumb && thumb->is_string())
        images["Primary"] = *thumb;
    p["ImageTags"] = std::move(images);
    return p;
}

Json plexPartItem(const Json& plex, int mediaIndex, int partIndex)
{
    Json item = plexItemToJellyfin(plex);
    item.erase("PartCount");
    const Json* mediaList = jsonField(plex, "Media");
    if (!mediaList || !mediaList->is_array())
        throw ResponseTypeError("Plex attribute \"Media\" is not a list");
    const std::vector<Json> media = maps(plex, "Media");
    if (mediaIndex < 0 || mediaIndex >= int(media.size()))
        throw std::out_of_range("Plex media position out of range");
    const std::vector<Json> parts = plexParts(media[mediaIndex]);
    if (partIndex < 0 || partIndex >= int(parts.size()))
        throw std::out_of_range("Plex part position out of range");
    const Json& part = parts[partIndex];
    const QString partId = QStringLiteral("part-%1-%2-%3").arg(q(item["Id"].get<std::string>())).arg(mediaIndex).arg(partIndex);
    const Json source = plexMediaSource(partId, partId, media[mediaIndex], part);

    QString name = textForm(part, "file").section(QLatin1Char('/'), -1);
    if (const int dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    item["Id"] = s(partId);
    item["Name"] = s(name);
    if (source.contains("RunTimeTicks"))
        item["RunTimeTicks"] = source["RunTimeTicks"];
    item["MediaSources"] = Json::array({source});
    item["MediaStreams"] = source["MediaStreams"];
    item["UserData"] = Json::object();
    return item;
}

std::vector<Json> plexAdditionalParts(const Json& plex, int mediaIndex)
{
    const std::vector<Json> media = maps(plex, "Media");
    if (mediaIndex < 0 || mediaIndex >= int(media.size()))
        return {};
    const auto count = int(plexParts(media[mediaIndex]).size());
    std::vector<Json> out;
    for (int p = 1; p < count; ++p)
        out.push_back(plexPartItem(plex, mediaIndex, p));
    return out;
}

std::optional<PlexPartRef> plexPartOf(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^part-(\\d+)-(\\d+)-(\\d+)$"));
    const auto match = pattern.match(id);
    if (!match.hasMatch())
        return std::nullopt;
    bool okMedia = false;
    bool okPart = false;
    PlexPartRef ref{match.captured(1), match.captured(2).toInt(&okMedia), match.captured(3).toInt(&okPart)};
    if (!okMedia || !okPart)
        return std::nullopt;
    return ref;
}

PlexSourceRef plexSourceOf(const QString& id)
{
    const int dash = id.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return {id, 0};
    bool ok = false;
    const int index = id.mid(dash + 1).toInt(&ok);
    return {id.left(dash), ok ? index : 0};
}

} // namespace orvane
