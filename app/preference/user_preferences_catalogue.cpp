// The declarations of the settings catalogue and the lookups built from them.
#include "user_preferences.h"

#include <QHash>

namespace orvane {
namespace {

struct AllValues {};

template <typename E>
EnumPreference<E> makeEnumPreference(const char* key, E dflt, AllValues)
{
    return EnumPreference<E>(QString::fromLatin1(key), dflt);
}

template <typename E>
EnumPreference<E> makeEnumPreference(const char* key, E dflt, std::vector<E> values)
{
    return EnumPreference<E>(QString::fromLatin1(key), dflt, std::move(values));
}

} // namespace

// Defaults that depend on the interface form factor, fixed when the declaration is first used.
#define ORVANE_DEFAULT_TV_ONLY_TRUE (processFormFactor().tv)
#define ORVANE_DEFAULT_MEDIA_BAR_MODE                                                              \
    (processFormFactor().phone && !processFormFactor().tv ? QStringLiteral("gallery") : QStringLiteral("orvane"))
#define ORVANE_VALUES_ALL AllValues{}
#define ORVANE_VALUES_VALUES(...) std::vector{__VA_ARGS__}

#define ORVANE_PREF(T, field, k, dflt, scope)                                                    \
    const Preference<T>& UserPreferences::field()                                                  \
    {                                                                                              \
        static const Preference<T> p(QStringLiteral(k), T(dflt));                                \
        return p;                                                                                  \
    }
#define ORVANE_ENUM_PREF(E, field, k, dflt, vals, scope)                                         \
    const EnumPreference<E>& UserPreferences::field()                                              \
    {                                                                                              \
        static const EnumPreference<E> p = makeEnumPreference<E>(k, dflt, ORVANE_VALUES_##vals); \
        return p;                                                                                  \
    }
#include "preference_catalogue.inc"
#undef ORVANE_PREF
#undef ORVANE_ENUM_PREF

namespace {
template <typename T>
const char* plainTypeName()
{
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return "int";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (std::is_same_v<T, QString>)
        return "string";
    else
        return "stringList";
}
template <typename E>
QStringList acceptedNames(const EnumPreference<E>& p)
{
    QStringList out;
    for (E v : p.values())
        out.append(enumName(v));
    return out;
}
[[noreturn]] void wrongValue(const PreferenceValue& v)
{
    throw PreferenceArgumentError(std::string(PreferenceStore::kUnsupportedTypeMessage) + preferenceValueTypeName(v));
}

template <typename T>
T plainFromVariant(const QVariant& value)
{
    const PreferenceValue v = PreferenceStore::preferenceValueFromVariant(value);
    if (auto x = std::get_if<T>(&v))
        return *x;
    if constexpr (std::is_same_v<T, double>) {
        if (auto i = std::get_if<std::int64_t>(&v))
            return static_cast<double>(*i);
    }
    wrongValue(v);
}

template <typename T>
QVariant plainToVariant(const T& value)
{
    if constexpr (std::is_same_v<T, std::int64_t>)
        return QVariant::fromValue<qlonglong>(value);
    else
        return QVariant::fromValue(value);
}

template <typename T>
CatalogueEntry plainEntry(const char* field, const Preference<T>& p, bool scoped)
{
    return CatalogueEntry{field, p.key(), plainTypeName<T>(), scoped, {}, &p,
                          [&p](const UserPreferences& u) { return plainToVariant(u.get(p)); },
                          [&p](UserPreferences& u, QVariant value) -> QCoro::Task<void> {
                              co_await u.set(p, plainFromVariant<T>(value));
                          }};
}

template <typename E>
CatalogueEntry enumEntry(const char* field, const EnumPreference<E>& p, bool scoped)
{
    return CatalogueEntry{field, p.key(), enumTypeName(E{}), scoped, acceptedNames(p), &p,
                          [&p](const UserPreferences& u) { return QVariant(enumName(u.get(p))); },
                          [&p](UserPreferences& u, QVariant value) -> QCoro::Task<void> {
                              const QString name = plainFromVariant<QString>(value);
                              const auto v = enumFromName(name, p.values());
                              if (!v)
                                  throw PreferenceArgumentError(
                                      (QStringLiteral("Not a value of ") + QString::fromLatin1(enumTypeName(E{})) +
                                       QStringLiteral(": ") + name)
                                          .toStdString());
                              co_await u.set(p, *v);
                          }};
}

constexpr bool SCOPED = true;
constexpr bool DEVICE = false;
} // namespace

const std::vector<CatalogueEntry>& UserPreferences::catalogue()
{
    static const std::vector<CatalogueEntry> entries = [] {
        std::vector<CatalogueEntry> out;
#define ORVANE_PREF(T, field, k, dflt, scope)                                                    \
    out.push_back(plainEntry(#field, field(), scope));
#define ORVANE_ENUM_PREF(E, field, k, dflt, vals, scope)                                         \
    out.push_back(enumEntry(#field, field(), scope));
#include "preference_catalogue.inc"
#undef ORVANE_PREF
#undef ORVANE_ENUM_PREF
        return out;
    }();
    return entries;
}

const CatalogueEntry* UserPreferences::catalogueEntry(const QString& key)
{
    static const QHash<QString, const CatalogueEntry*> byKey = [] {
        QHash<QString, const CatalogueEntry*> out;
        for (const auto& e : catalogue())
            out.insert(e.key, &e);
        return out;
    }();
    return byKey.value(key, nullptr);
}

const std::vector<QString>& UserPreferences::scopedPreferenceKeys()
{
    static const std::vector<QString> keys = [] {
        std::vector<QString> out;
        for (const auto& e : catalogue()) {
            if (e.scoped)
                out.push_back(e.key);
        }
        // Keys of settings that no declaration of this build uses any more.
        out.push_back(QStringLiteral("pref_show_clock"));
        out.push_back(QStringLiteral("subtitles_default_to_none"));
        return out;
    }();
    return keys;
}

std::vector<const PreferenceKey*> RatingSettings::all() const
{
    std::vector<const PreferenceKey*> out{enabledRatings, enableAdditionalRatings};
    if (enableEpisodeRatings)
        out.push_back(enableEpisodeRatings);
    out.push_back(showRatingLabels);
    out.push_back(showRatingBadges);
    return out;
}

const RatingSettings& UserPreferences::detailsRatings()
{
    static const RatingSettings r{&enableAdditionalRatings(), &enabledRatings(), &enableEpisodeRatings(),
                                  &showRatingLabels(), &showRatingBadges()};
    return r;
}

const RatingSettings& UserPreferences::homeRowsRatings()
{
    static const RatingSettings r{&homeRowsEnableAdditionalRatings(), &homeRowsEnabledRatings(),
                                  &homeRowsEnableEpisodeRatings(), &homeRowsShowRatingLabels(),
                                  &homeRowsShowRatingBadges()};
    return r;
}

const RatingSettings& UserPreferences::mediaBarRatings()
{
    static const RatingSettings r{&mediaBarEnableAdditionalRatings(), &mediaBarEnabledRatings(), nullptr,
                                  &mediaBarShowRatingLabels(), &mediaBarShowRatingBadges()};
    return r;
}

const std::vector<std::pair<HomeSectionType, const Preference<bool>*>>& UserPreferences::tmdbSectionEnabled()
{
    using T = HomeSectionType;
    static const std::vector<std::pair<HomeSectionType, const Preference<bool>*>> map = {
        {T::tmdbPopularMovies, &tmdbPopularMoviesEnabled()},
        {T::tmdbTopRatedMovies, &tmdbTopRatedMoviesEnabled()},
        {T::tmdbNowPlayingMovies, &tmdbNowPlayingMoviesEnabled()},
        {T::tmdbUpcomingMovies, &tmdbUpcomingMoviesEnabled()},
        {T::tmdbPopularTv, &tmdbPopularTvEnabled()},
        {T::tmdbTopRatedTv, &tmdbTopRatedTvEnabled()},
        {T::tmdbAiringTodayTv, &tmdbAiringTodayTvEnabled()},
        {T::tmdbOnTheAirTv, &tmdbOnTheAirTvEnabled()},
        {T::tmdbTrendingMovieDaily, &tmdbTrendingMovieDailyEnabled()},
        {T::tmdbTrendingMovieWeekly, &tmdbTrendingMovieWeeklyEnabled()},
        {T::tmdbTrendingTvDaily, &tmdbTrendingTvDailyEnabled()},
        {T::tmdbTrendingTvWeekly, &tmdbTrendingTvWeeklyEnabled()},
        {T::tmdbTrendingAllWeekly, &tmdbTrendingAllWeeklyEnabled()},
    };
    return map;
}

const Preference<bool>* UserPreferences::tmdbSectionEnabledFor(HomeSectionType type)
{
    for (const auto& [t, p] : tmdbSectionEnabled()) {
        if (t == type)
            return p;
    }
    return nullptr;
}

bool UserPreferences::isSecretKey(const QString& key)
{
    return key == QLatin1String("tmdbApiKey") || key == QLatin1String("mdblistApiKey") ||
           key.startsWith(QLatin1String("tmdbApiKey_")) || key.startsWith(QLatin1String("mdblistApiKey_"));
}

} // namespace orvane
