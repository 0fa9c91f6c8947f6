#pragma once
// PreferenceMigrations: the start-up migrations of the settings object and the seeding of the
// language settings at sign-in. Each migration writes only what is missing or stale, so running
// them again on the same store changes nothing.
#include "user_preferences.h"

namespace orvane {

class PreferenceMigrations {
public:
    PreferenceMigrations(UserPreferences& prefs, const PreferencePlatform& platform);

    // Runs every migration, in order; does nothing while the store is not open.
    void run();
    void initLanguagePrefs(const UserPreferences::UserConfiguration& configuration);

private:
    void adoptNewlyScopedPreferences();
    void repairMediaBarContentType();
    void migrateDefaultAudioLanguagePreference();
    void migrateSeerrPreferenceKeys();
    void migrateSeerrRowsVisibility();
    void enforceMediaQueuingAlwaysOn();
    void seedClockFormatFromSystem();
    void migrateScreensaverPreferences();
    void migrateSystemImePreference();
    // Writes the active profile's copy of `preference` when it has none; nothing when signed out.
    template <typename P, typename V>
    void setIfMissing(const P& preference, const V& value);
    void startWrite(const QString& key, const PreferenceValue& value);

    UserPreferences& prefs_;
    PreferenceStore& store_;
    const PreferencePlatform& platform_;
};

} // namespace orvane
