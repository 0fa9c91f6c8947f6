#pragma once
// Texts that describe how media plays: direct-play reasons with tips, transcode reasons,
// audio format labels, stream summaries, sizes and playback time labels.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/preference_constants/preference_constants.h"
#include "orvane_net/json_fields.h"
#include "app/util/util_messages.h"

namespace orvane {

struct DirectPlayReasonItem {
    QString reasonLabel;
    std::optional<QString> hintLabel;
    bool operator==(const DirectPlayReasonItem&) const = default;
    // The reason, or "<reason> (Hint: <hint>)".
    QString toString() const;
};

// One reason why a source cannot play directly, with what it concerns.
struct DirectPlayFailureDetail {
    QString reasonCode;
    std::optional<QString> codec;
    std::optional<QString> container;
    std::optional<std::int64_t> bitrate;
    std::optional<std::int64_t> bitrateLimit;
    std::optional<int> audioChannels;
};

struct DirectPlayLabelPreferences {
    AudioPassthroughMode audioPassthroughMode = AudioPassthroughMode::auto_;
    bool assDirectPlay = true;
    bool pgsDirectPlay = true;
};

// The playback session's resolver of failure details (selected audio index, container,
// device profile, bitrate limit, streams, server reason codes, source bitrate, selected
// subtitle index).
using DirectPlayFailureResolver = std::function<std::vector<DirectPlayFailureDetail>(
    std::optional<std::int64_t>, std::optional<QString>, const Json&, std::optional<std::int64_t>,
    const std::vector<Json>&, const QStringList&, std::optional<std::int64_t>, std::optional<std::int64_t>)>;

std::vector<DirectPlayReasonItem> buildDirectPlayReasonItems(
    const DirectPlayFailureResolver& resolve, const Json& deviceProfile, const UtilMessages& messages,
    std::optional<std::int64_t> bitrateLimit, const Json& sourceSummary, const DirectPlayLabelPreferences& preferences,
    std::optional<std::int64_t> selectedAudioIndex, std::optional<std::int64_t> selectedSubtitleIndex,
    const QStringList& transcodeReasons);
DirectPlayReasonItem formatDirectPlayReason(const DirectPlayFailureDetail& detail, const UtilMessages& messages,
                                            const DirectPlayLabelPreferences& preferences);
QString transcodeReasonLabel(const QString& code, const UtilMessages& messages);

std::optional<QString> audioLabelFromProfileCodec(const std::optional<QString>& profile, const std::optional<QString>& codec);
QStringList videoStreamSummary(const Json& stream, const QString& fallbackCodec);
std::vector<Json> mediaSourceStreams(const Json& source);
std::optional<QString> formatMediaSourceSize(std::int64_t bytes);
QString streamLanguageLabel(const std::optional<QString>& language, const QString& fallback);

QString formatPlaybackDuration(std::chrono::milliseconds d);
QString formatRuntimeShort(std::chrono::milliseconds d);
QString formatPlaybackTimeSlot(const UtilMessages& messages, std::chrono::milliseconds total,
                               std::chrono::milliseconds position, PlaybackTimeSlot slot, bool use24h,
                               double playbackSpeed = 1.0, const QDateTime& now = QDateTime::currentDateTime());
QString formatPlaybackTrailingTime(const UtilMessages& messages, std::chrono::milliseconds total,
                                   PlaybackTimeDisplay display, std::chrono::milliseconds position, bool use24h,
                                   double speed, const QDateTime& now = QDateTime::currentDateTime());
QString formatPlaybackEndsAt(const UtilMessages& messages, std::chrono::milliseconds total,
                             std::chrono::milliseconds position, bool use24h, double speed,
                             const QDateTime& now = QDateTime::currentDateTime());

} // namespace orvane
