#include "app/util/download_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/util/audio_track_logic.h"
#include <nlohmann/json.hpp>

namespace orvane {

std::optional<std::int64_t> downloadQualityTotalBitRate(DownloadQuality quality)
{
    switch (quality) {
    case DownloadQuality::original: return std::nullopt;
    case DownloadQuality::high1080p: return 4'000'000 + 192'000;
    case DownloadQuality::medium720p: return 2'000'000 + 128'000;
    case DownloadQuality::low480p: return 1'000'000 + 96'000;
    case DownloadQuality::mobile360p: return 500'000 + 64'000;
    }
    return std::nullopt;
}

QString formatBytes(std::int64_t n)
{
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    if (n < 1048576)
        return QString::number(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (n < 1073741824)
        return QString::number(double(n) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(n) / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
}

QString formatEta(std::int64_t s)
{
    if (s >= 3600)
        return QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60, 2, 10, QLatin1Char('0'));
    if (s < 60)
        return QString::number(s) + QLatin1Char('s');
    return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::optional<std::int64_t> transcodeAudioStreamIndex(const Json& item, std::optional<std::int64_t> current,
                                                      const AudioTrackPreferences& p)
{
    std::vector<Json> streams;
    const auto sources = jsonMaps(item, "MediaSources");
    if (!sources.empty() && sources.front().contains("MediaStreams") && sources.front()["MediaStreams"].is_array())
        streams = jsonMaps(sources.front(), "MediaStreams");
    else
        streams = jsonMaps(item, "MediaStreams");
    return computeEffectiveAudioIndex(streams, current, p.fallbackAudioLanguage, p.preferAudioDescription,
                                      p.preferDefaultAudioTrack, p.defaultAudioLanguage);
}

QString mediaSourceItemId(const Json& item, const QString& itemId)
{
    const auto sources = jsonMaps(item, "MediaSources");
    if (sources.size() < 2)
        return itemId;
    if (const auto id = jsonTextForm(sources.front(), "ItemId"))
        return *id;
    if (const auto id = jsonTextForm(sources.front(), "Id"))
        return *id;
    return itemId;
}

std::int64_t sourceSizeBytes(const Json& item)
{
    const auto sources = jsonMaps(item, "MediaSources");
    if (sources.empty())
        return 0;
    return jsonInt(sources.front(), "Size").value_or(0);
}

std::optional<std::chrono::microseconds> runtimeForEstimate(const Json& item)
{
    if (const auto ticks = jsonIntRule(item, "RunTimeTicks"); ticks && *ticks / 10 >= 1000)
        return std::chrono::microseconds(*ticks / 10);
    const auto sources = jsonMaps(item, "MediaSources");
    if (!sources.empty())
        if (const auto ticks = jsonInt(sources.front(), "RunTimeTicks"); ticks && *ticks > 0)
            return std::chrono::microseconds(*ticks / 10);
    return std::nullopt;
}

std::optional<std::int64_t> estimateTranscodedSizeBytes(const Json& item, DownloadQuality quality)
{
    const auto bitrate = downloadQualityTotalBitRate(quality);
    const auto runtime = runtimeForEstimate(item);
    if (!bitrate || !runtime || *bitrate <= 0)
        return std::nullopt;
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(*runtime).count();
    return std::llround(double(*bitrate * ms) / 8000.0 * 1.03);
}

std::int64_t estimateDownloadSizeBytes(const Json& item, DownloadQuality quality)
{
    if (quality != DownloadQuality::original)
        if (const auto estimate = estimateTranscodedSizeBytes(item, quality))
            return *estimate;
    return sourceSizeBytes(item);
}

Json withPreferredMediaSource(const Json& item, const std::optional<QString>& id)
{
    if (!id || !item.contains("MediaSources") || !item["MediaSources"].is_array())
        return item;
    const Json& sources = item["MediaSources"];
    if (sources.size() < 2)
        return item;
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].is_object() && jsonTextForm(sources[i], "Id") == id) {
            chosen = i;
            break;
        }
    if (!chosen)
        return item;
    Json copy = item;
    Json reordered = Json::array();
    reordered.push_back(sources[*chosen]);
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (i != *chosen)
            reordered.push_back(sources[i]);
    copy["MediaSources"] = reordered;
    if (sources[*chosen].contains("MediaStreams") && sources[*chosen]["MediaStreams"].is_array())
        copy["MediaStreams"] = sources[*chosen]["MediaStreams"];
    return copy;
}

std::optional<std::int64_t> availableDiskSpaceBytes(const QString& path)
{
    const QByteArray native = path.toUtf8();
    struct statvfs info;
    std::memset(&info, 0, sizeof info);
    if (::statvfs(native.constData(), &info) != 0)
        return std::nullopt;
    return std::int64_t(info.f_bavail) * std::int64_t(info.f_frsize);
}

DownloadPathParts splitDownloadPath(const QString& absolutePath, const QString& baseDirectory)
{
    const QFileInfo info(absolutePath);
    const QString base = QDir::cleanPath(baseDirectory);
    const QString dir = QDir::cleanPath(info.absolutePath());
    if (!base.isEmpty() && (dir == base || dir.startsWith(base + QLatin1Char('/'))))
        return {base, QDir(base).relativeFilePath(dir) == QLatin1String(".") ? QString() : QDir(base).relativeFilePath(dir),
                info.fileName()};
    return {dir, QString(), info.fileName()};
}

bool showsTvDownloadActions(bool isTv, bool tvOfflineDownloads)
{
    return isTv ? tvOfflineDownloads : true;
}

bool userCanDownload(bool isTv, bool tvOfflineDownloads, std::optional<bool> userPermission)
{
    if (isTv)
        return false;
    if (!showsTvDownloadActions(isTv, tvOfflineDownloads))
        return false;
    return userPermission.value_or(false);
}

std::vector<DownloadGroupView> groupDownloads(const std::vector<DownloadedItemView>& items)
{
    std::vector<DownloadGroupView> groups;
    QHash<QString, std::size_t> byKey;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        const bool series = item.type == QLatin1String("Episode") && item.seriesId && !item.seriesId->isEmpty();
        const QString key = series ? QStringLiteral("series:") + *item.seriesId : QStringLiteral("item:") + item.itemId;
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            DownloadGroupView group;
            group.key = key;
            if (series)
                group.seriesId = *item.seriesId;
            it = byKey.insert(key, groups.size());
            groups.push_back(group);
        }
        groups[*it].items.push_back(i);
        groups[*it].totalBytes += item.fileSizeBytes;
    }
    constexpr std::int64_t missing = std::int64_t(1) << 30;
    for (auto& group : groups) {
        if (group.seriesId) {
            std::stable_sort(group.items.begin(), group.items.end(), [&](std::size_t a, std::size_t b) {
                const auto& x = items[a];
                const auto& y = items[b];
                const auto sx = x.seasonNumber.value_or(missing), sy = y.seasonNumber.value_or(missing);
                if (sx != sy)
                    return sx < sy;
                const auto ex = x.episodeNumber.value_or(missing), ey = y.episodeNumber.value_or(missing);
                if (ex != ey)
                    return ex < ey;
                return x.name < y.name;
            });
            const auto& first = items[group.items.front()];
            group.title = first.seriesName.value_or(first.name);
        } else {
            group.title = items[group.items.front()].name;
        }
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DownloadGroupView& a, const DownloadGroupView& b) { return a.totalBytes > b.totalBytes; });
    return groups;
}

std::optional<QString> episodeNumberLabel(std::optional<std::int64_t> s, std::optional<std::int64_t> e)
{
    if (!s && !e)
        return std::nullopt;
    if (!s)
        return QStringLiteral("E%1").arg(*e);
    if (!e)
        return QStringLiteral("S%1").arg(*s);
    return QStringLiteral("S%1 E%2").arg(*s).arg(*e);
}

QString downloadNotificationLabel(std::optional<std::int64_t> e, const QString& name, std::optional<std::int64_t> s,
                                  const std::optional<QString>& seriesName)
{
    const QString series = seriesName.value_or(QString()).trimmed();
    if (!series.isEmpty() && s && e)
        return QStringLiteral("%1 S%2E%3").arg(series).arg(*s).arg(*e);
    return name;
}

} // namespace orvane
