#include "user_preferences.h"

#include "audio_output_settings.h"
#include "derived_display_settings.h"
#include "download_settings.h"
#include "hidden_rows.h"
#include "home_section_settings.h"
#include "item_memory.h"
#include "preference_migrations.h"

#include "app/platform/secure_storage.h"
#include "orvane_net/language_matching.h"

#include <QPointer>

namespace orvane {
namespace {

const QString kLastServerId = QStringLiteral("pref_last_server_id");
const QString kLastUserId = QStringLiteral("pref_last_user_id");

// Values this build answers whatever is stored; enumerations are given by name.
const std::map<QString, PreferenceValue>& fixedValues()
{
    static const std::map<QString, PreferenceValue> values = {
        {QStringLiteral("pref_max_bitrate"), QStringLiteral("200")},
        {QStringLiteral("pref_max_video_resolution"), QStringLiteral("auto")},
        {QStringLiteral("download_default_quality"), QStringLiteral("original")},
        // The tenant's media-bar settings.
        {QStringLiteral("mediaBarEnabled"), true},
        {QStringLiteral("mediaBarMode"), QStringLiteral("orvane")},
        {QStringLiteral("mediaBarContentType"), QStringLiteral("both")},
        {QStringLiteral("mediaBarSourceType"), QStringLiteral("recentlyAdded")},
        {QStringLiteral("mediaBarItemCount"), QStringLiteral("5")},
        {QStringLiteral("mediaBarAutoAdvance"), true},
        {QStringLiteral("mediaBarIntervalMs"), std::int64_t{10000}},
        {QStringLiteral("mediaBarTrailerPreview"), true},
        {QStringLiteral("mediaBarTrailerAudio"), true},
        {QStringLiteral("mediaBarLibraryIds"), QString()},
        {QStringLiteral("mediaBarCollectionIds"), QString()},
        {QStringLiteral("mediaBarExcludedGenres"), QString()},
        {QStringLiteral("mediaBarExternalLists"), QString()},
        {QStringLiteral("mediaBarEnableAdditionalRatings"), true},
        {QStringLiteral("mediaBarEnabledRatings"), QStringLiteral("imdb,tmdb,tomatoes")},
    };
    return values;
}

} // namespace

template <typename T>
std::optional<T> UserPreferences::forcedValue(const QString& key)
{
    const auto& values = fixedValues();
    auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    if (auto v = std::get_if<T>(&it->second))
        return *v;
    return std::nullopt;
}

template std::optional<bool> UserPreferences::forcedValue<bool>(const QString&);
template std::optional<std::int64_t> UserPreferences::forcedValue<std::int64_t>(const QString&);
template std::optional<double> UserPreferences::forcedValue<double>(const QString&);
template std::optional<QString> UserPreferences::forcedValue<QString>(const QString&);
template std::optional<QStringList> UserPreferences::forcedValue<QStringList>(const QString&);

UserPreferences::UserPreferences(PreferenceStore& store, PreferencePlatform platform, SecretStore* secrets,
                                 QObject* parent)
    : QObject(parent), store_(store), platform_(std::move(platform)), secrets_(secrets),
      migrations_(std::make_unique<PreferenceMigrations>(*this, platform_)),
      audioOutput_(std::make_unique<AudioOutputSettings>(*this, platform_)),
      itemMemory_(std::make_unique<ItemMemory>(*this)),
      hiddenRows_(std::make_unique<HiddenRows>(*this, platform_)),
      downloads_(std::make_unique<DownloadSettings>(*this, platform_)),
      derivedDisplay_(std::make_unique<DerivedDisplaySettings>(*this, platform_)),
      homeSections_(std::make_unique<HomeSectionSettings>(*this))
{
    migrations_->run();
}

UserPreferences::~UserPreferences() = default;

// ---- profile scope ----

std::optional<QString> UserPreferences::activeProfileScopeSuffix() const
{
    if (!store_.isInitialized())
        return std::nullopt;
    auto readText = [&](const QString& key) {
        try {
            return store_.getString(key).value_or(QString()).trimmed();
        } catch (const std::exception&) {
            return QString();
        }
    };
    const QString server = readText(kLastServerId);
    const QString user = readText(kLastUserId);
    if (server.isEmpty() || user.isEmpty())
        return std::nullopt;
    return server + QLatin1Char('_') + user;
}

bool UserPreferences::isScopedPreference(const PreferenceKey& preference) const
{
    static const QSet<QString> keys = [] {
        QSet<QString> out;
        for (const auto& k : scopedPreferenceKeys())
            out.insert(k);
        return out;
    }();
    return keys.contains(preference.key()) || preference.key().startsWith(QLatin1String("homeRowImageType_"));
}

bool UserPreferences::containsPreference(const PreferenceKey& preference, bool scopedOnly) const
{
    if (!store_.isInitialized())
        return false;
    if (isScopedPreference(preference)) {
        const auto suffix = activeProfileScopeSuffix();
        if (!suffix)
            return false;
        const bool scopedStored = store_.containsKey(preference.key() + QLatin1Char('_') + *suffix);
        return scopedOnly ? scopedStored : scopedStored || store_.containsKey(preference.key());
    }
    return scopedOnly ? false : store_.containsKey(preference.key());
}

QCoro::Task<void> UserPreferences::removePreference(const PreferenceKey& preference)
{
    if (isScopedPreference(preference)) {
        if (const auto suffix = activeProfileScopeSuffix()) {
            const PreferenceKey scoped(preference.key() + QLatin1Char('_') + *suffix);
            if (isSecretKey(preference.key()) && secrets_) {
                secretValues_.remove(scoped.key());
                co_await secrets_->remove(scoped.key());
            }
            co_await store_.deletePreference(scoped);
        }
    }
    if (isSecretKey(preference.key()) && secrets_) {
        secretValues_.remove(preference.key());
        co_await secrets_->remove(preference.key());
    }
    co_await store_.deletePreference(preference);
    notifyListeners();
}

// ---- notification ----

UserPreferences::ListenerId UserPreferences::addListener(std::function<void()> listener)
{
    const ListenerId id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void UserPreferences::removeListener(ListenerId id)
{
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void UserPreferences::notifyListeners()
{
    if (batching_) {
        notificationOwed_ = true;
        return;
    }
    // A copy: a listener may add or remove listeners; those added now are called next time.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        listener();
    Q_EMIT changed();
}

QCoro::Task<void> UserPreferences::batchNotifications(std::function<QCoro::Task<void>()> action)
{
    if (batching_) {
        co_await action();
        co_return;
    }
    batching_ = true;
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    batching_ = false;
    if (notificationOwed_) {
        notificationOwed_ = false;
        notifyListeners();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---- generic access ----

QVariant UserPreferences::valueForKey(const QString& key) const
{
    const CatalogueEntry* entry = catalogueEntry(key);
    return entry ? entry->read(*this) : QVariant();
}

QCoro::Task<void> UserPreferences::setValueForKey(const QString& key, const QVariant& value)
{
    const CatalogueEntry* entry = catalogueEntry(key);
    if (!entry)
        throw PreferenceArgumentError(("Unknown preference key: " + key).toStdString());
    co_await entry->write(*this, value);
}

QString UserPreferences::localeLanguageIso3() const
{
    const QString code = platform_.localeLanguageCode ? platform_.localeLanguageCode() : QString();
    return toIso3Language(normalizeLanguage(code));
}

QCoro::Task<void> UserPreferences::setEnumName(QString key, QString name)
{
    if (key == subtitleMode().key()) {
        // Switching subtitles off forgets the subtitle language; switching them back on seeds
        // the locale's language when the profile has none of its own.
        const SubtitleMode current = get(subtitleMode());
        if (name == enumName(SubtitleMode::none)) {
            co_await set(defaultSubtitleLanguage(), QString());
        } else if (current == SubtitleMode::none && !containsPreference(defaultSubtitleLanguage(), true)) {
            co_await set(defaultSubtitleLanguage(), localeLanguageIso3());
        }
    }
    QString target = key;
    if (isScopedPreference(PreferenceKey(key))) {
        if (const auto suffix = activeProfileScopeSuffix())
            target = key + QLatin1Char('_') + *suffix;
    }
    co_await store_.set(Preference<QString>(std::move(target), QString()), std::move(name));
    notifyListeners();
}

// ---- the areas ----
// Each member below forwards to the object that keeps its area.

void UserPreferences::initLanguagePrefs(const UserConfiguration& configuration)
{
    migrations_->initLanguagePrefs(configuration);
}

// ---- audio output and passthrough ----

UserPreferences::AudioCapabilityProfile UserPreferences::detectedAudioCapabilities() const
{
    return audioOutput_->detectedAudioCapabilities();
}
bool UserPreferences::resolveAc3PassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return audioOutput_->resolveAc3PassthroughEnabled(profile);
}
bool UserPreferences::resolveEac3PassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return audioOutput_->resolveEac3PassthroughEnabled(profile);
}
bool UserPreferences::resolveDtsCorePassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return audioOutput_->resolveDtsCorePassthroughEnabled(profile);
}
bool UserPreferences::resolveDtsHdPassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return audioOutput_->resolveDtsHdPassthroughEnabled(profile);
}
bool UserPreferences::resolveTrueHdPassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return audioOutput_->resolveTrueHdPassthroughEnabled(profile);
}
std::vector<PassthroughCodec> UserPreferences::resolvedPassthroughCodecs() const
{
    return audioOutput_->resolvedPassthroughCodecs();
}
QCoro::Task<void> UserPreferences::setAudioPassthroughMode(AudioPassthroughMode mode)
{
    return audioOutput_->setAudioPassthroughMode(mode);
}
QCoro::Task<void> UserPreferences::seedAbsentPassthroughToggles()
{
    return audioOutput_->seedAbsentPassthroughToggles();
}
std::vector<QString> UserPreferences::resolveTranscodeAudioCodecs() const
{
    return audioOutput_->resolveTranscodeAudioCodecs();
}

// ---- per-item and per-series memory ----

SeriesTrackPreference UserPreferences::getSeriesAudioPreference(const QString& seriesId) const
{
    return itemMemory_->getSeriesAudioPreference(seriesId);
}
SeriesTrackPreference UserPreferences::getSeriesSubtitlePreference(const QString& seriesId) const
{
    return itemMemory_->getSeriesSubtitlePreference(seriesId);
}
QCoro::Task<void> UserPreferences::setSeriesAudioPreference(
    const QString& seriesId, const SeriesTrackPreference& choice)
{
    return itemMemory_->setSeriesAudioPreference(seriesId, choice);
}
QCoro::Task<void> UserPreferences::setSeriesSubtitlePreference(
    const QString& seriesId, const SeriesTrackPreference& choice)
{
    return itemMemory_->setSeriesSubtitlePreference(seriesId, choice);
}
std::int64_t UserPreferences::getItemAudioStreamIndex(const QString& itemId) const
{
    return itemMemory_->getItemAudioStreamIndex(itemId);
}
std::int64_t UserPreferences::getItemSubtitleStreamIndex(const QString& itemId) const
{
    return itemMemory_->getItemSubtitleStreamIndex(itemId);
}
QCoro::Task<void> UserPreferences::setItemAudioStreamIndex(const QString& itemId, std::optional<std::int64_t> index)
{
    return itemMemory_->setItemAudioStreamIndex(itemId, index);
}
QCoro::Task<void> UserPreferences::setItemSubtitleStreamIndex(const QString& itemId, std::optional<std::int64_t> index)
{
    return itemMemory_->setItemSubtitleStreamIndex(itemId, index);
}
std::optional<QVariantMap> UserPreferences::getItemSecondarySubtitleSelection(const QString& itemId) const
{
    return itemMemory_->getItemSecondarySubtitleSelection(itemId);
}
QCoro::Task<void> UserPreferences::setItemSecondarySubtitleSelection(
    const QString& itemId, const QVariantMap& selection)
{
    return itemMemory_->setItemSecondarySubtitleSelection(itemId, selection);
}
Preference<bool> UserPreferences::pluginSyncInitializedForServer(const QString& serverId)
{
    return ItemMemory::pluginSyncInitializedForServer(serverId);
}
Preference<std::int64_t> UserPreferences::setupWizardVersionForServer(const QString& serverId)
{
    return ItemMemory::setupWizardVersionForServer(serverId);
}
std::optional<double> UserPreferences::gameGridCellAspect(const QString& systemId) const
{
    return itemMemory_->gameGridCellAspect(systemId);
}
void UserPreferences::setGameGridCellAspect(const QString& systemId, double aspect)
{
    itemMemory_->setGameGridCellAspect(systemId, aspect);
}
void UserPreferences::setTouchPadControllerType(const QString& coreId, std::int64_t deviceType)
{
    itemMemory_->setTouchPadControllerType(coreId, deviceType);
}

// ---- hidden rows ----

std::map<QString, QString> UserPreferences::getHiddenNextUpSeries() const
{
    return hiddenRows_->getHiddenNextUpSeries();
}
std::map<QString, QString> UserPreferences::getHiddenContinueWatchingItems() const
{
    return hiddenRows_->getHiddenContinueWatchingItems();
}
QCoro::Task<void> UserPreferences::hideFromNextUp(const QString& seriesId)
{
    return hiddenRows_->hideFromNextUp(seriesId);
}
QCoro::Task<void> UserPreferences::hideFromContinueWatching(const QString& id)
{
    return hiddenRows_->hideFromContinueWatching(id);
}
QCoro::Task<void> UserPreferences::unhideFromNextUp(const QString& seriesId)
{
    return hiddenRows_->unhideFromNextUp(seriesId);
}
QCoro::Task<void> UserPreferences::unhideFromContinueWatching(const QString& id)
{
    return hiddenRows_->unhideFromContinueWatching(id);
}
std::map<QString, QString> UserPreferences::readHiddenMap(const Preference<QString>& preference) const
{
    return hiddenRows_->readHiddenMap(preference);
}
void UserPreferences::startHiddenCleanup(const Preference<QString>& preference, const QStringList& ids)
{
    hiddenRows_->startHiddenCleanup(preference, ids);
}

// ---- downloads ----

QSet<QString> UserPreferences::downloadKeptIdsFor(const QString& serverId) const
{
    return downloads_->downloadKeptIdsFor(serverId);
}
bool UserPreferences::isDownloadKept(const QString& serverId, const QString& itemId) const
{
    return downloads_->isDownloadKept(serverId, itemId);
}
QCoro::Task<void> UserPreferences::setDownloadKept(const QString& serverId, const QString& itemId, bool kept)
{
    return downloads_->setDownloadKept(serverId, itemId, kept);
}
QCoro::Task<void> UserPreferences::setRemoveWatchedAfterHours(std::int64_t hours)
{
    return downloads_->setRemoveWatchedAfterHours(hours);
}
std::int64_t UserPreferences::effectiveDownloadConcurrentCount() const
{
    return downloads_->effectiveDownloadConcurrentCount();
}

// ---- derived display settings ----

QString UserPreferences::resolveMediaPreviewMode() const { return derivedDisplay_->resolveMediaPreviewMode(); }
QCoro::Task<void> UserPreferences::reconcileMediaPreviewMode() { return derivedDisplay_->reconcileMediaPreviewMode(); }
QString UserPreferences::normalizeMediaBarMode(const QString& text)
{
    return DerivedDisplaySettings::normalizeMediaBarMode(text);
}
bool UserPreferences::isMediaBarModeEnabled(const QString& text)
{
    return DerivedDisplaySettings::isMediaBarModeEnabled(text);
}
bool UserPreferences::mediaBarModeAllowsRowPeek(const QString& text)
{
    return DerivedDisplaySettings::mediaBarModeAllowsRowPeek(text);
}
bool UserPreferences::mediaBarModeDrawsRatings(const QString& text)
{
    return DerivedDisplaySettings::mediaBarModeDrawsRatings(text);
}
QString UserPreferences::normalizeMediaBarContentType(const QString& text)
{
    return DerivedDisplaySettings::normalizeMediaBarContentType(text);
}
DevicePerformanceTier UserPreferences::resolveDevicePerformanceTier() const
{
    return derivedDisplay_->resolveDevicePerformanceTier();
}
bool UserPreferences::resolveMediaBarTrailerPreview() const { return derivedDisplay_->resolveMediaBarTrailerPreview(); }
PosterSize UserPreferences::resolveLibraryPosterSize() const { return derivedDisplay_->resolveLibraryPosterSize(); }
PosterSize UserPreferences::resolvePlaylistPosterSize() const { return derivedDisplay_->resolvePlaylistPosterSize(); }
PosterSize UserPreferences::resolveScreenPosterSize(const EnumPreference<PosterSize>& preference) const
{
    return derivedDisplay_->resolveScreenPosterSize(preference);
}
QString UserPreferences::resolveHomeBackdropStyle() const { return derivedDisplay_->resolveHomeBackdropStyle(); }
QCoro::Task<void> UserPreferences::reconcileHomeBackdropStyle()
{
    return derivedDisplay_->reconcileHomeBackdropStyle();
}
EnumPreference<ImageType> UserPreferences::homeRowImageType(HomeSectionType sectionType)
{
    return DerivedDisplaySettings::homeRowImageType(sectionType);
}
std::optional<QString> UserPreferences::parseSeasonalRowCountry(const QString& text)
{
    return DerivedDisplaySettings::parseSeasonalRowCountry(text);
}
std::optional<QString> UserPreferences::parseCountryCode(const QString& text)
{
    return DerivedDisplaySettings::parseCountryCode(text);
}
std::optional<QString> UserPreferences::parseSeasonalDensity(const QString& text)
{
    return DerivedDisplaySettings::parseSeasonalDensity(text);
}
QString UserPreferences::normalizeSeasonalDensity(const QString& text)
{
    return DerivedDisplaySettings::normalizeSeasonalDensity(text);
}
std::optional<QString> UserPreferences::parseSeasonalSurprise(const QString& text)
{
    return DerivedDisplaySettings::parseSeasonalSurprise(text);
}
QString UserPreferences::normalizeSeasonalSurprise(const QString& text)
{
    return DerivedDisplaySettings::normalizeSeasonalSurprise(text);
}
QSet<QString> UserPreferences::parseSeasonalRowHiddenHolidays(const QString& text)
{
    return DerivedDisplaySettings::parseSeasonalRowHiddenHolidays(text);
}
std::vector<HomeSectionConfig> UserPreferences::forKidsMode(std::vector<HomeSectionConfig> configs) const
{
    return derivedDisplay_->forKidsMode(std::move(configs));
}
bool UserPreferences::effectiveMergeContinueWatchingNextUp() const
{
    return derivedDisplay_->effectiveMergeContinueWatchingNextUp();
}
bool UserPreferences::effectiveRecommendationsApplyParentalRatingCap() const
{
    return derivedDisplay_->effectiveRecommendationsApplyParentalRatingCap();
}
RecommendationSystemSource UserPreferences::effectiveRecommendationSystemSource() const
{
    return derivedDisplay_->effectiveRecommendationSystemSource();
}
DetailScreenStyle UserPreferences::effectiveDetailScreenStyle() const
{
    return derivedDisplay_->effectiveDetailScreenStyle();
}
bool UserPreferences::effectiveDetailTrailersExternal() const
{
    return derivedDisplay_->effectiveDetailTrailersExternal();
}
bool UserPreferences::effectiveDetailUseSeriesThumbnails() const
{
    return derivedDisplay_->effectiveDetailUseSeriesThumbnails();
}
bool UserPreferences::effectiveShowDetailRatings() const { return derivedDisplay_->effectiveShowDetailRatings(); }
bool UserPreferences::effectiveHideDetailsMediaDescription() const
{
    return derivedDisplay_->effectiveHideDetailsMediaDescription();
}
bool UserPreferences::canFetchEpisodeRatingsFor(const RatingSettings& ratings) const
{
    return derivedDisplay_->canFetchEpisodeRatingsFor(ratings);
}

// ---- home sections ----

std::shared_ptr<const std::vector<HomeSectionConfig>> UserPreferences::homeSectionsConfig() const
{
    return homeSections_->homeSectionsConfig();
}
QCoro::Task<void> UserPreferences::setHomeSectionsConfig(const std::vector<HomeSectionConfig>& list)
{
    return homeSections_->setHomeSectionsConfig(list);
}
std::vector<HomeSectionConfig> UserPreferences::activeHomeSectionConfigs() const
{
    return homeSections_->activeHomeSectionConfigs();
}
std::vector<HomeSectionType> UserPreferences::activeHomeSections() const { return homeSections_->activeHomeSections(); }

// ---- secrets ----
// The two access keys live in the secret store under their effective key. A value an earlier
// version left in the plain store is still read; the first read moves it into the secret store
// and deletes the plain copy once the secret store holds it.

QString UserPreferences::secretGet(const Preference<QString>& preference) const
{
    const auto target = getEffectivePreference(preference);
    if (auto it = secretValues_.constFind(target.key()); it != secretValues_.constEnd())
        return *it;
    // A plain copy under the effective key or, for a profile, still under the device-wide key.
    for (const QString& key : {target.key(), preference.key()}) {
        if (store_.isInitialized() && store_.containsKey(key)) {
            const QString value = store_.get(Preference<QString>(key, preference.defaultValue()));
            secretValues_.insert(target.key(), value);
            migratePlainSecret(key, target.key(), value);
            return value;
        }
    }
    startSecretLoad(target.key());
    return preference.defaultValue();
}

void UserPreferences::migratePlainSecret(const QString& plainKey, const QString& secretKey, const QString& value) const
{
    if (!secrets_ || secretMigrationsStarted_.contains(plainKey))
        return;
    secretMigrationsStarted_.insert(plainKey);
    auto* self = const_cast<UserPreferences*>(this);
    auto run = [](QPointer<UserPreferences> self, SecretStore* secrets, QString plainKey, QString secretKey,
                  QString value) -> QCoro::Task<void> {
        const bool stored = co_await secrets->write(secretKey, value);
        if (self && stored && self->store_.containsKey(plainKey))
            self->store_.remove(plainKey);
    };
    QCoro::connect(run(self, secrets_, plainKey, secretKey, value), self, [] {});
}

void UserPreferences::startSecretLoad(const QString& effectiveKey) const
{
    if (!secrets_ || secretLoadsStarted_.contains(effectiveKey))
        return;
    secretLoadsStarted_.insert(effectiveKey);
    auto* self = const_cast<UserPreferences*>(this);
    auto run = [](QPointer<UserPreferences> self, SecretStore* secrets, QString key) -> QCoro::Task<void> {
        const auto value = co_await secrets->read(key);
        if (self && value && !self->secretValues_.contains(key)) {
            self->secretValues_.insert(key, *value);
            self->notifyListeners();
        }
    };
    QCoro::connect(run(self, secrets_, effectiveKey), self, [] {});
}

QCoro::Task<void> UserPreferences::secretSet(const Preference<QString>& preference, QString value)
{
    const auto target = getEffectivePreference(preference);
    secretValues_.insert(target.key(), value);
    secretLoadsStarted_.insert(target.key());
    if (secrets_) {
        if (value.isEmpty())
            co_await secrets_->remove(target.key());
        else
            co_await secrets_->write(target.key(), value);
    }
    // Never in the clear: a plain copy left by an earlier version goes.
    if (store_.isInitialized() && store_.containsKey(target.key()))
        co_await store_.deletePreference(target);
}

QCoro::Task<void> UserPreferences::loadSecrets()
{
    if (!secrets_)
        co_return;
    for (const auto* p : {&tmdbApiKey(), &mdblistApiKey()}) {
        const auto target = getEffectivePreference(*p);
        secretLoadsStarted_.insert(target.key());
        if (secretValues_.contains(target.key()))
            continue;
        if (store_.isInitialized() && (store_.containsKey(target.key()) || store_.containsKey(p->key()))) {
            (void)secretGet(*p); // moves the plain copy
            continue;
        }
        const auto value = co_await secrets_->read(target.key());
        if (value && !secretValues_.contains(target.key()))
            secretValues_.insert(target.key(), *value);
    }
    notifyListeners();
}

bool UserPreferences::secretStorageAvailable() const { return secrets_ && secrets_->available(); }

} // namespace orvane
