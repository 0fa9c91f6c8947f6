#pragma once
// ItemMemory: small facts remembered per series, item, server and game system under keys made
// from their ids: the track choices of a series, the stream indexes and secondary subtitle of an
// item, the per-server sync and setup-wizard declarations and the game-library values.
// Track memory is device-wide and bypasses profile scoping, except the secondary subtitle
// selection, whose key carries the profile before the item id.
#include "user_preferences.h"

namespace orvane {

class ItemMemory {
public:
    explicit ItemMemory(UserPreferences& prefs);

    SeriesTrackPreference getSeriesAudioPreference(const QString& seriesId) const;
    SeriesTrackPreference getSeriesSubtitlePreference(const QString& seriesId) const;
    QCoro::Task<void> setSeriesAudioPreference(const QString& seriesId, const SeriesTrackPreference& choice);
    QCoro::Task<void> setSeriesSubtitlePreference(const QString& seriesId, const SeriesTrackPreference& choice);
    // -2 when nothing is remembered.
    std::int64_t getItemAudioStreamIndex(const QString& itemId) const;
    std::int64_t getItemSubtitleStreamIndex(const QString& itemId) const;
    // No index forgets the item's choice.
    QCoro::Task<void> setItemAudioStreamIndex(const QString& itemId, std::optional<std::int64_t> index);
    QCoro::Task<void> setItemSubtitleStreamIndex(const QString& itemId, std::optional<std::int64_t> index);
    std::optional<QVariantMap> getItemSecondarySubtitleSelection(const QString& itemId) const;
    QCoro::Task<void> setItemSecondarySubtitleSelection(const QString& itemId, const QVariantMap& selection);

    static Preference<bool> pluginSyncInitializedForServer(const QString& serverId);
    static Preference<std::int64_t> setupWizardVersionForServer(const QString& serverId);
    std::optional<double> gameGridCellAspect(const QString& systemId) const;
    void setGameGridCellAspect(const QString& systemId, double aspect);
    void setTouchPadControllerType(const QString& coreId, std::int64_t deviceType);

private:
    QCoro::Task<void> setStreamIndex(QString key, std::optional<std::int64_t> index);

    UserPreferences& prefs_;
    PreferenceStore& store_;
};

} // namespace orvane
