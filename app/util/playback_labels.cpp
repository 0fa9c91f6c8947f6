#include "app/util/playback_labels.h"

#include <QHash>

#include <cmath>

#include "app/util/time_format.h"
#include <nlohmann/json.hpp>

namespace orvane {

QString DirectPlayReasonItem::toString() const
{
    if (!hintLabel)
        return reasonLabel;
    return reasonLabel + QStringLiteral(" (Hint: ") + *hintLabel + QLatin1Char(')');
}

namespace {

QString mbps(std::int64_t bitsPerSecond)
{
    return QString::number(double(bitsPerSecond) / 1'000'000.0, 'f', 1) + QStringLiteral(" Mbps");
}

// Codes whose text is a plain catalogue entry, for both the reason table and transcode labels.
const QHash<QString, QString>& plainReasonKeys()
{
    static const QHash<QString, QString> keys = {
        {"ContainerNotSupported", "transcodeContainerNotSupported"},
        {"VideoCodecNotSupported", "transcodeVideoCodecNotSupported"},
        {"AudioProfileNotSupported", "transcodeAudioProfileNotSupported"},
        {"VideoProfileNotSupported", "transcodeVideoProfileNotSupported"},
        {"VideoLevelNotSupported", "transcodeVideoLevelNotSupported"},
        {"VideoBitDepthNotSupported", "transcodeVideoBitDepthNotSupported"},
        {"VideoFramerateNotSupported", "transcodeVideoFramerateNotSupported"},
        {"AudioSampleRateNotSupported", "transcodeAudioSampleRateNotSupported"},
        {"AudioBitDepthNotSupported", "transcodeAudioBitDepthNotSupported"},
        {"RefFramesNotSupported", "transcodeRefFramesNotSupported"},
        {"AnamorphicVideoNotSupported", "transcodeAnamorphicVideoNotSupported"},
        {"InterlacedVideoNotSupported", "transcodeInterlacedVideoNotSupported"},
        {"SecondaryAudioNotSupported", "transcodeSecondaryAudioNotSupported"},
        {"DirectPlayError", "transcodeDirectPlayError"},
        {"VideoRangeNotSupported", "transcodeVideoRangeNotSupported"},
        {"displayReportsNoHdr", "transcodeDisplayReportsNoHdr"},
        {"displayLacksHdr10ForFallback", "transcodeDisplayLacksHdr10ForFallback"},
    };
    return keys;
}

} // namespace

DirectPlayReasonItem formatDirectPlayReason(const DirectPlayFailureDetail& d, const UtilMessages& m,
                                            const DirectPlayLabelPreferences& p)
{
    const std::optional<QString> codec = d.codec ? std::optional<QString>(d.codec->toUpper()) : std::nullopt;
    const bool hasCodec = codec && !codec->isEmpty();
    const QString& code = d.reasonCode;
    auto t = [&](const char* key, const QStringList& args = {}) { return m.text(QString::fromLatin1(key), args); };

    if (code == QLatin1String("AudioCodecNotSupported")) {
        DirectPlayReasonItem item{hasCodec ? t("transcodeAudioCodecWithCodec", {*codec}) : t("transcodeAudioCodecNotSupported"), {}};
        if (hasCodec && (p.audioPassthroughMode == AudioPassthroughMode::disabled || p.audioPassthroughMode == AudioPassthroughMode::auto_))
            item.hintLabel = t("transcodeAudioCodecHintPassthrough", {*codec});
        return item;
    }
    if (code == QLatin1String("AudioChannelsNotSupported"))
        return {d.audioChannels ? t("transcodeAudioChannelsExceeded", {QString::number(*d.audioChannels)})
                                : t("transcodeAudioChannelsNotSupported"),
                t("transcodeAudioChannelsHint")};
    if (code == QLatin1String("SubtitleCodecNotSupported")) {
        const QString c = d.codec.value_or(QString()).toLower();
        if (c.contains(QLatin1String("ass")) || c.contains(QLatin1String("ssa"))) {
            if (p.assDirectPlay)
                return {t("transcodeSubtitleNotSupportedWithCodec", {hasCodec ? *codec : QStringLiteral("ASS")}), {}};
            return {t("transcodeSubtitleBurnInAssDisabled"), t("transcodeSubtitleBurnInAssHint")};
        }
        if (c.contains(QLatin1String("pgs"))) {
            if (p.pgsDirectPlay)
                return {t("transcodeSubtitleNotSupportedWithCodec", {QStringLiteral("PGS")}), {}};
            return {t("transcodeSubtitleBurnInPgsDisabled"), t("transcodeSubtitleBurnInPgsHint")};
        }
        return {hasCodec ? t("transcodeSubtitleNotSupportedWithCodec", {*codec}) : t("transcodeSubtitleCodecNotSupported"), {}};
    }
    if (code == QLatin1String("ContainerBitrateExceedsLimit") || code == QLatin1String("VideoBitrateExceedsLimit")) {
        QString reason;
        if (d.bitrate && d.bitrateLimit)
            reason = t("transcodeBitrateExceededWithValues", {mbps(*d.bitrate), mbps(*d.bitrateLimit)});
        else
            reason = code == QLatin1String("ContainerBitrateExceedsLimit") ? t("transcodeContainerBitrateExceedsLimit")
                                                                           : t("transcodeVideoBitrateExceedsLimit");
        return {reason, t("transcodeBitrateHint")};
    }
    if (code == QLatin1String("AudioBitrateExceedsLimit"))
        return {t("transcodeAudioBitrateExceedsLimit"), t("transcodeBitrateHint")};
    if (code == QLatin1String("VideoResolutionNotSupported"))
        return {t("transcodeVideoResolutionNotSupported"), t("transcodeResolutionHint")};
    if (code == QLatin1String("dolbyVisionProfileNotDirectPlayable"))
        return {t("transcodeDolbyVisionProfile7ElDisabled"), t("transcodeDolbyVisionProfile7ElHint")};
    if (code == QLatin1String("dolbyVisionFallbackPreferenceTranscode"))
        return {t("transcodeDolbyVisionFallbackPreferenceTranscode"), t("transcodeDolbyVisionFallbackHint")};
    if (const auto it = plainReasonKeys().constFind(code); it != plainReasonKeys().cend())
        return {m.text(*it), {}};
    return {code, {}};
}

QString transcodeReasonLabel(const QString& code, const UtilMessages& m)
{
    static const QHash<QString, QString> keys = {
        {"ContainerNotSupported", "transcodeContainerNotSupported"},
        {"VideoCodecNotSupported", "transcodeVideoCodecNotSupported"},
        {"AudioCodecNotSupported", "transcodeAudioCodecNotSupported"},
        {"SubtitleCodecNotSupported", "transcodeSubtitleCodecNotSupported"},
        {"AudioProfileNotSupported", "transcodeAudioProfileNotSupported"},
        {"VideoProfileNotSupported", "transcodeVideoProfileNotSupported"},
        {"VideoLevelNotSupported", "transcodeVideoLevelNotSupported"},
        {"VideoResolutionNotSupported", "transcodeVideoResolutionNotSupported"},
        {"VideoBitDepthNotSupported", "transcodeVideoBitDepthNotSupported"},
        {"VideoFramerateNotSupported", "transcodeVideoFramerateNotSupported"},
        {"ContainerBitrateExceedsLimit", "transcodeContainerBitrateExceedsLimit"},
        {"VideoBitrateExceedsLimit", "transcodeVideoBitrateExceedsLimit"},
        {"AudioBitrateExceedsLimit", "transcodeAudioBitrateExceedsLimit"},
        {"AudioChannelsNotSupported", "transcodeAudioChannelsNotSupported"},
    };
    const auto it = keys.constFind(code);
    return it == keys.cend() ? code : m.text(*it);
}

std::vector<DirectPlayReasonItem> buildDirectPlayReasonItems(
    const DirectPlayFailureResolver& resolve, const Json& deviceProfile, const UtilMessages& messages,
    std::optional<std::int64_t> bitrateLimit, const Json& summary, const DirectPlayLabelPreferences& preferences,
    std::optional<std::int64_t> selectedAudioIndex, std::optional<std::int64_t> selectedSubtitleIndex,
    const QStringList& transcodeReasons)
{
    std::vector<Json> streams;
    if (summary.contains("MediaStreams") && summary["MediaStreams"].is_array())
        streams = jsonMaps(summary, "MediaStreams");
    const auto container = jsonText(summary, "Container");
    std::optional<std::int64_t> sourceBitrate;
    if (const auto b = jsonNumber(summary, "Bitrate"); b && std::isfinite(*b))
        sourceBitrate = std::int64_t(std::trunc(*b));
    std::vector<DirectPlayReasonItem> out;
    for (const auto& detail : resolve(selectedAudioIndex, container, deviceProfile, bitrateLimit, streams, transcodeReasons,
                                      sourceBitrate, selectedSubtitleIndex))
        out.push_back(formatDirectPlayReason(detail, messages, preferences));
    return out;
}

std::optional<QString> audioLabelFromProfileCodec(const std::optional<QString>& profile, const std::optional<QString>& codec)
{
    const std::optional<QString> p = profile ? std::optional<QString>(profile->trimmed().toLower()) : std::nullopt;
    if (p && p->contains(QLatin1String("atmos")))
        return QStringLiteral("Atmos");
    const QString c = codec.value_or(QString()).trimmed().toLower();
    if (c.isEmpty())
        return std::nullopt;
    const bool dts = c == QLatin1String("dts") || c == QLatin1String("dca") || c.startsWith(QLatin1String("dts"))
        || c.startsWith(QLatin1String("dca"));
    if (!dts)
        return c.toUpper();
    if (!p)
        return QStringLiteral("DTS");
    if (p->contains(QLatin1String("dts:x")) || p->contains(QLatin1String("dtsx")))
        return QStringLiteral("DTS:X");
    if (p->contains(QLatin1String("hd ma")) || p->contains(QLatin1String("hd-ma")) || p->contains(QLatin1String("master audio")))
        return QStringLiteral("DTS-HD MA");
    if (p->contains(QLatin1String("hd hra")) || p->contains(QLatin1String("hd-hra")) || p->contains(QLatin1String("high resolution")))
        return QStringLiteral("DTS-HD HRA");
    if (p->contains(QLatin1String("hd")))
        return QStringLiteral("DTS-HD");
    return QStringLiteral("DTS");
}

QStringList videoStreamSummary(const Json& stream, const QString& fallbackCodec)
{
    QStringList parts;
    const auto rawCodec = jsonTextForm(stream, "Codec");
    QString codec = rawCodec ? rawCodec->toUpper() : fallbackCodec;
    if (const auto profile = jsonTextForm(stream, "Profile"); profile && !profile->isEmpty())
        codec += QStringLiteral(" (") + *profile + QLatin1Char(')');
    parts << codec;
    const auto width = jsonTextForm(stream, "Width");
    const auto height = jsonTextForm(stream, "Height");
    if (width && height)
        parts << *width + QStringLiteral(" x ") + *height;
    for (const char* key : {"RealFrameRate", "AverageFrameRate"}) {
        if (const auto text = jsonTextForm(stream, key)) {
            bool ok = false;
            const double rate = text->toDouble(&ok);
            if (ok) {
                parts << QString::number(rate, 'f', 3) + QStringLiteral(" fps");
                break;
            }
        }
    }
    if (const auto depth = jsonInt(stream, "BitDepth"))
        parts << QString::number(*depth) + QStringLiteral("-bit");
    if (const auto range = jsonTextForm(stream, "VideoRange"); range && !range->isEmpty()) {
        QString text = *range;
        if (const auto type = jsonTextForm(stream, "VideoRangeType"); type && !type->isEmpty())
            text += QStringLiteral(" (") + *type + QLatin1Char(')');
        parts << text;
    }
    return parts;
}

std::vector<Json> mediaSourceStreams(const Json& source)
{
    return jsonMaps(source, "MediaStreams");
}

std::optional<QString> formatMediaSourceSize(std::int64_t bytes)
{
    if (bytes <= 0)
        return std::nullopt;
    const double m = double(bytes) / 1048576.0;
    // Compared as printed: 999.4 MB still reads "999 MB", 999.5 MB and up switch to GB.
    if (std::llround(m) > 999)
        return QString::number(m / 1024.0, 'f', 2) + QStringLiteral(" GB");
    return QString::number(std::llround(m)) + QStringLiteral(" MB");
}

QString streamLanguageLabel(const std::optional<QString>& language, const QString& fallback)
{
    if (language && !language->isEmpty())
        return language->toUpper();
    return fallback;
}

QString formatPlaybackDuration(std::chrono::milliseconds d)
{
    const std::int64_t total = std::max<std::int64_t>(0, d.count()) / 1000;
    const std::int64_t h = total / 3600, m = (total % 3600) / 60, s = total % 60;
    if (h == 0)
        return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString formatRuntimeShort(std::chrono::milliseconds d)
{
    const std::int64_t total = std::max<std::int64_t>(0, d.count()) / 1000;
    const std::int64_t h = total / 3600, m = (total % 3600) / 60;
    if (h == 0)
        return QString::number(m) + QLatin1Char('m');
    if (m == 0)
        return QString::number(h) + QLatin1Char('h');
    return QStringLiteral("%1h %2m").arg(h).arg(m);
}

QString formatPlaybackEndsAt(const UtilMessages& messages, std::chrono::milliseconds total,
                             std::chrono::milliseconds position, bool use24h, double speed, const QDateTime& now)
{
    if (total.count() <= 0)
        return QString(QLatin1String(""));
    const auto remaining = total - position;
    if (remaining.count() <= 0)
        return QString(QLatin1String(""));
    if (!(speed > 0) || !std::isfinite(speed))
        speed = 1.0;
    const std::int64_t ms = std::llround(double(remaining.count()) / speed);
    if (ms <= 0)
        return QString(QLatin1String(""));
    return messages.text(QStringLiteral("endsAt"), {formatClockTime(now.addMSecs(ms), use24h)});
}

QString formatPlaybackTrailingTime(const UtilMessages& messages, std::chrono::milliseconds total,
                                   PlaybackTimeDisplay display, std::chrono::milliseconds position, bool use24h,
                                   double speed, const QDateTime& now)
{
    switch (display) {
    case PlaybackTimeDisplay::endsAt: {
        const QString endsAt = formatPlaybackEndsAt(messages, total, position, use24h, speed, now);
        return endsAt.isEmpty() ? formatPlaybackDuration(total) : endsAt;
    }
    case PlaybackTimeDisplay::timeRemaining:
        if (total.count() > 0)
            return QLatin1Char('-') + formatPlaybackDuration(total - position);
        return formatPlaybackDuration(total);
    case PlaybackTimeDisplay::totalDuration:
        return formatPlaybackDuration(total);
    }
    return formatPlaybackDuration(total);
}

QString formatPlaybackTimeSlot(const UtilMessages& messages, std::chrono::milliseconds total,
                               std::chrono::milliseconds position, PlaybackTimeSlot slot, bool use24h,
                               double playbackSpeed, const QDateTime& now)
{
    switch (slot) {
    case PlaybackTimeSlot::none: return QString(QLatin1String(""));
    case PlaybackTimeSlot::elapsed: return formatPlaybackDuration(position);
    case PlaybackTimeSlot::totalDuration: return formatPlaybackDuration(total);
    case PlaybackTimeSlot::timeRemaining:
        return formatPlaybackTrailingTime(messages, total, PlaybackTimeDisplay::timeRemaining, position, use24h, playbackSpeed, now);
    case PlaybackTimeSlot::endsAt:
        return formatPlaybackTrailingTime(messages, total, PlaybackTimeDisplay::endsAt, position, use24h, playbackSpeed, now);
    case PlaybackTimeSlot::time: return formatClockTime(now, use24h);
    }
    return QString();
}

} // namespace orvane
