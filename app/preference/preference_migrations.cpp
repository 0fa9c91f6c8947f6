#include "preference_migrations.h"

#include "seerr_row_config.h"

namespace orvane {

PreferenceMigrations::PreferenceMigrations(UserPreferences& prefs, const PreferencePlatform& platform)
    : prefs_(prefs), store_(prefs.store()), platform_(platform)
{
}

void PreferenceMigrations::startWrite(const QString& key, const PreferenceValue& value) { store_.setValue(key, value); }

template <typename P, typename V>
void PreferenceMigrations::setIfMissing(const P& preference, const V& value)
{
    const auto suffix = prefs_.activeProfileScopeSuffix();
    if (!suffix)
        return;
    const QString key = preference.key() + QLatin1Char('_') + *suffix;
    if (store_.containsKey(key))
        return;
    if constexpr (std::is_enum_v<V>)
        startWrite(key, PreferenceValue{enumName(value)});
    else
        startWrite(key, PreferenceValue{value});
}

void PreferenceMigrations::run()
{
    if (!store_.isInitialized())
        return; // the store is opened before the settings object is built
    adoptNewlyScopedPreferences();
    repairMediaBarContentType();
    migrateDefaultAudioLanguagePreference();
    migrateSeerrPreferenceKeys();
    migrateSeerrRowsVisibility();
    enforceMediaQueuingAlwaysOn();
    seedClockFormatFromSystem();
    migrateScreensaverPreferences();
    migrateSystemImePreference();
}

void PreferenceMigrations::adoptNewlyScopedPreferences()
{
    const auto suffix = prefs_.activeProfileScopeSuffix();
    if (!suffix)
        return;
    for (const QString& key : UserPreferences::scopedPreferenceKeys()) {
        // Access keys are not copied to another plain key: their first read moves them into
        // the profile's entry of the secret store and deletes the plain copy.
        if (!store_.containsKey(key) || UserPreferences::isSecretKey(key))
            continue;
        const QString scoped = key + QLatin1Char('_') + *suffix;
        if (!store_.containsKey(scoped)) {
            if (auto value = store_.getValue(key))
                startWrite(scoped, *value); // keeps the value's type
        }
        store_.remove(key);
    }
}

void PreferenceMigrations::repairMediaBarContentType()
{
    const QString base = QStringLiteral("mediaBarContentType");
    for (const QString& key : store_.keys()) {
        if (key != base && !key.startsWith(base + QLatin1Char('_')))
            continue;
        const auto raw = store_.getValue(key);
        const QString* text = raw ? std::get_if<QString>(&*raw) : nullptr;
        if (!text)
            continue; // written only as text; anything else is left alone
        const QString repaired = UserPreferences::normalizeMediaBarContentType(*text);
        if (repaired != *text)
            startWrite(key, PreferenceValue{repaired});
    }
}

void PreferenceMigrations::migrateDefaultAudioLanguagePreference()
{
    const QString current = prefs_.get(UserPreferences::defaultAudioLanguage()).trimmed();
    setIfMissing(UserPreferences::defaultAudioLanguage(), current.isEmpty() ? QStringLiteral("auto") : current);
}

void PreferenceMigrations::migrateSeerrPreferenceKeys()
{
    const QString legacy = QStringLiteral("jellyseerrBlockNsfw");
    if (!store_.containsKey(legacy))
        return;
    setIfMissing(UserPreferences::seerrBlockNsfw(), store_.get(Preference<bool>(legacy, false)));
}

void PreferenceMigrations::migrateSeerrRowsVisibility()
{
    const QString legacy = QStringLiteral("pref_display_seerr_rows");
    if (!store_.containsKey(legacy))
        return;
    const auto raw = store_.getValue(legacy);
    const bool* on = raw ? std::get_if<bool>(&*raw) : nullptr;
    if (!(on && *on)) {
        for (const QString& key : store_.keys()) {
            if (!key.startsWith(QLatin1String("seerr_rows_config_")))
                continue;
            const auto value = store_.getValue(key);
            const QString* text = value ? std::get_if<QString>(&*value) : nullptr;
            if (value && !text)
                continue; // written only as text; anything else is left alone
            auto rows = SeerrRowConfig::fromJsonString(text ? *text : QString());
            for (auto& row : rows)
                row.enabled = false;
            startWrite(key, PreferenceValue{SeerrRowConfig::toJsonString(rows)});
        }
    }
    store_.remove(legacy);
}

void PreferenceMigrations::enforceMediaQueuingAlwaysOn()
{
    if (!prefs_.get(UserPreferences::mediaQueuingEnabled()))
        setIfMissing(UserPreferences::mediaQueuingEnabled(), true);
}

void PreferenceMigrations::seedClockFormatFromSystem()
{
    if (!platform_.prefers24HourClock || !platform_.prefers24HourClock())
        return;
    const auto target = prefs_.getEffectivePreference(UserPreferences::use24HourClock());
    if (!store_.containsKey(target.key()))
        startWrite(target.key(), PreferenceValue{true});
}

void PreferenceMigrations::migrateScreensaverPreferences()
{
    using U = UserPreferences;
    const auto mode = prefs_.getEffectivePreference(U::screensaverMode());
    const auto clockMode = prefs_.getEffectivePreference(U::screensaverClockMode());
    const auto backdrop = prefs_.getEffectivePreference(U::screensaverBackdrop());
    const auto component = prefs_.getEffectivePreference(U::screensaverComponent());
    const auto movement = prefs_.getEffectivePreference(U::screensaverMovement());
    auto put = [&](const PreferenceKey& p, const QString& name) { startWrite(p.key(), PreferenceValue{name}); };

    if (store_.containsKey(mode.key()) && !store_.containsKey(backdrop.key())) {
        const ScreensaverMode m = store_.get(mode);
        if (m == ScreensaverMode::logo) {
            put(backdrop, enumName(ScreensaverBackdrop::black));
            put(component, enumName(ScreensaverComponent::orvaneLogo));
            put(movement, enumName(ScreensaverMovement::fast));
        } else {
            put(backdrop, enumName(ScreensaverBackdrop::library));
        }
    }
    if (store_.containsKey(clockMode.key()) && !store_.containsKey(movement.key())) {
        switch (store_.get(clockMode)) {
        case ScreensaverClockMode::bouncing:
            put(component, enumName(ScreensaverComponent::clock));
            put(movement, enumName(ScreensaverMovement::fast));
            break;
        case ScreensaverClockMode::staticCorner:
            put(component, enumName(ScreensaverComponent::clock));
            put(movement, enumName(ScreensaverMovement::staticCorner));
            break;
        case ScreensaverClockMode::off:
            put(component, enumName(ScreensaverComponent::none));
            put(movement, enumName(ScreensaverMovement::fast));
            break;
        }
    }
}

void PreferenceMigrations::migrateSystemImePreference()
{
    const auto legacy = prefs_.getEffectivePreference(UserPreferences::_legacyPreferSystemIme());
    const auto style = prefs_.getEffectivePreference(UserPreferences::keyboardStyle());
    if (store_.containsKey(style.key()))
        return;
    if (store_.containsKey(legacy.key()) && store_.get(legacy))
        startWrite(style.key(), PreferenceValue{enumName(KeyboardStyle::native)});
}

void PreferenceMigrations::initLanguagePrefs(const UserPreferences::UserConfiguration& configuration)
{
    const QString locale = prefs_.localeLanguageIso3();
    const QString audio = configuration.audioLanguagePreference.value_or(QString()).toLower();
    setIfMissing(UserPreferences::defaultAudioLanguage(), audio.isEmpty() ? locale : audio);
    const QString subtitle = configuration.subtitleLanguagePreference.value_or(QString()).toLower();
    setIfMissing(UserPreferences::defaultSubtitleLanguage(), subtitle.isEmpty() ? locale : subtitle);
    if (prefs_.containsPreference(UserPreferences::subtitleMode(), true))
        return;
    const QString mode = configuration.subtitleMode.value_or(QString()).toLower();
    SubtitleMode seeded = SubtitleMode::flagged;
    if (mode == QLatin1String("smart"))
        seeded = SubtitleMode::foreign;
    else if (mode == QLatin1String("onlyforced"))
        seeded = SubtitleMode::forced;
    else if (mode == QLatin1String("always"))
        seeded = SubtitleMode::always;
    else if (mode == QLatin1String("none"))
        seeded = SubtitleMode::none;
    setIfMissing(UserPreferences::subtitleMode(), seeded);
}

} // namespace orvane
