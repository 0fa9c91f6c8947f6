#include "download_settings.h"

#include <algorithm>

namespace orvane {

using U = UserPreferences;

DownloadSettings::DownloadSettings(UserPreferences& prefs, const PreferencePlatform& platform)
    : prefs_(prefs), platform_(platform)
{
}

QSet<QString> DownloadSettings::downloadKeptIdsFor(const QString& serverId) const
{
    QSet<QString> out;
    const QString prefix = serverId + QLatin1Char(':');
    for (const QString& entry : prefs_.get(U::downloadKeptIds())) {
        if (entry.startsWith(prefix))
            out.insert(entry.mid(prefix.size()));
    }
    return out;
}

bool DownloadSettings::isDownloadKept(const QString& serverId, const QString& itemId) const
{
    return prefs_.get(U::downloadKeptIds()).contains(serverId + QLatin1Char(':') + itemId);
}

QCoro::Task<void> DownloadSettings::setDownloadKept(const QString& serverId, const QString& itemId, bool kept)
{
    QStringList list = prefs_.get(U::downloadKeptIds());
    const QString entry = serverId + QLatin1Char(':') + itemId;
    const bool present = list.contains(entry);
    if (present == kept)
        co_return;
    if (kept)
        list.append(entry);
    else
        list.removeAll(entry);
    list.removeDuplicates();
    list.sort();
    co_await prefs_.set(U::downloadKeptIds(), list);
}

QCoro::Task<void> DownloadSettings::setRemoveWatchedAfterHours(std::int64_t hours)
{
    if (prefs_.get(U::downloadRemoveWatchedAfterHours()) < 0 && hours >= 0)
        co_await prefs_.set(U::downloadRemoveWatchedSince(), platform_.isoNow());
    co_await prefs_.set(U::downloadRemoveWatchedAfterHours(), hours);
}

std::int64_t DownloadSettings::effectiveDownloadConcurrentCount() const
{
    return std::clamp<std::int64_t>(prefs_.get(U::downloadConcurrentCount()), 1, 8);
}

} // namespace orvane
