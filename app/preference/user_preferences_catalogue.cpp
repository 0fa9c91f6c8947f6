// The settings catalogue as generic entries, and the lookups built from the declarations.
#include "preference_catalogue_rows.h"

#include <QHash>

namespace orvane {

namespace catalogue {

[[noreturn]] void wrongValue(const PreferenceValue& v)
{
    throw PreferenceArgumentError(std::string(PreferenceStore::kUnsupportedTypeMessage) + preferenceValueTypeName(v));
}

// The one coroutine behind every generic write: a refused value fails the returned task.
QCoro::Task<void> writeEntry(UserPreferences& u, const EntryOps& ops, const PreferenceKey& key, QStringList names,
                             QVariant value)
{
    if (!ops.writeEnum) {
        co_await ops.writePlain(u, key, value);
        co_return;
    }
    const QString name = plainFromVariant<QString>(value);
    const auto index = names.indexOf(name);
    if (index < 0)
        throw PreferenceArgumentError(
            (QStringLiteral("Not a value of ") + QString::fromLatin1(ops.typeName) + QStringLiteral(": ") + name)
                .toStdString());
    co_await ops.writeEnum(u, key, static_cast<int>(index));
}

} // namespace catalogue

const std::vector<CatalogueEntry>& UserPreferences::catalogue()
{
    static const std::vector<CatalogueEntry> entries = [] {
        using namespace catalogue;
        std::vector<CatalogueRow> rows = playbackRows();
        for (auto part : {homeRows(), interfaceRows(), servicesRows()})
            rows.insert(rows.end(), part.begin(), part.end());
        std::vector<CatalogueEntry> out;
        out.reserve(rows.size());
        for (const CatalogueRow& row : rows) {
            const EntryOps* ops = row.ops;
            const PreferenceKey* key = row.declaration;
            QStringList names = ops->acceptedNames(*key);
            out.push_back(CatalogueEntry{
                row.field, key->key(), ops->typeName, row.scoped, names, key,
                [ops, key](const UserPreferences& u) { return ops->read(u, *key); },
                [ops, key, names](UserPreferences& u, QVariant value) {
                    return writeEntry(u, *ops, *key, names, std::move(value));
                }});
        }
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
