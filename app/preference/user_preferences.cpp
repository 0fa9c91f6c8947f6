#include "user_preferences.h"

#include "seerr_row_config.h"

#include "app/platform/secure_storage.h"
#include "app/util/build_info.h"
#include "app/util/language_matching.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>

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

QString isoNow(const PreferencePlatform& platform)
{
    const QDateTime now = platform.now ? platform.now() : QDateTime::currentDateTimeUtc();
    return now.toUTC().toString(Qt::ISODateWithMs);
}

QString trimmedLower(const QString& s) { return s.trimmed().toLower(); }

} // namespace

namespace detail {

// An entry hidden at `hiddenAt` stays hidden unless the item was played later than that.
bool isHiddenItemStillHidden(const std::optional<QString>& lastPlayedDate, const QString& hiddenAt)
{
    if (!lastPlayedDate || lastPlayedDate->isEmpty())
        return true;
    const QDateTime played = QDateTime::fromString(*lastPlayedDate, Qt::ISODateWithMs);
    if (!played.isValid() || played.date().year() <= 1)
        return true;
    const QDateTime hidden = QDateTime::fromString(hiddenAt, Qt::ISODateWithMs);
    if (!hidden.isValid())
        return true;
    return !(played.toUTC() > hidden.toUTC());
}

} // namespace detail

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
    : QObject(parent), store_(store), platform_(std::move(platform)), secrets_(secrets)
{
    runMigrations();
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

// ---- start-up migrations ----

void UserPreferences::startWrite(const QString& key, const PreferenceValue& value) { store_.setValue(key, value); }

template <typename P, typename V>
void UserPreferences::setIfMissing(const P& preference, const V& value)
{
    const auto suffix = activeProfileScopeSuffix();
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

QString UserPreferences::localeLanguageIso3() const
{
    const QString code = platform_.localeLanguageCode ? platform_.localeLanguageCode() : QString();
    return toIso3Language(normalizeLanguage(code));
}

void UserPreferences::runMigrations()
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

void UserPreferences::adoptNewlyScopedPreferences()
{
    const auto suffix = activeProfileScopeSuffix();
    if (!suffix)
        return;
    for (const QString& key : scopedPreferenceKeys()) {
        // Access keys are not copied to another plain key: their first read moves them into
        // the profile's entry of the secret store and deletes the plain copy.
        if (!store_.containsKey(key) || isSecretKey(key))
            continue;
        const QString scoped = key + QLatin1Char('_') + *suffix;
        if (!store_.containsKey(scoped)) {
            if (auto value = store_.getValue(key))
                startWrite(scoped, *value); // keeps the value's type
        }
        store_.remove(key);
    }
}

void UserPreferences::repairMediaBarContentType()
{
    const QString base = QStringLiteral("mediaBarContentType");
    for (const QString& key : store_.keys()) {
        if (key != base && !key.startsWith(base + QLatin1Char('_')))
            continue;
        const auto raw = store_.getValue(key);
        const QString* text = raw ? std::get_if<QString>(&*raw) : nullptr;
        if (!text)
            continue; // written only as text; anything else is left alone
        if (*text == QLatin1String("both") || *text == QLatin1String("movies") || *text == QLatin1String("tvshows"))
            continue;
        const QString cleaned = trimmedLower(*text);
        const bool known = cleaned == QLatin1String("both") || cleaned == QLatin1String("movies") ||
                           cleaned == QLatin1String("tvshows");
        startWrite(key, PreferenceValue{known ? cleaned : QStringLiteral("both")});
    }
}

void UserPreferences::migrateDefaultAudioLanguagePreference()
{
    const QString current = get(defaultAudioLanguage()).trimmed();
    setIfMissing(defaultAudioLanguage(), current.isEmpty() ? QStringLiteral("auto") : current);
}

void UserPreferences::migrateSeerrPreferenceKeys()
{
    const QString legacy = QStringLiteral("jellyseerrBlockNsfw");
    if (!store_.containsKey(legacy))
        return;
    setIfMissing(seerrBlockNsfw(), store_.get(Preference<bool>(legacy, false)));
}

void UserPreferences::migrateSeerrRowsVisibility()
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

void UserPreferences::enforceMediaQueuingAlwaysOn()
{
    if (!get(mediaQueuingEnabled()))
        setIfMissing(mediaQueuingEnabled(), true);
}

void UserPreferences::seedClockFormatFromSystem()
{
    if (!platform_.prefers24HourClock || !platform_.prefers24HourClock())
        return;
    const auto target = getEffectivePreference(use24HourClock());
    if (!store_.containsKey(target.key()))
        startWrite(target.key(), PreferenceValue{true});
}

void UserPreferences::migrateScreensaverPreferences()
{
    const auto mode = getEffectivePreference(screensaverMode());
    const auto clockMode = getEffectivePreference(screensaverClockMode());
    const auto backdrop = getEffectivePreference(screensaverBackdrop());
    const auto component = getEffectivePreference(screensaverComponent());
    const auto movement = getEffectivePreference(screensaverMovement());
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

void UserPreferences::migrateSystemImePreference()
{
    const auto legacy = getEffectivePreference(_legacyPreferSystemIme());
    const auto style = getEffectivePreference(keyboardStyle());
    if (store_.containsKey(style.key()))
        return;
    if (store_.containsKey(legacy.key()) && store_.get(legacy))
        startWrite(style.key(), PreferenceValue{enumName(KeyboardStyle::native)});
}

void UserPreferences::initLanguagePrefs(const UserConfiguration& configuration)
{
    const QString locale = localeLanguageIso3();
    const QString audio = configuration.audioLanguagePreference.value_or(QString()).toLower();
    setIfMissing(defaultAudioLanguage(), audio.isEmpty() ? locale : audio);
    const QString subtitle = configuration.subtitleLanguagePreference.value_or(QString()).toLower();
    setIfMissing(defaultSubtitleLanguage(), subtitle.isEmpty() ? locale : subtitle);
    if (containsPreference(subtitleMode(), true))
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
    setIfMissing(subtitleMode(), seeded);
}

// ---- audio output and passthrough ----

UserPreferences::AudioCapabilityProfile UserPreferences::AudioCapabilityProfile::fromMap(const QVariantMap& map)
{
    AudioCapabilityProfile p;
    if (map.isEmpty())
        return p;
    auto flag = [&](const char* key, const char* fallbackKey, bool fallback) {
        const QString k = QString::fromLatin1(key);
        if (map.contains(k))
            return map.value(k).toBool();
        if (fallbackKey && map.contains(QString::fromLatin1(fallbackKey)))
            return map.value(QString::fromLatin1(fallbackKey)).toBool();
        return fallback;
    };
    const QString route = map.value(QStringLiteral("activeRouteType")).toString().trimmed().toLower();
    const bool hdRoute = route == QLatin1String("hdmi") || route == QLatin1String("earc");
    p.canPassthroughAc3 = flag("canPassthroughAc3", "supportsAc3", false);
    p.canPassthroughEac3 = flag("canPassthroughEac3", "supportsAc3", false);
    p.canPassthroughDts = flag("canPassthroughDts", "supportsDts", false);
    p.canPassthroughDtsHd = flag("canPassthroughDtsHd", hdRoute ? "supportsDts" : nullptr, false);
    p.canPassthroughTrueHd = flag("canPassthroughTrueHd", hdRoute ? "supportsTrueHd" : nullptr, false);
    return p;
}

UserPreferences::AudioCapabilityProfile UserPreferences::detectedAudioCapabilities() const
{
    return AudioCapabilityProfile::fromMap(platform_.audioCapabilities ? platform_.audioCapabilities() : QVariantMap());
}

bool UserPreferences::resolvePassthrough(const Preference<bool>& toggle, bool capability) const
{
    switch (get(audioPassthroughMode())) {
    case AudioPassthroughMode::manual: return get(toggle);
    case AudioPassthroughMode::disabled: return false;
    case AudioPassthroughMode::auto_: break;
    }
    return capability;
}

bool UserPreferences::resolveAc3PassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return resolvePassthrough(ac3PassthroughEnabled(), profile.value_or(detectedAudioCapabilities()).canPassthroughAc3);
}
bool UserPreferences::resolveEac3PassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return resolvePassthrough(eac3PassthroughEnabled(), profile.value_or(detectedAudioCapabilities()).canPassthroughEac3);
}
bool UserPreferences::resolveDtsCorePassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return resolvePassthrough(dtsCorePassthroughEnabled(), profile.value_or(detectedAudioCapabilities()).canPassthroughDts);
}
bool UserPreferences::resolveDtsHdPassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    const auto p = profile.value_or(detectedAudioCapabilities());
    if (!resolveDtsCorePassthroughEnabled(p))
        return false;
    return resolvePassthrough(dtsHdPassthroughEnabled(), p.canPassthroughDtsHd);
}
bool UserPreferences::resolveTrueHdPassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return resolvePassthrough(trueHdPassthroughEnabled(), profile.value_or(detectedAudioCapabilities()).canPassthroughTrueHd);
}

std::vector<PassthroughCodec> UserPreferences::resolvedPassthroughCodecs() const
{
    const auto p = detectedAudioCapabilities();
    std::vector<PassthroughCodec> out;
    if (resolveAc3PassthroughEnabled(p))
        out.push_back(PassthroughCodec::ac3);
    if (resolveEac3PassthroughEnabled(p))
        out.push_back(PassthroughCodec::eac3);
    if (resolveDtsCorePassthroughEnabled(p))
        out.push_back(PassthroughCodec::dtsCore);
    if (resolveDtsHdPassthroughEnabled(p))
        out.push_back(PassthroughCodec::dtsHd);
    if (resolveTrueHdPassthroughEnabled(p))
        out.push_back(PassthroughCodec::trueHd);
    return out;
}

QCoro::Task<void> UserPreferences::setAudioPassthroughMode(AudioPassthroughMode mode)
{
    co_await set(audioPassthroughMode(), mode);
    if (mode == AudioPassthroughMode::manual)
        co_await seedAbsentPassthroughToggles();
}

QCoro::Task<void> UserPreferences::seedAbsentPassthroughToggles()
{
    const auto p = detectedAudioCapabilities();
    const std::pair<const Preference<bool>*, bool> toggles[] = {
        {&ac3PassthroughEnabled(), p.canPassthroughAc3},     {&eac3PassthroughEnabled(), p.canPassthroughEac3},
        {&dtsCorePassthroughEnabled(), p.canPassthroughDts}, {&dtsHdPassthroughEnabled(), p.canPassthroughDtsHd},
        {&trueHdPassthroughEnabled(), p.canPassthroughTrueHd},
    };
    for (const auto& [toggle, capability] : toggles) {
        if (!containsPreference(*toggle))
            co_await set(*toggle, capability);
    }
}

std::vector<QString> UserPreferences::resolveTranscodeAudioCodecs() const
{
    std::vector<QString> out;
    for (const QString& piece : get(transcodeAudioCodecs()).split(QLatin1Char(','))) {
        const QString word = piece.trimmed();
        if (!word.isEmpty() && std::find(out.begin(), out.end(), word) == out.end())
            out.push_back(word);
    }
    return out;
}

// ---- per-item and per-series memory ----

namespace {
QString rawText(const PreferenceStore& store, const QString& key)
{
    try {
        return store.isInitialized() ? store.getString(key).value_or(QString()) : QString();
    } catch (const std::exception&) {
        return {};
    }
}
} // namespace

SeriesTrackPreference UserPreferences::getSeriesAudioPreference(const QString& seriesId) const
{
    return SeriesTrackPreference::fromRawString(rawText(store_, QStringLiteral("pref_series_audio_lang_") + seriesId));
}

SeriesTrackPreference UserPreferences::getSeriesSubtitlePreference(const QString& seriesId) const
{
    return SeriesTrackPreference::fromRawString(rawText(store_, QStringLiteral("pref_series_subtitle_lang_") + seriesId));
}

QCoro::Task<void> UserPreferences::setSeriesAudioPreference(const QString& seriesId, const SeriesTrackPreference& choice)
{
    co_await store_.set(Preference<QString>(QStringLiteral("pref_series_audio_lang_") + seriesId, QString()),
                        choice.toRawString());
    notifyListeners();
}

QCoro::Task<void> UserPreferences::setSeriesSubtitlePreference(const QString& seriesId,
                                                               const SeriesTrackPreference& choice)
{
    co_await store_.set(Preference<QString>(QStringLiteral("pref_series_subtitle_lang_") + seriesId, QString()),
                        choice.toRawString());
    notifyListeners();
}

std::int64_t UserPreferences::getItemAudioStreamIndex(const QString& itemId) const
{
    return store_.get(Preference<std::int64_t>(QStringLiteral("pref_item_audio_index_") + itemId, -2));
}

std::int64_t UserPreferences::getItemSubtitleStreamIndex(const QString& itemId) const
{
    return store_.get(Preference<std::int64_t>(QStringLiteral("pref_item_subtitle_index_") + itemId, -2));
}

QCoro::Task<void> UserPreferences::setItemAudioStreamIndex(const QString& itemId, std::optional<std::int64_t> index)
{
    const Preference<std::int64_t> p(QStringLiteral("pref_item_audio_index_") + itemId, -2);
    if (index)
        co_await store_.set(p, *index);
    else
        co_await store_.deletePreference(p);
    notifyListeners();
}

QCoro::Task<void> UserPreferences::setItemSubtitleStreamIndex(const QString& itemId, std::optional<std::int64_t> index)
{
    const Preference<std::int64_t> p(QStringLiteral("pref_item_subtitle_index_") + itemId, -2);
    if (index)
        co_await store_.set(p, *index);
    else
        co_await store_.deletePreference(p);
    notifyListeners();
}

namespace {
QString secondarySelectionKey(const std::optional<QString>& suffix, const QString& itemId)
{
    QString key = QStringLiteral("pref_item_secondary_subtitle_selection_");
    if (suffix)
        key += *suffix + QLatin1Char('_');
    return key + itemId;
}
} // namespace

std::optional<QVariantMap> UserPreferences::getItemSecondarySubtitleSelection(const QString& itemId) const
{
    const QString text = rawText(store_, secondarySelectionKey(activeProfileScopeSuffix(), itemId));
    if (text.isEmpty())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

QCoro::Task<void> UserPreferences::setItemSecondarySubtitleSelection(const QString& itemId, const QVariantMap& selection)
{
    if (itemId.trimmed().isEmpty())
        co_return;
    const QString text = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(selection)).toJson(QJsonDocument::Compact));
    co_await store_.set(Preference<QString>(secondarySelectionKey(activeProfileScopeSuffix(), itemId), QString()), text);
    notifyListeners();
}

std::map<QString, QString> UserPreferences::readHiddenMap(const Preference<QString>& preference) const
{
    std::map<QString, QString> out;
    const QJsonDocument doc = QJsonDocument::fromJson(get(preference).toUtf8());
    if (!doc.isObject())
        return out;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        out.emplace(it.key(), it.value().isString() ? it.value().toString() : QString());
    return out;
}

QCoro::Task<void> UserPreferences::writeHiddenMap(const Preference<QString>& preference,
                                                  const std::map<QString, QString>& map)
{
    QJsonObject object;
    for (const auto& [k, v] : map)
        object.insert(k, v);
    co_await set(preference, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

std::map<QString, QString> UserPreferences::getHiddenNextUpSeries() const { return readHiddenMap(hiddenNextUpSeries()); }
std::map<QString, QString> UserPreferences::getHiddenContinueWatchingItems() const
{
    return readHiddenMap(hiddenContinueWatchingItems());
}

QCoro::Task<void> UserPreferences::hideFromNextUp(const QString& seriesId)
{
    auto map = readHiddenMap(hiddenNextUpSeries());
    map[seriesId] = isoNow(platform_);
    co_await writeHiddenMap(hiddenNextUpSeries(), map);
}

QCoro::Task<void> UserPreferences::hideFromContinueWatching(const QString& id)
{
    auto map = readHiddenMap(hiddenContinueWatchingItems());
    map[id] = isoNow(platform_);
    co_await writeHiddenMap(hiddenContinueWatchingItems(), map);
}

QCoro::Task<void> UserPreferences::unhideFromNextUp(const QString& seriesId)
{
    auto map = readHiddenMap(hiddenNextUpSeries());
    if (map.erase(seriesId))
        co_await writeHiddenMap(hiddenNextUpSeries(), map);
}

QCoro::Task<void> UserPreferences::unhideFromContinueWatching(const QString& id)
{
    auto map = readHiddenMap(hiddenContinueWatchingItems());
    if (map.erase(id))
        co_await writeHiddenMap(hiddenContinueWatchingItems(), map);
}

void UserPreferences::startHiddenCleanup(const Preference<QString>& preference, const QStringList& ids)
{
    auto map = readHiddenMap(preference);
    bool removed = false;
    for (const QString& id : ids)
        removed = map.erase(id) > 0 || removed;
    if (!removed)
        return;
    QJsonObject object;
    for (const auto& [k, v] : map)
        object.insert(k, v);
    const auto target = getEffectivePreference(preference);
    startWrite(target.key(), PreferenceValue{QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))});
    notifyListeners();
}

QSet<QString> UserPreferences::downloadKeptIdsFor(const QString& serverId) const
{
    QSet<QString> out;
    const QString prefix = serverId + QLatin1Char(':');
    for (const QString& entry : get(downloadKeptIds())) {
        if (entry.startsWith(prefix))
            out.insert(entry.mid(prefix.size()));
    }
    return out;
}

bool UserPreferences::isDownloadKept(const QString& serverId, const QString& itemId) const
{
    return get(downloadKeptIds()).contains(serverId + QLatin1Char(':') + itemId);
}

QCoro::Task<void> UserPreferences::setDownloadKept(const QString& serverId, const QString& itemId, bool kept)
{
    QStringList list = get(downloadKeptIds());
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
    co_await set(downloadKeptIds(), list);
}

QCoro::Task<void> UserPreferences::setRemoveWatchedAfterHours(std::int64_t hours)
{
    if (get(downloadRemoveWatchedAfterHours()) < 0 && hours >= 0)
        co_await set(downloadRemoveWatchedSince(), isoNow(platform_));
    co_await set(downloadRemoveWatchedAfterHours(), hours);
}

std::int64_t UserPreferences::effectiveDownloadConcurrentCount() const
{
    return std::clamp<std::int64_t>(get(downloadConcurrentCount()), 1, 8);
}

Preference<bool> UserPreferences::pluginSyncInitializedForServer(const QString& serverId)
{
    return Preference<bool>(QStringLiteral("pref_plugin_sync_initialized_") + serverId, false);
}

Preference<std::int64_t> UserPreferences::setupWizardVersionForServer(const QString& serverId)
{
    return Preference<std::int64_t>(QStringLiteral("pref_setup_wizard_version_") + serverId, 0);
}

std::optional<double> UserPreferences::gameGridCellAspect(const QString& systemId) const
{
    try {
        return store_.getDouble(QStringLiteral("game_grid_cell_aspect:") + systemId);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void UserPreferences::setGameGridCellAspect(const QString& systemId, double aspect)
{
    store_.setDouble(QStringLiteral("game_grid_cell_aspect:") + systemId, aspect);
}

void UserPreferences::setTouchPadControllerType(const QString& coreId, std::int64_t deviceType)
{
    store_.setInt(QStringLiteral("touch_pad_type:") + coreId, deviceType);
}

// ---- derived display settings ----

QString UserPreferences::resolveMediaPreviewMode() const
{
    if (!get(episodePreviewEnabled()))
        return QStringLiteral("off");
    return get(mediaPreviewMode()) == QLatin1String("trailer") ? QStringLiteral("trailer") : QStringLiteral("media");
}

QCoro::Task<void> UserPreferences::reconcileMediaPreviewMode()
{
    const QString resolved = resolveMediaPreviewMode();
    if (get(mediaPreviewMode()) != resolved)
        co_await set(mediaPreviewMode(), resolved);
}

QString UserPreferences::normalizeMediaBarMode(const QString& text)
{
    static const QStringList styles = {QStringLiteral("orvane"), QStringLiteral("pellow"), QStringLiteral("bookshelf"),
                                       QStringLiteral("gallery"), QStringLiteral("banner"), QStringLiteral("zembla"),
                                       QStringLiteral("off")};
    const QString t = trimmedLower(text);
    return styles.contains(t) ? t : QStringLiteral("orvane");
}

bool UserPreferences::isMediaBarModeEnabled(const QString& text) { return normalizeMediaBarMode(text) != QLatin1String("off"); }

bool UserPreferences::mediaBarModeAllowsRowPeek(const QString& text)
{
    const QString m = normalizeMediaBarMode(text);
    return m != QLatin1String("off") && m != QLatin1String("banner");
}

bool UserPreferences::mediaBarModeDrawsRatings(const QString& text)
{
    const QString m = normalizeMediaBarMode(text);
    return m == QLatin1String("orvane") || m == QLatin1String("pellow") || m == QLatin1String("gallery") ||
           m == QLatin1String("banner");
}

QString UserPreferences::normalizeMediaBarContentType(const QString& text)
{
    const QString t = trimmedLower(text);
    return (t == QLatin1String("both") || t == QLatin1String("movies") || t == QLatin1String("tvshows"))
               ? t
               : QStringLiteral("both");
}

DevicePerformanceTier UserPreferences::resolveDevicePerformanceTier() const
{
    return resolveDevicePerformanceTierFor(get(performanceMode()),
                                           platform_.deviceMemory ? platform_.deviceMemory() : QVariantMap());
}

bool UserPreferences::resolveMediaBarTrailerPreview() const
{
    return get(mediaBarTrailerPreview()) && resolveDevicePerformanceTier() != DevicePerformanceTier::reduced;
}

PosterSize UserPreferences::resolveLibraryPosterSize() const
{
    if (containsPreference(libraryPosterSize(), true))
        return get(libraryPosterSize());
    const PosterSize size = get(posterSize());
    return size == PosterSize::grandparents ? PosterSize::extraLarge : size;
}

PosterSize UserPreferences::resolvePlaylistPosterSize() const
{
    if (containsPreference(playlistPosterSize(), true))
        return get(playlistPosterSize());
    const PosterSize size = get(posterSize());
    return size == PosterSize::grandparents ? PosterSize::extraLarge : size;
}

PosterSize UserPreferences::resolveScreenPosterSize(const EnumPreference<PosterSize>& preference) const
{
    return containsPreference(preference, true) ? get(preference) : resolveLibraryPosterSize();
}

QString UserPreferences::resolveHomeBackdropStyle() const
{
    if (!get(homeBackdropEnabled()))
        return QStringLiteral("off");
    const QString style = get(homeBackdropStyle());
    if (style == QLatin1String("corner") || style == QLatin1String("top"))
        return style;
    return QStringLiteral("fullScreen");
}

QCoro::Task<void> UserPreferences::reconcileHomeBackdropStyle()
{
    const QString resolved = resolveHomeBackdropStyle();
    if (get(homeBackdropStyle()) != resolved)
        co_await set(homeBackdropStyle(), resolved);
}

EnumPreference<ImageType> UserPreferences::homeRowImageType(HomeSectionType sectionType)
{
    return EnumPreference<ImageType>(QStringLiteral("homeRowImageType_") + serializedName(sectionType),
                                     sectionType == HomeSectionType::libraryTilesSmall ? ImageType::thumb
                                                                                       : ImageType::poster);
}

std::optional<QString> UserPreferences::parseSeasonalRowCountry(const QString& text)
{
    const QString t = trimmedLower(text);
    if (t == QLatin1String("auto") || t == QLatin1String("other"))
        return t;
    return parseCountryCode(text);
}

std::optional<QString> UserPreferences::parseCountryCode(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t.size() != 2)
        return std::nullopt;
    for (QChar c : t) {
        if (c.unicode() < 'A' || c.unicode() > 'Z')
            return std::nullopt;
    }
    return t;
}

std::optional<QString> UserPreferences::parseSeasonalDensity(const QString& text)
{
    const QString t = trimmedLower(text);
    if (t == QLatin1String("light") || t == QLatin1String("normal") || t == QLatin1String("heavy"))
        return t;
    return std::nullopt;
}

QString UserPreferences::normalizeSeasonalDensity(const QString& text)
{
    return parseSeasonalDensity(text).value_or(QStringLiteral("normal"));
}

std::optional<QString> UserPreferences::parseSeasonalSurprise(const QString& text)
{
    static const QStringList surprises = {
        QStringLiteral("none"),     QStringLiteral("snow"),      QStringLiteral("fireworks"),
        QStringLiteral("confetti"), QStringLiteral("leaves"),    QStringLiteral("christmas"),
        QStringLiteral("petals"),   QStringLiteral("fireflies"), QStringLiteral("halloween"),
        QStringLiteral("valentines"), QStringLiteral("easter"),  QStringLiteral("pride"),
        QStringLiteral("lunar"),    QStringLiteral("diwali")};
    const QString t = trimmedLower(text);
    if (surprises.contains(t))
        return t;
    if (t == QLatin1String("winter"))
        return QStringLiteral("snow");
    if (t == QLatin1String("fall"))
        return QStringLiteral("leaves");
    if (t == QLatin1String("spring"))
        return QStringLiteral("petals");
    if (t == QLatin1String("summer"))
        return QStringLiteral("fireflies");
    return std::nullopt;
}

QString UserPreferences::normalizeSeasonalSurprise(const QString& text)
{
    return parseSeasonalSurprise(text).value_or(QStringLiteral("none"));
}

QSet<QString> UserPreferences::parseSeasonalRowHiddenHolidays(const QString& text)
{
    QSet<QString> out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out.insert(t);
    }
    return out;
}

std::vector<HomeSectionConfig> UserPreferences::forKidsMode(std::vector<HomeSectionConfig> configs) const
{
    if (!get(kidsModeEnabled()))
        return configs;
    using T = HomeSectionType;
    std::vector<HomeSectionConfig> tiles, rest;
    for (auto& c : configs) {
        if (c.kind != HomeSectionKind::builtin)
            continue;
        if (c.type == T::libraryTilesSmall)
            tiles.push_back(std::move(c));
        else if (c.type == T::latestMedia || c.type == T::resume || c.type == T::nextUp)
            rest.push_back(std::move(c));
    }
    if (tiles.empty())
        tiles.push_back(HomeSectionConfig::builtinSection(T::libraryTilesSmall, true, -1));
    tiles.insert(tiles.end(), rest.begin(), rest.end());
    return tiles;
}

bool UserPreferences::effectiveMergeContinueWatchingNextUp() const
{
    return get(kidsModeEnabled()) || get(mergeContinueWatchingNextUp());
}
bool UserPreferences::effectiveRecommendationsApplyParentalRatingCap() const
{
    return get(kidsModeEnabled()) || get(recommendationsApplyParentalRatingCap());
}
RecommendationSystemSource UserPreferences::effectiveRecommendationSystemSource() const
{
    return get(kidsModeEnabled()) ? RecommendationSystemSource::local : get(recommendationSystemSource());
}
DetailScreenStyle UserPreferences::effectiveDetailScreenStyle() const
{
    return get(kidsModeEnabled()) ? DetailScreenStyle::minimalist : get(detailScreenStyle());
}
bool UserPreferences::effectiveDetailTrailersExternal() const
{
    return !get(kidsModeEnabled()) && get(detailTrailersExternal());
}
bool UserPreferences::effectiveDetailUseSeriesThumbnails() const
{
    return !get(kidsModeEnabled()) && get(detailUseSeriesThumbnails());
}
bool UserPreferences::effectiveShowDetailRatings() const { return !get(kidsModeEnabled()); }
bool UserPreferences::effectiveHideDetailsMediaDescription() const
{
    return get(kidsModeEnabled()) || get(hideDetailsMediaDescription());
}

bool UserPreferences::canFetchEpisodeRatingsFor(const RatingSettings& ratings) const
{
    if (!ratings.enableEpisodeRatings)
        return false;
    if (!get(*ratings.enableAdditionalRatings) || !get(*ratings.enableEpisodeRatings))
        return false;
    for (const QString& piece : get(*ratings.enabledRatings).split(QLatin1Char(','))) {
        if (piece.trimmed() == QLatin1String("tmdb"))
            return true;
    }
    return false;
}

// ---- home sections ----

std::shared_ptr<const std::vector<HomeSectionConfig>> UserPreferences::homeSectionsConfig() const
{
    const QString text = get(homeSectionsJson());
    if (homeSectionsCache_ && text == homeSectionsCacheText_)
        return homeSectionsCache_;
    homeSectionsCache_ = std::make_shared<const std::vector<HomeSectionConfig>>(HomeSectionConfig::fromJsonString(text));
    homeSectionsCacheText_ = text;
    return homeSectionsCache_;
}

QCoro::Task<void> UserPreferences::setHomeSectionsConfig(const std::vector<HomeSectionConfig>& list)
{
    co_await set(homeSectionsJson(), HomeSectionConfig::toJsonString(list));
}

std::vector<HomeSectionConfig> UserPreferences::activeHomeSectionConfigs() const
{
    std::vector<HomeSectionConfig> out;
    for (const auto& c : *homeSectionsConfig()) {
        if (c.enabled && !(c.kind == HomeSectionKind::builtin && c.type == HomeSectionType::none))
            out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return forKidsMode(std::move(out));
}

std::vector<HomeSectionType> UserPreferences::activeHomeSections() const
{
    std::vector<HomeSectionType> out;
    for (const auto& c : activeHomeSectionConfigs()) {
        if (c.kind == HomeSectionKind::builtin && c.type != HomeSectionType::none)
            out.push_back(c.type);
    }
    return out;
}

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
