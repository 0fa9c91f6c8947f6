#include "app/util/util_messages.h"

#include <QHash>

namespace orvane {
namespace {

class EnglishUtilMessages final : public UtilMessages {
public:
    EnglishUtilMessages()
    {
        const std::pair<const char*, const char*> rows[] = {
            {"justNow", "Just now"},
            {"minutesAgo", "%1m ago"},
            {"hoursAgo", "%1h ago"},
            {"daysAgo", "%1d ago"},
            {"endsAt", "Ends at %1"},
            {"transcodeAudioCodecWithCodec", "Audio codec (%1) is not supported directly."},
            {"transcodeAudioCodecNotSupported", "Audio codec is not supported."},
            {"transcodeAudioCodecHintPassthrough",
             "Tip: If your audio receiver or soundbar supports %1, enable Audio Passthrough in Audio settings."},
            {"transcodeAudioChannelsExceeded", "Audio channel count (%1ch) exceeds the player limit."},
            {"transcodeAudioChannelsNotSupported", "Number of audio channels is not supported."},
            {"transcodeAudioChannelsHint", "Tip: Adjust 'Max Audio Channels' or multichannel downmixing in Audio settings."},
            {"transcodeBitrateExceededWithValues", "File bitrate (%1) exceeds the configured streaming limit (%2)."},
            {"transcodeContainerBitrateExceedsLimit", "File bitrate exceeds player streaming limit."},
            {"transcodeVideoBitrateExceedsLimit", "Video bitrate exceeds streaming limit."},
            {"transcodeBitrateHint", "Tip: Increase 'Maximum Bitrate' in Playback settings to allow direct streaming."},
            {"transcodeAudioBitrateExceedsLimit", "Audio bitrate exceeds streaming limit."},
            {"transcodeVideoResolutionNotSupported", "Video resolution is not supported by this device."},
            {"transcodeResolutionHint", "Tip: Increase 'Maximum Resolution' in Playback settings to allow direct streaming."},
            {"transcodeVideoRangeNotSupported", "Video dynamic range (e.g. Dolby Vision / HDR) is not supported by this display."},
            {"transcodeDolbyVisionProfile7ElDisabled", "Dolby Vision Profile 7 enhancement layer direct play is disabled."},
            {"transcodeDolbyVisionProfile7ElHint",
             "Tip: Enable 'Dolby Vision Profile 7 Direct Play' in Playback settings if your display supports it."},
            {"transcodeDisplayReportsNoHdr", "Connected display does not report support for HDR or Dolby Vision."},
            {"transcodeDolbyVisionFallbackPreferenceTranscode",
             "Transcoding is preferred for Dolby Vision fallback per user settings."},
            {"transcodeDolbyVisionFallbackHint",
             "Tip: Set 'Dolby Vision Fallback' to 'Play as HDR10' in Playback settings to avoid transcoding."},
            {"transcodeDisplayLacksHdr10ForFallback", "Connected display lacks HDR10 support needed for Dolby Vision fallback."},
            {"transcodeContainerNotSupported", "Container format is not supported by the player."},
            {"transcodeVideoCodecNotSupported", "Video codec is not supported."},
            {"transcodeAudioProfileNotSupported", "Audio profile is not supported."},
            {"transcodeVideoProfileNotSupported", "Video profile is not supported."},
            {"transcodeVideoLevelNotSupported", "Video level is not supported."},
            {"transcodeVideoBitDepthNotSupported", "Video bit depth is not supported."},
            {"transcodeVideoFramerateNotSupported", "Video framerate is not supported."},
            {"transcodeAudioSampleRateNotSupported", "Audio sample rate is not supported."},
            {"transcodeAudioBitDepthNotSupported", "Audio bit depth is not supported."},
            {"transcodeRefFramesNotSupported", "Video reference frames exceed player limits."},
            {"transcodeAnamorphicVideoNotSupported", "Anamorphic video is not supported."},
            {"transcodeInterlacedVideoNotSupported", "Interlaced video is not supported."},
            {"transcodeSecondaryAudioNotSupported", "Secondary audio stream requires transcoding."},
            {"transcodeDirectPlayError", "Direct play is not supported for this media format."},
            {"transcodeSubtitleNotSupportedWithCodec", "Subtitle format (%1) is not supported directly and must be burned in."},
            {"transcodeSubtitleBurnInAssDisabled", "ASS/SSA subtitles require transcoding because direct play is turned off."},
            {"transcodeSubtitleBurnInAssHint",
             "Tip: Enable 'ASS/SSA Direct Play' in Playback settings to play directly without transcoding."},
            {"transcodeSubtitleBurnInPgsDisabled", "PGS subtitles require transcoding because direct play is turned off."},
            {"transcodeSubtitleBurnInPgsHint",
             "Tip: Enable 'PGS Direct Play' in Playback settings to play directly without transcoding."},
            {"transcodeSubtitleCodecNotSupported", "Subtitle format is not supported (requires burning)."},
            {"aiTranslated", "AI Translated"},
            {"machineTranslated", "Machine Translated"},
            {"hearingImpaired", "SDH"},
            {"forced", "Forced"},
            {"perfectMatch", "Perfect match"},
            {"downloadsCount", "%1 downloads"},
            {"framerateFps", "%1 fps"},
            {"search", "Search"},
            {"download", "Download"},
            {"remoteSubtitlePermissionError",
             "Remote subtitle %1 requires the Jellyfin subtitle management permission for this user."},
            {"remoteSubtitleNotFoundError", "This item could not be found on the server for remote subtitle %1."},
            {"remoteSubtitleDetailError", "Remote subtitle %1 failed: %2"},
            {"remoteSubtitleHttpError", "Remote subtitle %1 failed (HTTP %2)."},
            {"remoteSubtitleGenericError", "Failed to %1 remote subtitles."},
        };
        for (const auto& [key, value] : rows)
            texts_.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    }

    QString text(const QString& key, const QStringList& args) const override
    {
        const auto it = texts_.constFind(key);
        if (it == texts_.cend())
            return key;
        QString out = *it;
        // Replace placeholders in one pass so argument text is never re-scanned.
        QString result;
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (out[i] == QLatin1Char('%') && i + 1 < out.size() && out[i + 1].isDigit()) {
                const int n = out[i + 1].digitValue();
                if (n >= 1 && n <= args.size()) {
                    result += args[n - 1];
                    ++i;
                    continue;
                }
            }
            result += out[i];
        }
        return result;
    }

private:
    QHash<QString, QString> texts_;
};

} // namespace

const UtilMessages& englishUtilMessages()
{
    static const EnglishUtilMessages messages;
    return messages;
}

} // namespace orvane
