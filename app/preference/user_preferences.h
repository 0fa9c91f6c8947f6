#pragma once
// UserPreferences: the application's settings object. Reads are synchronous and never fail (an
// unreadable value gives the declaration's default); writes go through the preference store,
// are visible to every read at once and notify the listeners once they have completed.
// Most settings are kept per signed-in profile: the key, "_", the server id, "_", the user id,
// with the ids taken from "pref_last_server_id" and "pref_last_user_id" at every call.
#include "home_section_config.h"
#include "app/preference_constants/preference_constants.h"
#include "preference_platform.h"

#include "app/util/series_track_preference.h"

#include <jellyfin_preference/store/preference_store.h>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace orvane {

class AudioOutputSettings;
class DerivedDisplaySettings;
class DownloadSettings;
class HiddenRows;
class HomeSectionSettings;
class ItemMemory;
class PreferenceMigrations;
class SecretStore;
class UserPreferences;

// The rating settings of one surface, as references to catalogue declarations.
struct RatingSettings {
    const Preference<bool>* enableAdditionalRatings;
    const Preference<QString>* enabledRatings;
    const Preference<bool>* enableEpisodeRatings; // none for the media bar
    const Preference<bool>* showRatingLabels;
    const Preference<bool>* showRatingBadges;
    // Keys in reset order: sources, additional, episode (when present), labels, badges.
    std::vector<const PreferenceKey*> all() const;
};

// One declared setting as the generic readers (settings search, QML) see it.
struct CatalogueEntry {
    const char* field;
    QString key;
    const char* type; // "bool", "int", "double", "string", "stringList" or the enumeration's name
    bool scoped;
    QStringList enumValues; // accepted names, empty for plain settings
    const PreferenceKey* declaration;
    // Read and write through the typed declaration: the value as a QVariant (enumerations as
    // their names); writes accept the same forms and throw PreferenceArgumentError otherwise.
    std::function<QVariant(const UserPreferences&)> read;
    std::function<QCoro::Task<void>(UserPreferences&, QVariant)> write;
};

class UserPreferences : public QObject {
    Q_OBJECT
public:
    // Runs the start-up migrations before it returns. `secrets` keeps the two access keys of the
    // online catalogues; without one they live in memory only.
    explicit UserPreferences(PreferenceStore& store, PreferencePlatform platform = PreferencePlatform::system(),
                             SecretStore* secrets = nullptr, QObject* parent = nullptr);
    ~UserPreferences() override;

    PreferenceStore& store() const { return store_; }
    const PreferencePlatform& platform() const { return platform_; }

    // The settings of each area, which the members below forward to.
    AudioOutputSettings& audioOutput() { return *audioOutput_; }
    const AudioOutputSettings& audioOutput() const { return *audioOutput_; }
    ItemMemory& itemMemory() { return *itemMemory_; }
    const ItemMemory& itemMemory() const { return *itemMemory_; }
    HiddenRows& hiddenRows() { return *hiddenRows_; }
    const HiddenRows& hiddenRows() const { return *hiddenRows_; }
    DownloadSettings& downloads() { return *downloads_; }
    const DownloadSettings& downloads() const { return *downloads_; }
    DerivedDisplaySettings& derivedDisplay() { return *derivedDisplay_; }
    const DerivedDisplaySettings& derivedDisplay() const { return *derivedDisplay_; }
    HomeSectionSettings& homeSections() { return *homeSections_; }
    const HomeSectionSettings& homeSections() const { return *homeSections_; }

    // ---- catalogue ----
#define ORVANE_PREF(T, field, k, dflt, scope) static const Preference<T>& field();
#define ORVANE_ENUM_PREF(E, field, k, dflt, vals, scope) static const EnumPreference<E>& field();
#include "preference_catalogue.inc"
#undef ORVANE_PREF
#undef ORVANE_ENUM_PREF
    static const RatingSettings& detailsRatings();
    static const RatingSettings& homeRowsRatings();
    static const RatingSettings& mediaBarRatings();
    // Each TMDB home-section type with its switch, in catalogue order.
    static const std::vector<std::pair<HomeSectionType, const Preference<bool>*>>& tmdbSectionEnabled();
    static const Preference<bool>* tmdbSectionEnabledFor(HomeSectionType type);
    static const std::vector<CatalogueEntry>& catalogue();
    static const CatalogueEntry* catalogueEntry(const QString& key);
    // The keys kept per profile (365 declarations and two keys no declaration uses).
    static const std::vector<QString>& scopedPreferenceKeys();
    // Keys whose values are kept in the secret store.
    static bool isSecretKey(const QString& key);

    // ---- reads and writes ----
    template <typename T>
    T get(const Preference<T>& preference) const;
    template <typename E>
    E get(const EnumPreference<E>& preference) const;
    template <typename T>
    QCoro::Task<void> set(const Preference<T>& preference, T value);
    template <typename E>
    QCoro::Task<void> set(const EnumPreference<E>& preference, E value);

    template <typename P>
    P getEffectivePreference(const P& preference) const
    {
        if (isScopedPreference(preference)) {
            if (auto scoped = scopedPreference(preference))
                return *scoped;
        }
        return preference;
    }
    bool containsPreference(const PreferenceKey& preference, bool scopedOnly = false) const;
    QCoro::Task<void> removePreference(const PreferenceKey& preference);
    QCoro::Task<void> flushPendingWrites() { return store_.flushPendingWrites(); }

    // Generic access by key, for QML and the settings search: the value as a QVariant (enums
    // as their names); writes accept the same forms.
    QVariant valueForKey(const QString& key) const;
    QCoro::Task<void> setValueForKey(const QString& key, const QVariant& value);

    // ---- notification ----
    using ListenerId = int;
    ListenerId addListener(std::function<void()> listener);
    void removeListener(ListenerId id);
    void notifyListeners();
    // Runs `action` and delivers at most one notification at its end.
    QCoro::Task<void> batchNotifications(std::function<QCoro::Task<void>()> action);

    // ---- profile scope ----
    bool isScopedPreference(const PreferenceKey& preference) const;
    std::optional<QString> activeProfileScopeSuffix() const;
    template <typename P>
    std::optional<P> scopedPreference(const P& preference) const
    {
        const auto suffix = activeProfileScopeSuffix();
        if (!suffix)
            return std::nullopt;
        return preference.withKey(preference.key() + QLatin1Char('_') + *suffix);
    }

    // ---- start-up migrations and sign-in seeding ----
    struct UserConfiguration {
        std::optional<QString> audioLanguagePreference;
        std::optional<QString> subtitleLanguagePreference;
        std::optional<QString> subtitleMode; // trimmed, lower case
    };
    void initLanguagePrefs(const UserConfiguration& configuration);
    // The locale's language as an ISO 639-2 code, the seed of the language settings.
    QString localeLanguageIso3() const;

    // ---- audio output and passthrough ----
    struct AudioCapabilityProfile {
        bool canPassthroughAc3 = false, canPassthroughEac3 = false, canPassthroughDts = false,
             canPassthroughDtsHd = false, canPassthroughTrueHd = false;
        static AudioCapabilityProfile fromMap(const QVariantMap& map);
    };
    AudioCapabilityProfile detectedAudioCapabilities() const;
    bool resolveAc3PassthroughEnabled(std::optional<AudioCapabilityProfile> profile = {}) const;
    bool resolveEac3PassthroughEnabled(std::optional<AudioCapabilityProfile> profile = {}) const;
    bool resolveDtsCorePassthroughEnabled(std::optional<AudioCapabilityProfile> profile = {}) const;
    bool resolveDtsHdPassthroughEnabled(std::optional<AudioCapabilityProfile> profile = {}) const;
    bool resolveTrueHdPassthroughEnabled(std::optional<AudioCapabilityProfile> profile = {}) const;
    std::vector<PassthroughCodec> resolvedPassthroughCodecs() const;
    bool media3IecPackerSelected() const { return false; }
    QCoro::Task<void> setAudioPassthroughMode(AudioPassthroughMode mode);
    QCoro::Task<void> seedAbsentPassthroughToggles();
    std::int64_t resolveMaxAudioChannels() const { return get(maxAudioChannels()); }
    std::vector<QString> resolveTranscodeAudioCodecs() const;
    AudioFallbackCodec resolveAudioFallbackCodec() const { return get(audioFallbackCodec()); }

    // ---- per-item and per-series memory ----
    SeriesTrackPreference getSeriesAudioPreference(const QString& seriesId) const;
    SeriesTrackPreference getSeriesSubtitlePreference(const QString& seriesId) const;
    QCoro::Task<void> setSeriesAudioPreference(const QString& seriesId, const SeriesTrackPreference& choice);
    QCoro::Task<void> setSeriesSubtitlePreference(const QString& seriesId, const SeriesTrackPreference& choice);
    std::int64_t getItemAudioStreamIndex(const QString& itemId) const;
    std::int64_t getItemSubtitleStreamIndex(const QString& itemId) const;
    QCoro::Task<void> setItemAudioStreamIndex(const QString& itemId, std::optional<std::int64_t> index);
    QCoro::Task<void> setItemSubtitleStreamIndex(const QString& itemId, std::optional<std::int64_t> index);
    std::optional<QVariantMap> getItemSecondarySubtitleSelection(const QString& itemId) const;
    QCoro::Task<void> setItemSecondarySubtitleSelection(const QString& itemId, const QVariantMap& selection);

    // The fields of a row item that the hidden-row filters read.
    struct HiddenRowFields {
        QString id;
        std::optional<QString> seriesId;
        std::optional<QString> lastPlayedDate; // UserData.LastPlayedDate
    };
    std::map<QString, QString> getHiddenNextUpSeries() const;
    std::map<QString, QString> getHiddenContinueWatchingItems() const;
    QCoro::Task<void> hideFromNextUp(const QString& seriesId);
    QCoro::Task<void> hideFromContinueWatching(const QString& id);
    QCoro::Task<void> unhideFromNextUp(const QString& seriesId);
    QCoro::Task<void> unhideFromContinueWatching(const QString& id);
    template <typename Item, typename FieldsOf>
    QList<Item> filterNextUp(const QList<Item>& items, FieldsOf fieldsOf);
    template <typename Item, typename FieldsOf>
    QList<Item> filterContinueWatching(const QList<Item>& items, FieldsOf fieldsOf);

    QSet<QString> downloadKeptIdsFor(const QString& serverId) const;
    bool isDownloadKept(const QString& serverId, const QString& itemId) const;
    QCoro::Task<void> setDownloadKept(const QString& serverId, const QString& itemId, bool kept);
    QCoro::Task<void> setRemoveWatchedAfterHours(std::int64_t hours);
    std::int64_t effectiveDownloadConcurrentCount() const;

    static Preference<bool> pluginSyncInitializedForServer(const QString& serverId);
    static Preference<std::int64_t> setupWizardVersionForServer(const QString& serverId);
    std::optional<double> gameGridCellAspect(const QString& systemId) const;
    void setGameGridCellAspect(const QString& systemId, double aspect);
    void setTouchPadControllerType(const QString& coreId, std::int64_t deviceType);

    // ---- derived display settings ----
    QString resolveMediaPreviewMode() const;
    QCoro::Task<void> reconcileMediaPreviewMode();
    static QString normalizeMediaBarMode(const QString& text);
    static bool isMediaBarModeEnabled(const QString& text);
    static bool mediaBarModeAllowsRowPeek(const QString& text);
    static bool mediaBarModeDrawsRatings(const QString& text);
    static QString normalizeMediaBarContentType(const QString& text);
    DevicePerformanceTier resolveDevicePerformanceTier() const;
    bool resolveMediaBarTrailerPreview() const;
    PosterSize resolveLibraryPosterSize() const;
    PosterSize resolvePlaylistPosterSize() const;
    PosterSize resolveScreenPosterSize(const EnumPreference<PosterSize>& preference) const;
    QString resolveHomeBackdropStyle() const;
    QCoro::Task<void> reconcileHomeBackdropStyle();
    static EnumPreference<ImageType> homeRowImageType(HomeSectionType sectionType);
    static std::optional<QString> parseSeasonalRowCountry(const QString& text);
    static std::optional<QString> parseCountryCode(const QString& text);
    static std::optional<QString> parseSeasonalDensity(const QString& text);
    static QString normalizeSeasonalDensity(const QString& text);
    static std::optional<QString> parseSeasonalSurprise(const QString& text);
    static QString normalizeSeasonalSurprise(const QString& text);
    static QSet<QString> parseSeasonalRowHiddenHolidays(const QString& text);
    std::vector<HomeSectionConfig> forKidsMode(std::vector<HomeSectionConfig> configs) const;
    bool effectiveMergeContinueWatchingNextUp() const;
    bool effectiveRecommendationsApplyParentalRatingCap() const;
    RecommendationSystemSource effectiveRecommendationSystemSource() const;
    DetailScreenStyle effectiveDetailScreenStyle() const;
    bool effectiveDetailTrailersExternal() const;
    bool effectiveDetailUseSeriesThumbnails() const;
    bool effectiveShowDetailRatings() const;
    bool effectiveHideDetailsMediaDescription() const;
    bool canFetchEpisodeRatingsFor(const RatingSettings& ratings) const;
    bool canFetchEpisodeRatings() const { return canFetchEpisodeRatingsFor(detailsRatings()); }

    // ---- home sections ----
    std::shared_ptr<const std::vector<HomeSectionConfig>> homeSectionsConfig() const;
    QCoro::Task<void> setHomeSectionsConfig(const std::vector<HomeSectionConfig>& list);
    std::vector<HomeSectionConfig> activeHomeSectionConfigs() const;
    std::vector<HomeSectionType> activeHomeSections() const;

    // ---- sign-in ----
    // Whether the start-up that restores a saved session must ask for the credentials again
    // instead of signing in silently.
    bool alwaysAuthenticateRequired() const { return get(alwaysAuthenticate()); }

    // ---- secrets ----
    // Reads the access keys of the active profile from the secret store into memory.
    QCoro::Task<void> loadSecrets();
    bool secretStorageAvailable() const;

Q_SIGNALS:
    // Emitted with every notification, after the listeners ran.
    void changed();

private:
    template <typename T>
    static std::optional<T> forcedValue(const QString& key);
    // Every enumerated write: the value's name under the declaration's key.
    QCoro::Task<void> setEnumName(QString key, QString name);

    std::map<QString, QString> readHiddenMap(const Preference<QString>& preference) const;
    template <typename Item, typename FieldsOf>
    QList<Item> filterHidden(const QList<Item>& items, FieldsOf fieldsOf, const Preference<QString>& preference,
                             bool matchItemId);
    void startHiddenCleanup(const Preference<QString>& preference, const QStringList& ids);

    // Secret values by effective key; `loaded` marks keys already asked of the secret store.
    QString secretGet(const Preference<QString>& preference) const;
    QCoro::Task<void> secretSet(const Preference<QString>& preference, QString value);
    void startSecretLoad(const QString& effectiveKey) const;
    void migratePlainSecret(const QString& plainKey, const QString& secretKey, const QString& value) const;

    PreferenceStore& store_;
    PreferencePlatform platform_;
    SecretStore* secrets_;
    bool batching_ = false;
    bool notificationOwed_ = false;
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId nextListenerId_ = 1;
    mutable QHash<QString, QString> secretValues_;
    mutable QSet<QString> secretLoadsStarted_;
    mutable QSet<QString> secretMigrationsStarted_;
    std::unique_ptr<PreferenceMigrations> migrations_;
    std::unique_ptr<AudioOutputSettings> audioOutput_;
    std::unique_ptr<ItemMemory> itemMemory_;
    std::unique_ptr<HiddenRows> hiddenRows_;
    std::unique_ptr<DownloadSettings> downloads_;
    std::unique_ptr<DerivedDisplaySettings> derivedDisplay_;
    std::unique_ptr<HomeSectionSettings> homeSections_;
};

// ---- template implementation ----

namespace detail {
bool isHiddenItemStillHidden(const std::optional<QString>& lastPlayedDate, const QString& hiddenAt);
}

template <typename T>
T UserPreferences::get(const Preference<T>& preference) const
{
    if (auto forced = forcedValue<T>(preference.key()))
        return *forced;
    if constexpr (std::is_same_v<T, QString>) {
        if (isSecretKey(preference.key()))
            return secretGet(preference);
    }
    if (isScopedPreference(preference)) {
        if (auto scoped = scopedPreference(preference); scoped && store_.isInitialized() &&
                                                        store_.containsKey(scoped->key()))
            return store_.get(*scoped);
    }
    return store_.get(preference);
}

template <typename E>
E UserPreferences::get(const EnumPreference<E>& preference) const
{
    if (auto forced = forcedValue<QString>(preference.key())) {
        if (auto v = enumFromName(*forced, preference.values()))
            return *v;
    }
    if (isScopedPreference(preference)) {
        if (auto scoped = scopedPreference(preference); scoped && store_.isInitialized() &&
                                                        store_.containsKey(scoped->key()))
            return store_.get(*scoped);
    }
    return store_.get(preference);
}

template <typename T>
QCoro::Task<void> UserPreferences::set(const Preference<T>& preference, T value)
{
    if constexpr (std::is_same_v<T, QString>) {
        if (isSecretKey(preference.key())) {
            co_await secretSet(preference, std::move(value));
            notifyListeners();
            co_return;
        }
    }
    const Preference<T> target = getEffectivePreference(preference);
    co_await store_.set(target, std::move(value));
    notifyListeners();
}

template <typename E>
QCoro::Task<void> UserPreferences::set(const EnumPreference<E>& preference, E value)
{
    return setEnumName(preference.key(), enumName(value));
}

template <typename Item, typename FieldsOf>
QList<Item> UserPreferences::filterNextUp(const QList<Item>& items, FieldsOf fieldsOf)
{
    return filterHidden(items, fieldsOf, hiddenNextUpSeries(), false);
}

template <typename Item, typename FieldsOf>
QList<Item> UserPreferences::filterContinueWatching(const QList<Item>& items, FieldsOf fieldsOf)
{
    return filterHidden(items, fieldsOf, hiddenContinueWatchingItems(), true);
}

template <typename Item, typename FieldsOf>
QList<Item> UserPreferences::filterHidden(const QList<Item>& items, FieldsOf fieldsOf,
                                          const Preference<QString>& preference, bool matchItemId)
{
    const auto hidden = readHiddenMap(preference);
    if (hidden.empty())
        return items;
    QList<Item> kept;
    QStringList noted;
    for (const Item& item : items) {
        const HiddenRowFields f = fieldsOf(item);
        std::optional<QString> matched;
        if (matchItemId && hidden.count(f.id))
            matched = f.id;
        else if (f.seriesId && hidden.count(*f.seriesId))
            matched = *f.seriesId;
        if (!matched) {
            kept.append(item);
            continue;
        }
        if (detail::isHiddenItemStillHidden(f.lastPlayedDate, hidden.at(*matched)))
            continue;
        kept.append(item);
        noted.append(*matched);
    }
    if (!noted.isEmpty())
        startHiddenCleanup(preference, noted);
    return kept;
}

} // namespace orvane
