#include "server_plex/api/plex_playback_api.h"

#include <QRandomGenerator>

#include "server_plex/api/plex_apis.h"
#include "server_plex/api/plex_client_profile.h"
#include "server_plex/api/plex_live_ids.h"
#include "server_plex/plex_item_mapper.h"
#include "server_plex/plex_json.h"
#include "server_plex/plex_media_server_client.h"

namespace orvane {

using namespace plexjson;

namespace {

QString uriComponent(const QString& text)
{
    static const char* hex = "0123456789ABCDEF";
    QString out;
    for (const unsigned char byte : text.toUtf8()) {
        const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || QByteArrayView("-_.!~*'()").contains(char(byte));
        if (keep) {
            out += QLatin1Char(char(byte));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0xF]);
        }
    }
    return out;
}

void setValue(QueryPairs& query, const QString& key, const QString& value)
{
    for (auto& [k, v] : query)
        if (k == key) {
            v = value;
            return;
        }
    query.append({key, value});
}

// A stream matches an index by its "index", or by its "id" where it has no "index".
bool matchesIndex(const Json& stream, std::int64_t index)
{
    const Json* own = jsonField(stream, "index");
    if (!own)
        own = jsonField(stream, "id");
    return own && own->is_number() && own->get<double>() == double(index);
}

Json indexOf(const Json& stream)
{
    return has(stream, "index") ? raw(stream, "index") : raw(stream, "id");
}

std::optional<std::int64_t> ticksToMs(const Json& report, const char* key)
{
    const Json* v = jsonField(report, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return static_cast<std::int64_t>(v->get<double>() / 10000.0);
}

} // namespace

QString plexQueryText(const QueryPairs& query)
{
    QStringList parts;
    for (const auto& [key, value] : query)
        parts << uriComponent(key) + QLatin1Char('=') + uriComponent(value);
    return parts.join(QLatin1Char('&'));
}

QString plexNewSession()
{
    QString out;
    for (int i = 0; i < 4; ++i)
        out += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return out;
}

PlexPlaybackApi::PlexPlaybackApi(HttpClient& http, QueryPairs identity, std::function<QString()> freeGuideBase)
    : http_(http)
    , identity_(std::move(identity))
    , freeGuideBase_(std::move(freeGuideBase))
{
}

QCoro::Task<void> PlexPlaybackApi::get(QString path, QueryPairs query)
{
    co_await http_.get(path, std::move(query));
}

QCoro::Task<PlexPlaybackApi::Decision> PlexPlaybackApi::decide(QString base, QueryPairs query, QString itemId)
{
    const Json c = co_await plexContainer(http_, base + QStringLiteral("/decision"), std::move(query));
    QString decision;
    if (const auto metadata = first(c, "Metadata"))
        if (const auto media = first(*metadata, "Media"))
            if (const auto part = first(*media, "Part"))
                decision = jsonText(*part, "decision").value_or(QString());
    if (decision != QLatin1String("directplay") && decision != QLatin1String("transcode"))
        throw StateError(s(jsonText(c, "generalDecisionText").value_or(QStringLiteral("Plex can't play item ") + itemId)));
    co_return Decision{decision == QLatin1String("directplay"), jsonText(c, "directPlayDecisionText")};
}

QCoro::Task<Json> PlexPlaybackApi::getPlaybackInfo(QString itemId, Json request, std::optional<QString>,
                                                   std::optional<std::int64_t>, bool)
{
    if (const auto channel = plexChannelOf(itemId))
        co_return co_await livePlaybackInfo(itemId, channel->source, channel->channel, request);

    const auto partRef = plexPartOf(itemId);
    const QString ratingKey = partRef ? partRef->ratingKey : itemId;
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(ratingKey));
    const auto item = first(c, "Metadata");
    const std::vector<Json> media = item ? maps(*item, "Media", false) : std::vector<Json>{};
    if (media.empty())
        throw StateError(s(QStringLiteral("Plex item ") + itemId + QStringLiteral(" has no media")));

    int mediaIndex = 0;
    if (partRef)
        mediaIndex = partRef->mediaIndex;
    else if (const Json* sourceId = jsonField(request, "MediaSourceId"))
        mediaIndex = plexSourceOf(textForm(sourceId)).mediaIndex;
    else
        mediaIndex = plexSourceOf(ratingKey).mediaIndex;
    mediaIndex = std::clamp(mediaIndex, 0, int(media.size()) - 1);
    const Json& chosen = media[mediaIndex];

    const Json* partList = jsonField(chosen, "Part");
    if (!partList || !partList->is_array())
        throw std::out_of_range("The Plex media has no parts");
    const std::vector<Json> parts = maps(chosen, "Part", false);
    const int partIndex = partRef ? partRef->partIndex : 0;
    if (partIndex < 0 || partIndex >= int(parts.size()))
        throw std::out_of_range("Plex part position out of range");
    const Json& part = parts[partIndex];

    std::vector<Json> streams;
    for (const Json& st : maps(part, "Stream", false))
        if (!st.contains("embeddedInVideo"))
            streams.push_back(st);
    auto matching = [&](std::int64_t index) -> std::optional<Json> {
        for (const Json& st : streams)
            if (matchesIndex(st, index))
                return st;
        return std::nullopt;
    };
    const auto audioIndex = jsonInt(request, "AudioStreamIndex");
    const auto subtitleIndex = jsonInt(request, "SubtitleStreamIndex");

    // Stream selection on the server.
    if (audioIndex || subtitleIndex) {
        QueryPairs select;
        if (audioIndex)
            if (const auto audio = matching(*audioIndex))
                select.append({QStringLiteral("audioStreamID"), textForm(*audio, "id")});
        if (subtitleIndex) {
            const auto subtitle = matching(*subtitleIndex);
            select.append({QStringLiteral("subtitleStreamID"), subtitle ? textForm(*subtitle, "id") : QStringLiteral("0")});
        }
        select.append({QStringLiteral("allParts"), QStringLiteral("1")});
        HttpRequestOptions o;
        o.method = "PUT";
        o.path = QStringLiteral("/library/parts/") + pathSegment(textForm(part, "id"));
        o.query = select;
        co_await http_.fetch(std::move(o));
    }

    std::optional<Json> audio = audioIndex ? matching(*audioIndex) : std::nullopt;
    if (!audio)
        for (const Json& st : streams)
            if (numberEquals(st, "streamType", 2) && jsonFlag(st, "selected")) {
                audio = st;
                break;
            }
    std::optional<Json> subtitle;
    if (!subtitleIndex) {
        for (const Json& st : streams)
            if (numberEquals(st, "streamType", 3) && jsonFlag(st, "selected")) {
                subtitle = st;
                break;
            }
    } else if (*subtitleIndex >= 0) {
        subtitle = matching(*subtitleIndex);
    }
    const Json defaultSubtitle = subtitle ? indexOf(*subtitle) : Json(-1);

    const QString session = plexNewSession();
    if (parts.size() > 1) {
        std::int64_t offset = 0;
        for (int i = 0; i < partIndex; ++i)
            if (const Json* d = jsonField(parts[i], "duration"); d && d->is_number())
                offset += d->get<std::int64_t>();
        std::int64_t total = 0;
        if (const Json* d = jsonField(chosen, "duration"); d && d->is_number())
            total = d->get<std::int64_t>();
        parts_[session] = PartSession{ratingKey, offset, total};
    }

    const bool burnIn = subtitle && !subtitle->contains("key") && jsonText(*subtitle, "codec") != QStringLiteral("none");

    QueryPairs query = identity_;
    query.append({QStringLiteral("path"), QStringLiteral("/library/metadata/") + ratingKey});
    query.append({QStringLiteral("mediaIndex"), QString::number(mediaIndex)});
    query.append({QStringLiteral("partIndex"), QString::number(partIndex)});
    query.append({QStringLiteral("protocol"), QStringLiteral("hls")});
    query.append({QStringLiteral("fastSeek"), QStringLiteral("1")});
    const Json* directPlayFlag = jsonField(request, "EnableDirectPlay");
    const Json* directStreamFlag = jsonField(request, "EnableDirectStream");
    const bool noDirectPlay = directPlayFlag && directPlayFlag->is_boolean() && !directPlayFlag->get<bool>();
    const bool noDirectStream = directStreamFlag && directStreamFlag->is_boolean() && !directStreamFlag->get<bool>();
    query.append({QStringLiteral("directPlay"), noDirectPlay ? QStringLiteral("0") : QStringLiteral("1")});
    query.append({QStringLiteral("directStream"), noDirectStream ? QStringLiteral("0") : QStringLiteral("1")});
    query.append({QStringLiteral("directStreamAudio"), noDirectStream ? QStringLiteral("0") : QStringLiteral("1")});
    if (const auto bitrate = jsonInt(request, "MaxStreamingBitrate"))
        query.append({QStringLiteral("maxVideoBitrate"), QString::number(*bitrate / 1000)});
    query.append({QStringLiteral("subtitles"), QStringLiteral("none")});
    query.append({QStringLiteral("X-Plex-Platform"), QStringLiteral("Generic")});
    std::optional<Json> profile;
    if (const Json* p = jsonField(request, "DeviceProfile"))
        profile = *p;
    query.append({QStringLiteral("X-Plex-Client-Profile-Extra"), plexClientProfile(profile)});

    const QString base = jsonText(*item, "type") == QStringLiteral("track") ? QStringLiteral("/music/:/transcode/universal")
                                                                             : QStringLiteral("/video/:/transcode/universal");
    const Decision decision = co_await decide(base, query, itemId);

    QueryPairs sessionQuery = query;
    setValue(sessionQuery, QStringLiteral("directPlay"), QStringLiteral("0"));
    if (burnIn)
        setValue(sessionQuery, QStringLiteral("subtitles"), QStringLiteral("burn"));
    sessionQuery.append({QStringLiteral("session"), session});
    sessionQuery.append({QStringLiteral("X-Plex-Session-Identifier"), session});
    if (!decision.directPlay)
        co_await decide(base, sessionQuery, itemId);

    Json source;
    if (partRef)
        source = plexPartItem(*item, partRef->mediaIndex, partRef->partIndex)["MediaSources"][0];
    else
        source = plexItemToJellyfin(*item)["MediaSources"][mediaIndex];
    source["Path"] = raw(part, "key");
    source["SupportsDirectPlay"] = decision.directPlay;
    source["SupportsTranscoding"] = !decision.directPlay;
    if (!decision.directPlay) {
        source["TranscodingUrl"] = s(base + QStringLiteral("/start.m3u8?") + plexQueryText(sessionQuery));
        source["TranscodeReasons"] = decision.reasons ? Json::array({s(*decision.reasons)}) : Json::array();
    }
    source["DefaultAudioStreamIndex"] = audio ? indexOf(*audio) : Json();
    source["DefaultSubtitleStreamIndex"] = defaultSubtitle;
    if (!decision.directPlay && burnIn) {
        Json replaced = Json::array();
        for (Json st : source["MediaStreams"]) {
            if (st.value("Type", std::string()) == "Subtitle" && st.contains("Index") && st["Index"] == defaultSubtitle)
                st["DeliveryMethod"] = "Encode";
            replaced.push_back(std::move(st));
        }
        source["MediaStreams"] = std::move(replaced);
    }
    Json result = Json::object();
    result["PlaySessionId"] = s(session);
    result["MediaSources"] = Json::array({std::move(source)});
    co_return result;
}

QCoro::Task<Json> PlexPlaybackApi::livePlaybackInfo(QString itemId, QString source, QString channel, Json request)
{
    std::optional<Json> profile;
    if (const Json* p = jsonField(request, "DeviceProfile"))
        profile = *p;
    auto liveSource = [&](const QString& url) {
        Json m = Json::object();
        m["Id"] = s(itemId);
        m["SupportsDirectPlay"] = false;
        m["SupportsTranscoding"] = true;
        m["TranscodingUrl"] = s(url);
        m["Container"] = "ts";
        m["MediaStreams"] = Json::array();
        return m;
    };
    if (source == QLatin1String("plex")) {
        QueryPairs query{{QStringLiteral("includeAllStreams"), QStringLiteral("1")}};
        query.append(identity_);
        Json result = Json::object();
        result["MediaSources"] = Json::array(
            {liveSource(freeGuideBase_() + QStringLiteral("/library/parts/") + pathSegment(channel) + QStringLiteral(".m3u8?") + plexQueryText(query))});
        co_return result;
    }

    const QString session = plexNewSession();
    HttpRequestOptions tune;
    tune.method = "POST";
    tune.path = QStringLiteral("/livetv/dvrs/") + pathSegment(source) + QStringLiteral("/channels/")
        + QString::fromLatin1(QUrl::toPercentEncoding(channel)) + QStringLiteral("/tune");
    tune.query = {{QStringLiteral("X-Plex-Session-Identifier"), session}};
    tune.receiveTimeout = std::chrono::seconds(300);
    const HttpResponse answer = co_await http_.fetch(std::move(tune));
    const Json container = plexContainerOf(answer.data);
    Json metadata;
    if (const auto subscription = first(container, "MediaSubscription"))
        if (const auto grab = first(*subscription, "MediaGrabOperation"))
            if (const Json* m = jsonObject(*grab, "Metadata"))
                metadata = *m;
    const Json* key = jsonField(metadata, "key");
    if (!key || !key->is_string())
        throw StateError(s(jsonText(container, "message").value_or(QStringLiteral("Plex couldn't tune ") + itemId)));
    const QString programme = q(key->get<std::string>());

    QueryPairs query = identity_;
    query.append({QStringLiteral("path"), programme});
    query.append({QStringLiteral("hasMDE"), QStringLiteral("1")});
    query.append({QStringLiteral("mediaIndex"), QStringLiteral("0")});
    query.append({QStringLiteral("partIndex"), QStringLiteral("0")});
    query.append({QStringLiteral("protocol"), QStringLiteral("hls")});
    query.append({QStringLiteral("fastSeek"), QStringLiteral("1")});
    query.append({QStringLiteral("directPlay"), QStringLiteral("0")});
    query.append({QStringLiteral("directStream"), QStringLiteral("1")});
    query.append({QStringLiteral("directStreamAudio"), QStringLiteral("1")});
    query.append({QStringLiteral("X-Plex-Incomplete-Segments"), QStringLiteral("1")});
    if (const auto bitrate = jsonInt(request, "MaxStreamingBitrate"); bitrate && *bitrate < 20000000)
        query.append({QStringLiteral("maxVideoBitrate"), QString::number(*bitrate / 1000)});
    query.append({QStringLiteral("session"), session});
    query.append({QStringLiteral("X-Plex-Session-Identifier"), session});
    query.append({QStringLiteral("X-Plex-Platform"), QStringLiteral("Generic")});
    query.append({QStringLiteral("X-Plex-Client-Profile-Extra"), plexClientProfile(profile)});
    co_await get(QStringLiteral("/video/:/transcode/universal/decision"), query);

    live_[session] = LiveSession{programme, raw(metadata, "ratingKey")};
    Json result = Json::object();
    result["PlaySessionId"] = s(session);
    result["MediaSources"] =
        Json::array({liveSource(QStringLiteral("/video/:/transcode/universal/start.m3u8?") + plexQueryText(query))});
    co_return result;
}

QString PlexPlaybackApi::getStreamUrl(const QString&, const QString&, const std::optional<QString>&)
{
    throw UnsupportedOperationError("Plex stream URLs come from getPlaybackInfo, which picks the file part");
}

QCoro::Task<void> PlexPlaybackApi::timeline(Json report, QString state)
{
    const bool stopped = state == QLatin1String("stopped");
    const auto sessionId = jsonText(report, "PlaySessionId");
    const std::int64_t position = ticksToMs(report, "PositionTicks").value_or(0);

    if (sessionId) {
        if (const auto it = live_.find(*sessionId); it != live_.end()) {
            const LiveSession entry = it->second;
            if (stopped)
                live_.erase(it);
            const QueryPairs params = {{QStringLiteral("ratingKey"), textForm(&entry.ratingKey)},
                                       {QStringLiteral("key"), entry.key},
                                       {QStringLiteral("state"), state},
                                       {QStringLiteral("hasMDE"), QStringLiteral("1")},
                                       {QStringLiteral("time"), QString::number(position)},
                                       {QStringLiteral("X-Plex-Session-Identifier"), *sessionId}};
            co_await get(QStringLiteral("/:/timeline"), params);
            co_return;
        }
    }
    if (plexChannelOf(textForm(report, "ItemId")))
        co_return;

    std::optional<PartSession> entry;
    if (sessionId)
        if (const auto it = parts_.find(*sessionId); it != parts_.end()) {
            entry = it->second;
            if (stopped)
                parts_.erase(it);
        }
    const QString ratingKey = entry ? entry->key : textForm(report, "ItemId");
    std::optional<std::int64_t> duration = entry ? std::optional<std::int64_t>(entry->total) : ticksToMs(report, "RunTimeTicks");
    std::int64_t time = (entry ? entry->offset : 0) + position;
    if (duration && time > *duration)
        time = *duration;
    QueryPairs query{{QStringLiteral("ratingKey"), ratingKey},
                     {QStringLiteral("key"), QStringLiteral("/library/metadata/") + ratingKey},
                     {QStringLiteral("state"), state},
                     {QStringLiteral("time"), QString::number(time)}};
    if (duration)
        query.append({QStringLiteral("duration"), QString::number(*duration)});
    if (sessionId)
        query.append({QStringLiteral("X-Plex-Session-Identifier"), *sessionId});
    co_await get(QStringLiteral("/:/timeline"), query);
}

QCoro::Task<void> PlexPlaybackApi::reportPlaybackStart(Json report)
{
    co_await timeline(std::move(report), QStringLiteral("playing"));
}

QCoro::Task<void> PlexPlaybackApi::reportPlaybackProgress(Json report)
{
    const bool paused = jsonFlag(report, "IsPaused");
    co_await timeline(std::move(report), paused ? QStringLiteral("paused") : QStringLiteral("playing"));
}

QCoro::Task<void> PlexPlaybackApi::reportPlaybackStopped(Json report)
{
    const Json* runtime = jsonField(report, "RunTimeTicks");
    const Json* position = jsonField(report, "PositionTicks");
    const double runTicks = runtime && runtime->is_number() ? runtime->get<double>() : 0;
    const double positionTicks = position && position->is_number() ? position->get<double>() : 0;
    if (!has(report, "PlaySessionId") && runTicks > 0 && positionTicks >= 0.9 * runTicks) {
        const QueryPairs params = {{QStringLiteral("key"), textForm(report, "ItemId")}, {QStringLiteral("identifier"), kPlexLibraryProvider}};
        co_await get(QStringLiteral("/:/scrobble"), params);
        co_return;
    }
    co_await timeline(std::move(report), QStringLiteral("stopped"));
}

QCoro::Task<void> PlexPlaybackApi::stopActiveEncodings(QString, std::optional<QString> playSessionId)
{
    if (!playSessionId)
        co_return;
    const QueryPairs params = {{QStringLiteral("session"), *playSessionId}};
    co_await get(QStringLiteral("/video/:/transcode/universal/stop"), params);
}

QCoro::Task<void> PlexPlaybackApi::closeLiveStream(QString)
{
    co_return;
}

} // namespace orvane
