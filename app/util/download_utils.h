#pragma once
// Helpers of the download feature: size and time texts, the audio stream and item id to ask
// the server for, size estimates, free space, preferred media source, permission and grouping.
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

enum class DownloadQuality { original, high1080p, medium720p, low480p, mobile360p };
// Video plus audio bitrate in bits per second; none for original.
std::optional<std::int64_t> downloadQualityTotalBitRate(DownloadQuality quality);

QString formatBytes(std::int64_t bytes);
QString formatEta(std::int64_t seconds);

struct AudioTrackPreferences {
    QString fallbackAudioLanguage;
    bool preferAudioDescription = false;
    bool preferDefaultAudioTrack = false;
    QString defaultAudioLanguage = QStringLiteral("auto");
};

// Items are raw maps in the media-server item shape; `itemId` is the item record's id.
std::optional<std::int64_t> transcodeAudioStreamIndex(const Json& item, std::optional<std::int64_t> currentAudioIndex,
                                                      const AudioTrackPreferences& preferences);
QString mediaSourceItemId(const Json& item, const QString& itemId);
std::int64_t sourceSizeBytes(const Json& item);
std::optional<std::chrono::microseconds> runtimeForEstimate(const Json& item);
std::optional<std::int64_t> estimateTranscodedSizeBytes(const Json& item, DownloadQuality quality);
std::int64_t estimateDownloadSizeBytes(const Json& item, DownloadQuality quality);
// The raw map with the chosen source first and its streams as the item's streams; the map
// unchanged when there is nothing to reorder.
Json withPreferredMediaSource(const Json& item, const std::optional<QString>& mediaSourceId);

// Blocks available to unprivileged users times the fragment size; none when unknown.
std::optional<std::int64_t> availableDiskSpaceBytes(const QString& path);

struct DownloadPathParts {
    QString baseDirectory;
    QString directory; // below the base, "" when the file lies in it
    QString fileName;
};
// Splits an absolute path below `baseDirectory` (the download root); a path outside it uses
// its own folder as the base.
DownloadPathParts splitDownloadPath(const QString& absolutePath, const QString& baseDirectory);

bool showsTvDownloadActions(bool isTv, bool tvOfflineDownloads);
bool userCanDownload(bool isTv, bool tvOfflineDownloads, std::optional<bool> userPermission);

// What grouping reads of a downloaded item.
struct DownloadedItemView {
    QString itemId;
    QString type;
    QString name;
    std::optional<QString> seriesId;
    std::optional<QString> seriesName;
    std::optional<std::int64_t> episodeNumber;
    std::optional<std::int64_t> seasonNumber;
    std::int64_t fileSizeBytes = 0;
};

struct DownloadGroupView {
    QString key;
    QString title;
    std::optional<QString> seriesId;
    std::vector<std::size_t> items; // positions in the input list, in group order
    std::int64_t totalBytes = 0;
};

std::vector<DownloadGroupView> groupDownloads(const std::vector<DownloadedItemView>& items);
std::optional<QString> episodeNumberLabel(std::optional<std::int64_t> season, std::optional<std::int64_t> episode);
QString downloadNotificationLabel(std::optional<std::int64_t> episode, const QString& name,
                                  std::optional<std::int64_t> season, const std::optional<QString>& seriesName);

} // namespace orvane
