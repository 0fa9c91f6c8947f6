#pragma once
// DownloadSettings: the downloads the user keeps (entries "server id:item id", stored sorted),
// the watched-download clean-up delay with the moment it was switched on, and the effective
// number of concurrent downloads.
#include "user_preferences.h"

namespace orvane {

class DownloadSettings {
public:
    DownloadSettings(UserPreferences& prefs, const PreferencePlatform& platform);

    QSet<QString> downloadKeptIdsFor(const QString& serverId) const;
    bool isDownloadKept(const QString& serverId, const QString& itemId) const;
    // Stores the list only when the set changes.
    QCoro::Task<void> setDownloadKept(const QString& serverId, const QString& itemId, bool kept);
    // Switching the clean-up on (from negative hours) first stamps the current moment.
    QCoro::Task<void> setRemoveWatchedAfterHours(std::int64_t hours);
    // The configured count within 1 to 8.
    std::int64_t effectiveDownloadConcurrentCount() const;

private:
    UserPreferences& prefs_;
    const PreferencePlatform& platform_;
};

} // namespace orvane
