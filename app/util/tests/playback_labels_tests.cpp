#include "app/util/playback_labels.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvane;
using namespace std::chrono_literals;

namespace {
DirectPlayReasonItem reason(const char* code, std::optional<QString> codec = {}, DirectPlayLabelPreferences p = {})
{
    DirectPlayFailureDetail d;
    d.reasonCode = code;
    d.codec = codec;
    return formatDirectPlayReason(d, englishUtilMessages(), p);
}
} // namespace

TEST(PlaybackLabels, DirectPlayReasons)
{
    DirectPlayLabelPreferences manual;
    manual.audioPassthroughMode = AudioPassthroughMode::manual;
    EXPECT_EQ(reason("AudioCodecNotSupported", QString("truehd"), manual),
              (DirectPlayReasonItem{"Audio codec (TRUEHD) is not supported directly.", {}}));
    EXPECT_EQ(reason("AudioCodecNotSupported", QString("truehd")).hintLabel,
              QString("Tip: If your audio receiver or soundbar supports TRUEHD, enable Audio Passthrough in Audio settings."));

    DirectPlayFailureDetail bitrate{"VideoBitrateExceedsLimit", {}, {}, 25'000'000, 20'000'000, {}};
    const auto item = formatDirectPlayReason(bitrate, englishUtilMessages(), {});
    EXPECT_EQ(item.toString(), "File bitrate (25.0 Mbps) exceeds the configured streaming limit (20.0 Mbps). "
                               "(Hint: Tip: Increase 'Maximum Bitrate' in Playback settings to allow direct streaming.)");

    EXPECT_EQ(reason("SubtitleCodecNotSupported", QString("ssa")).reasonLabel,
              "Subtitle format (SSA) is not supported directly and must be burned in.");
    DirectPlayLabelPreferences noPgs;
    noPgs.pgsDirectPlay = false;
    const auto pgs = reason("SubtitleCodecNotSupported", QString("pgssub"), noPgs);
    EXPECT_EQ(pgs.reasonLabel, "PGS subtitles require transcoding because direct play is turned off.");
    EXPECT_TRUE(pgs.hintLabel);

    EXPECT_EQ(reason("VideoRangeTypeNotSupported"), (DirectPlayReasonItem{"VideoRangeTypeNotSupported", {}}));
    EXPECT_EQ(reason("audiocodecnotsupported").reasonLabel, "audiocodecnotsupported");
    EXPECT_EQ(transcodeReasonLabel("VideoRangeTypeNotSupported", englishUtilMessages()), "VideoRangeTypeNotSupported");
    EXPECT_EQ(transcodeReasonLabel("AudioCodecNotSupported", englishUtilMessages()), "Audio codec is not supported.");

    // The summary's streams, container and bitrate reach the resolver.
    const Json summary = {{"Container", "mkv"}, {"Bitrate", 8'000'000.7}, {"MediaStreams", {{{"Type", "Video"}}}}};
    const auto items = buildDirectPlayReasonItems(
        [](std::optional<std::int64_t>, std::optional<QString> container, const Json&, std::optional<std::int64_t>,
           const std::vector<Json>& streams, const QStringList&, std::optional<std::int64_t> sourceBitrate,
           std::optional<std::int64_t>) {
            EXPECT_EQ(container, QString("mkv"));
            EXPECT_EQ(streams.size(), 1u);
            EXPECT_EQ(sourceBitrate, 8'000'000);
            return std::vector<DirectPlayFailureDetail>{{"ContainerNotSupported", {}, container, {}, {}, {}}};
        },
        Json::object(), englishUtilMessages(), {}, summary, {}, {}, {}, {"ContainerNotSupported"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].reasonLabel, "Container format is not supported by the player.");
}

TEST(PlaybackLabels, AudioAndVideoFacts)
{
    EXPECT_EQ(audioLabelFromProfileCodec(QString("Dolby TrueHD + Dolby Atmos"), QString("truehd")), "Atmos");
    EXPECT_EQ(audioLabelFromProfileCodec(QString("DTS-HD MA"), QString("dts")), "DTS-HD MA");
    EXPECT_EQ(audioLabelFromProfileCodec(std::nullopt, QString("dca")), "DTS");
    EXPECT_EQ(audioLabelFromProfileCodec(QString("LC"), QString("aac")), "AAC");
    EXPECT_EQ(audioLabelFromProfileCodec(QString("LC"), QString("")), std::nullopt);

    const Json hevc = {{"Codec", "hevc"}, {"Profile", "Main 10"}, {"Width", 3840}, {"Height", 2160},
                       {"RealFrameRate", 23.976}, {"BitDepth", 10}, {"VideoRange", "HDR"}, {"VideoRangeType", "DOVIWithHDR10"}};
    EXPECT_EQ(videoStreamSummary(hevc, "Unknown Codec"),
              QStringList({"HEVC (Main 10)", "3840 x 2160", "23.976 fps", "10-bit", "HDR (DOVIWithHDR10)"}));
    EXPECT_EQ(videoStreamSummary(Json{{"AverageFrameRate", 24}}, "Unknown Codec"), QStringList({"Unknown Codec", "24.000 fps"}));

    EXPECT_EQ(formatMediaSourceSize(0), std::nullopt);
    EXPECT_EQ(formatMediaSourceSize(std::int64_t(999.4 * 1048576)), "999 MB");
    EXPECT_EQ(formatMediaSourceSize(std::int64_t(1000) * 1048576), "0.98 GB");
    EXPECT_EQ(streamLanguageLabel(QString("eng"), "Unknown"), "ENG");
    EXPECT_EQ(streamLanguageLabel(QString(""), "Unknown"), "Unknown");
}

TEST(PlaybackLabels, PlaybackTimes)
{
    EXPECT_EQ(formatPlaybackDuration(0ms), "0:00");
    EXPECT_EQ(formatPlaybackDuration(65s), "1:05");
    EXPECT_EQ(formatPlaybackDuration(3725s), "1:02:05");
    EXPECT_EQ(formatPlaybackDuration(-5s), "0:00");
    EXPECT_EQ(formatRuntimeShort(0s), "0m");
    EXPECT_EQ(formatRuntimeShort(2h), "2h");
    EXPECT_EQ(formatRuntimeShort(65min), "1h 5m");

    const auto& en = englishUtilMessages();
    const QDateTime now(QDate(2024, 1, 1), QTime(20, 0));
    EXPECT_EQ(formatPlaybackEndsAt(en, 60min, 30min, true, 2.0, now), "Ends at 20:15");
    EXPECT_EQ(formatPlaybackEndsAt(en, 60min, 30min, false, 0.0, now), "Ends at 8:30 PM");
    EXPECT_EQ(formatPlaybackEndsAt(en, 60min, 30min, true, std::nan(""), now), "Ends at 20:30");
    EXPECT_EQ(formatPlaybackEndsAt(en, 60min, 61min, true, 1.0, now), "");
    EXPECT_EQ(formatPlaybackTimeSlot(en, 60min, 70min, PlaybackTimeSlot::timeRemaining, true, 1.0, now), "-0:00");
    EXPECT_EQ(formatPlaybackTimeSlot(en, 0ms, 0ms, PlaybackTimeSlot::endsAt, true, 1.0, now), "0:00");
    EXPECT_EQ(formatPlaybackTimeSlot(en, 60min, 5min, PlaybackTimeSlot::elapsed, true), "5:00");
    EXPECT_EQ(formatPlaybackTimeSlot(en, 60min, 5min, PlaybackTimeSlot::none, true), "");
    EXPECT_EQ(formatPlaybackTimeSlot(en, 60min, 5min, PlaybackTimeSlot::time, true, 1.0, now), "20:00");
}
