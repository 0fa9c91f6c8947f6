#pragma once
// HiddenRows: the series hidden from Next Up and the items (or series) hidden from Continue
// Watching, each a JSON object from id to the moment of hiding in a profile's setting. An entry
// keeps its items out of the row until one of them is played after the hide; such an entry is
// then dropped in the background.
#include "user_preferences.h"

namespace orvane {

class HiddenRows {
public:
    HiddenRows(UserPreferences& prefs, const PreferencePlatform& platform);

    std::map<QString, QString> getHiddenNextUpSeries() const;
    std::map<QString, QString> getHiddenContinueWatchingItems() const;
    QCoro::Task<void> hideFromNextUp(const QString& seriesId);
    QCoro::Task<void> hideFromContinueWatching(const QString& id);
    QCoro::Task<void> unhideFromNextUp(const QString& seriesId);
    QCoro::Task<void> unhideFromContinueWatching(const QString& id);

    // The decoded map; empty when the stored text is not a JSON object.
    std::map<QString, QString> readHiddenMap(const Preference<QString>& preference) const;
    // Drops `ids` from the map and starts the write without waiting for it.
    void startHiddenCleanup(const Preference<QString>& preference, const QStringList& ids);

private:
    QCoro::Task<void> hide(const Preference<QString>& preference, const QString& id);
    QCoro::Task<void> unhide(const Preference<QString>& preference, const QString& id);

    UserPreferences& prefs_;
    const PreferencePlatform& platform_;
};

} // namespace orvane
