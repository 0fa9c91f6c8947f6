// The settings catalogue as generic entries, and the lookups built from the declarations.
#include "user_preferences.h"

#include <QHash>

namespace orvane {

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

// Every enumerated entry writes through this one routine: the accepted name's position picks
// the value, which `writeValue` stores through the typed declaration.
CatalogueEntry enumEntryOf(const char* field, const PreferenceKey& p, const char* typeName, QStringList names,
                           bool scoped, std::function<QVariant(const UserPreferences&)> read,
                           std::function<QCoro::Task<void>(UserPreferences&, int)> writeValue)
{
    auto write = [names, typeName, writeValue = std::move(writeValue)](UserPreferences& u,
                                                                       QVariant value) -> QCoro::Task<void> {
        const QString name = plainFromVariant<QString>(value);
        const auto index = names.indexOf(name);
        if (index < 0)
            throw PreferenceArgumentError(
                (QStringLiteral("Not a value of ") + QString::fromLatin1(typeName) + QStringLiteral(": ") + name)
                    .toStdString());
        co_await writeValue(u, static_cast<int>(index));
    };
    return CatalogueEntry{field,    p.key(), typeName, scoped, std::move(names), &p, std::move(read),
                          std::move(write)};
}

template <typename E>
CatalogueEntry enumEntry(const char* field, const EnumPreference<E>& p, bool scoped)
{
    return enumEntryOf(
        field, p, enumTypeName(E{}), acceptedNames(p), scoped,
        [&p](const UserPreferences& u) { return QVariant(enumName(u.get(p))); },
        [&p](UserPreferences& u, int index) { return u.set(p, p.values()[static_cast<std::size_t>(index)]); });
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
