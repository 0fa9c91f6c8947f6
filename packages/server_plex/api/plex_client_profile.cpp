#include "server_plex/api/plex_client_profile.h"

#include <map>

#include "server_plex/plex_json.h"

namespace orvane {

using namespace plexjson;

namespace {

QString translate(const QString& name)
{
    static const std::map<QString, QString> table{
        {QStringLiteral("ts"), QStringLiteral("mpegts")},   {QStringLiteral("m2ts"), QStringLiteral("mpegts")},
        {QStringLiteral("m4v"), QStringLiteral("mp4")},     {QStringLiteral("m4a"), QStringLiteral("mp4")},
        {QStringLiteral("m4b"), QStringLiteral("mp4")},     {QStringLiteral("ogm"), QStringLiteral("ogg")},
        {QStringLiteral("ogv"), QStringLiteral("ogg")},     {QStringLiteral("oga"), QStringLiteral("ogg")},
        {QStringLiteral("wmv"), QStringLiteral("asf")},     {QStringLiteral("wma"), QStringLiteral("asf")},
        {QStringLiteral("vob"), QStringLiteral("mpeg")},    {QStringLiteral("dts"), QStringLiteral("dca")},
        {QStringLiteral("mpeg"), QStringLiteral("mpeg1video")},
    };
    const auto it = table.find(name);
    return it == table.end() ? name : it->second;
}

QString names(const Json* value, const QString& fallback)
{
    const QString text = value && value->is_string() ? q(value->get<std::string>()) : QString();
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString name = translate(trimmed);
        if (!out.contains(name))
            out << name;
    }
    return out.isEmpty() ? fallback : out.join(QLatin1Char(','));
}

QString names(const Json& map, const char* key, const QString& fallback)
{
    return names(jsonField(map, key), fallback);
}

std::optional<Json> hlsProfile(const Json& profile, const char* type)
{
    for (const Json& t : maps(profile, "TranscodingProfiles", false))
        if (jsonText(t, "Type") == QString::fromLatin1(type) && jsonText(t, "Protocol") == QStringLiteral("hls")
            && jsonText(t, "Container") == QStringLiteral("ts"))
            return t;
    return std::nullopt;
}

std::optional<QString> limitation(const Json& condition)
{
    const QString kind = jsonText(condition, "Condition").value_or(QString());
    const QString property = jsonText(condition, "Property").value_or(QString());
    const QString value = textForm(condition, "Value");
    if (kind == QLatin1String("LessThanEqual")) {
        static const std::map<QString, QString> bounds{
            {QStringLiteral("Width"), QStringLiteral("video.width")},
            {QStringLiteral("Height"), QStringLiteral("video.height")},
            {QStringLiteral("VideoLevel"), QStringLiteral("video.level")},
            {QStringLiteral("VideoBitDepth"), QStringLiteral("video.bitDepth")},
        };
        if (const auto it = bounds.find(property); it != bounds.end())
            return QStringLiteral("type=upperBound&name=") + it->second + QStringLiteral("&value=") + value;
        return std::nullopt;
    }
    if ((kind == QLatin1String("Equals") || kind == QLatin1String("EqualsAny")) && property == QLatin1String("VideoProfile"))
        return QStringLiteral("type=match&name=video.profile&list=") + value;
    return std::nullopt;
}

} // namespace

QString plexClientProfile(const std::optional<Json>& deviceProfile)
{
    const QString videoContainers = QStringLiteral("mkv,mp4,mov,avi,mpegts,webm,asf,ogg,mpeg");
    const QString videoCodecs = QStringLiteral("h264,hevc,mpeg1video,mpeg2video,mpeg4,vc1,vp8,vp9,av1");
    const QString audioCodecs = QStringLiteral("aac,ac3,eac3,mp3,dca,truehd,flac,opus,vorbis,pcm");
    const QString audioContainers = QStringLiteral("mp3,flac,mp4,ogg,wav,aac");
    const Json profile = deviceProfile && deviceProfile->is_object() ? *deviceProfile : Json::object();

    QStringList directives{QStringLiteral("add-settings(DirectPlayStreamSelection=true)")};
    for (const Json& dp : maps(profile, "DirectPlayProfiles", false)) {
        const QString type = jsonText(dp, "Type").value_or(QString());
        if (type == QLatin1String("Video"))
            directives << QStringLiteral("add-direct-play-profile(type=videoProfile&container=") + names(dp, "Container", videoContainers)
                    + QStringLiteral("&videoCodec=") + names(dp, "VideoCodec", videoCodecs) + QStringLiteral("&audioCodec=")
                    + names(dp, "AudioCodec", audioCodecs) + QLatin1Char(')');
        else if (type == QLatin1String("Audio"))
            directives << QStringLiteral("add-direct-play-profile(type=musicProfile&container=") + names(dp, "Container", audioContainers)
                    + QStringLiteral("&audioCodec=") + names(dp, "AudioCodec", audioCodecs) + QLatin1Char(')');
    }
    for (const Json& cp : maps(profile, "CodecProfiles", false)) {
        if (jsonText(cp, "Type") != QStringLiteral("Video"))
            continue;
        if (const Json* apply = jsonField(cp, "ApplyConditions"); apply && apply->is_array() && !apply->empty())
            continue;
        for (const QString& codec : names(cp, "Codec", QStringLiteral("*")).split(QLatin1Char(',')))
            for (const Json& condition : maps(cp, "Conditions", false))
                if (const auto limit = limitation(condition))
                    directives << QStringLiteral("add-limitation(scope=videoCodec&scopeName=") + codec + QLatin1Char('&') + *limit
                            + (jsonFlag(condition, "IsRequired") ? QStringLiteral("&isRequired=true") : QString()) + QLatin1Char(')');
    }
    const auto videoTarget = hlsProfile(profile, "Video");
    const Json none = Json::object();
    directives << QStringLiteral("add-transcode-target(type=videoProfile&context=streaming&protocol=hls&container=mpegts&videoCodec=")
            + names(videoTarget.value_or(none), "VideoCodec", QStringLiteral("h264")) + QStringLiteral("&audioCodec=")
            + names(videoTarget.value_or(none), "AudioCodec", QStringLiteral("aac")) + QLatin1Char(')');
    const auto musicTarget = hlsProfile(profile, "Audio");
    directives << QStringLiteral("add-transcode-target(type=musicProfile&context=streaming&protocol=hls&container=mpegts&audioCodec=")
            + names(musicTarget.value_or(none), "AudioCodec", QStringLiteral("aac")) + QLatin1Char(')');
    return directives.join(QLatin1Char('+'));
}

} // namespace orvane
