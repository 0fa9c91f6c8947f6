#include "server_plex/plex_media_sources.h"

#include "server_plex/plex_json.h"

namespace orvane {

using namespace plexjson;

std::vector<Json> plexParts(const std::optional<Json>& media)
{
    if (!media)
        return {};
    return maps(*media, "Part");
}

namespace {

bool isOneOf(const Json& map, const char* key, std::initializer_list<int> values)
{
    for (int v : values)
        if (numberEquals(map, key, v))
            return true;
    return false;
}

QString lowerText(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    return v && v->is_string() ? q(v->get<std::string>()).toLower() : QString();
}

std::optional<int> streamType(const Json& stream)
{
    for (int t : {1, 2, 3})
        if (numberEquals(stream, "streamType", t))
            return t;
    return std::nullopt;
}

Json streamMap(const Json& st, int type)
{
    Json m = Json::object();
    m["Index"] = has(st, "index") ? raw(st, "index") : raw(st, "id");
    m["Type"] = type == 1 ? "Video" : type == 2 ? "Audio" : "Subtitle";
    auto copy = [&](const char* from, const char* to) {
        if (has(st, from))
            m[to] = raw(st, from);
    };
    copy("codec", "Codec");
    copy("languageCode", "Language");
    copy("displayTitle", "DisplayTitle");
    copy("title", "Title");
    m["IsDefault"] = jsonFlag(st, "default");
    m["IsForced"] = jsonFlag(st, "forced");
    m["IsHearingImpaired"] = jsonFlag(st, "hearingImpaired");
    m["IsExternal"] = has(st, "key");
    if (const Json* key = jsonField(st, "key"); key && key->is_string()) {
        m["DeliveryUrl"] = *key;
        m["DeliveryMethod"] = "External";
        m["SupportsExternalStream"] = true;
    }
    copy("width", "Width");
    copy("height", "Height");
    copy("channels", "Channels");
    if (const Json* br = jsonField(st, "bitrate"); br && br->is_number_integer())
        m["BitRate"] = br->get<std::int64_t>() * 1000;
    copy("profile", "Profile");
    if (const Json* fr = jsonField(st, "frameRate"); fr && fr->is_number()) {
        m["RealFrameRate"] = fr->get<double>();
        m["AverageFrameRate"] = fr->get<double>();
    }
    copy("bitDepth", "BitDepth");
    copy("level", "Level");
    copy("samplingRate", "SampleRate");
    copy("audioChannelLayout", "ChannelLayout");
    copy("DOVIProfile", "DvProfile");
    copy("DOVIBLCompatID", "DvBlSignalCompatibilityId");
    if (type == 1) {
        m["IsInterlaced"] = jsonText(st, "scanType") == QStringLiteral("interlaced");
        const Json range = plexVideoRange(st);
        m["VideoRange"] = range["VideoRange"];
        m["VideoRangeType"] = range["VideoRangeType"];
    }
    return m;
}

} // namespace

Json plexVideoRange(const Json& st)
{
    const QString transfer = lowerText(st, "colorTrc");
    const QString smpte = QStringLiteral("smpte2084");
    const QString hlg = QStringLiteral("arib-std-b67");
    const QString base = (transfer == smpte || transfer == hlg) ? QStringLiteral("HDR") : QStringLiteral("SDR");
    const bool hdr10Plus = jsonFlag(st, "HDR10PlusPresent");
    auto answer = [](const QString& range, const QString& type) {
        return Json{{"VideoRange", s(range)}, {"VideoRangeType", s(type)}};
    };

    const bool dolbyVision = isOneOf(st, "DOVIProfile", {5, 7, 8, 10}) && isOneOf(st, "DOVIBLCompatID", {0, 1, 2, 4, 6})
        && jsonFlag(st, "DOVIRPUPresent") && jsonFlag(st, "DOVIBLPresent");
    if (!dolbyVision) {
        if (transfer == smpte)
            return answer(QStringLiteral("HDR"), hdr10Plus ? QStringLiteral("HDR10Plus") : QStringLiteral("HDR10"));
        if (transfer == hlg)
            return answer(QStringLiteral("HDR"), QStringLiteral("HLG"));
        return answer(QStringLiteral("SDR"), QStringLiteral("SDR"));
    }

    const auto profile = jsonField(st, "DOVIProfile")->get<double>();
    const auto compat = jsonField(st, "DOVIBLCompatID")->get<double>();
    QString range;
    QString type;
    if (profile == 5) {
        range = QStringLiteral("HDR"), type = QStringLiteral("DOVI");
    } else if (profile == 10 && compat == 0) {
        range = QStringLiteral("HDR"), type = QStringLiteral("DOVI");
    } else if (profile == 7) {
        range = QStringLiteral("HDR"), type = QStringLiteral("DOVIWithEL");
    } else if (compat == 1) {
        range = QStringLiteral("HDR"), type = QStringLiteral("DOVIWithHDR10");
    } else if (compat == 4) {
        range = QStringLiteral("HDR"), type = QStringLiteral("DOVIWithHLG");
    } else if (compat == 2) {
        range = QStringLiteral("SDR"), type = QStringLiteral("DOVIWithSDR");
    } else {
        // Profile 8 with 0 or 6, profile 10 with 6.
        range = base, type = QStringLiteral("DOVIInvalid");
    }

    QString expected;
    if (type == QLatin1String("DOVIWithHDR10") || type == QLatin1String("DOVIWithEL"))
        expected = smpte;
    else if (type == QLatin1String("DOVIWithHLG"))
        expected = hlg;
    if (!expected.isEmpty()) {
        const bool signalled = lowerText(st, "colorSpace") == QLatin1String("bt2020nc") && transfer == expected
            && lowerText(st, "colorPrimaries") == QLatin1String("bt2020");
        if (!signalled)
            return answer(base, QStringLiteral("DOVIInvalid"));
    }
    if (hdr10Plus && type == QLatin1String("DOVIWithHDR10"))
        return answer(QStringLiteral("HDR"), QStringLiteral("DOVIWithHDR10Plus"));
    if (hdr10Plus && type == QLatin1String("DOVIWithEL"))
        return answer(QStringLiteral("HDR"), QStringLiteral("DOVIWithELHDR10Plus"));
    return answer(range, type);
}

Json plexStreams(const std::optional<Json>& part)
{
    Json out = Json::array();
    if (!part)
        return out;
    for (const Json& st : maps(*part, "Stream")) {
        if (st.contains("embeddedInVideo"))
            continue;
        const auto type = streamType(st);
        if (!type)
            continue;
        out.push_back(streamMap(st, *type));
    }
    return out;
}

Json plexMediaSource(const QString& sourceId, const QString& itemId, const Json& media, const std::optional<Json>& part)
{
    Json m = Json::object();
    m["Id"] = s(sourceId);
    m["ItemId"] = s(itemId);
    if (has(media, "container"))
        m["Container"] = raw(media, "container");
    if (const Json* br = jsonField(media, "bitrate"); br && br->is_number_integer())
        m["Bitrate"] = br->get<std::int64_t>() * 1000;
    const Json* duration = part ? jsonField(*part, "duration") : nullptr;
    if (!duration)
        duration = jsonField(media, "duration");
    if (duration && duration->is_number_integer())
        m["RunTimeTicks"] = duration->get<std::int64_t>() * 10000;
    if (part) {
        if (has(*part, "size"))
            m["Size"] = raw(*part, "size");
        if (has(*part, "file"))
            m["Path"] = raw(*part, "file");
        if (has(*part, "key"))
            m["DirectStreamUrl"] = raw(*part, "key");
    }
    m["MediaStreams"] = plexStreams(part);
    return m;
}

} // namespace orvane
