#include "derived_display_settings.h"

#include "app/util/build_info.h"

namespace orvane {
namespace {
QString trimmedLower(const QString& s) { return s.trimmed().toLower(); }
} // namespace

using U = UserPreferences;

DerivedDisplaySettings::DerivedDisplaySettings(UserPreferences& prefs, const PreferencePlatform& platform)
    : prefs_(prefs), platform_(platform)
{
}

QString DerivedDisplaySettings::resolveMediaPreviewMode() const
{
    if (!prefs_.get(U::episodePreviewEnabled()))
        return QStringLiteral("off");
    return prefs_.get(U::mediaPreviewMode()) == QLatin1String("trailer") ? QStringLiteral("trailer")
                                                                        : QStringLiteral("media");
}

QCoro::Task<void> DerivedDisplaySettings::reconcileMediaPreviewMode()
{
    const QString resolved = resolveMediaPreviewMode();
    if (prefs_.get(U::mediaPreviewMode()) != resolved)
        co_await prefs_.set(U::mediaPreviewMode(), resolved);
}

QString DerivedDisplaySettings::normalizeMediaBarMode(const QString& text)
{
    static const QStringList styles = {QStringLiteral("orvane"), QStringLiteral("pellow"), QStringLiteral("bookshelf"),
                                       QStringLiteral("gallery"), QStringLiteral("banner"), QStringLiteral("zembla"),
                                       QStringLiteral("off")};
    const QString t = trimmedLower(text);
    return styles.contains(t) ? t : QStringLiteral("orvane");
}

bool DerivedDisplaySettings::isMediaBarModeEnabled(const QString& text)
{
    return normalizeMediaBarMode(text) != QLatin1String("off");
}

bool DerivedDisplaySettings::mediaBarModeAllowsRowPeek(const QString& text)
{
    const QString m = normalizeMediaBarMode(text);
    return m != QLatin1String("off") && m != QLatin1String("banner");
}

bool DerivedDisplaySettings::mediaBarModeDrawsRatings(const QString& text)
{
    const QString m = normalizeMediaBarMode(text);
    return m == QLatin1String("orvane") || m == QLatin1String("pellow") || m == QLatin1String("gallery") ||
           m == QLatin1String("banner");
}

QString DerivedDisplaySettings::normalizeMediaBarContentType(const QString& text)
{
    const QString t = trimmedLower(text);
    return (t == QLatin1String("both") || t == QLatin1String("movies") || t == QLatin1String("tvshows"))
               ? t
               : QStringLiteral("both");
}

DevicePerformanceTier DerivedDisplaySettings::resolveDevicePerformanceTier() const
{
    return resolveDevicePerformanceTierFor(prefs_.get(U::performanceMode()),
                                           platform_.deviceMemory ? platform_.deviceMemory() : QVariantMap());
}

bool DerivedDisplaySettings::resolveMediaBarTrailerPreview() const
{
    return prefs_.get(U::mediaBarTrailerPreview()) && resolveDevicePerformanceTier() != DevicePerformanceTier::reduced;
}

PosterSize DerivedDisplaySettings::resolveOwnPosterSize(const EnumPreference<PosterSize>& preference) const
{
    if (prefs_.containsPreference(preference, true))
        return prefs_.get(preference);
    const PosterSize size = prefs_.get(U::posterSize());
    return size == PosterSize::grandparents ? PosterSize::extraLarge : size;
}

PosterSize DerivedDisplaySettings::resolveLibraryPosterSize() const { return resolveOwnPosterSize(U::libraryPosterSize()); }

PosterSize DerivedDisplaySettings::resolvePlaylistPosterSize() const
{
    return resolveOwnPosterSize(U::playlistPosterSize());
}

PosterSize DerivedDisplaySettings::resolveScreenPosterSize(const EnumPreference<PosterSize>& preference) const
{
    return prefs_.containsPreference(preference, true) ? prefs_.get(preference) : resolveLibraryPosterSize();
}

QString DerivedDisplaySettings::resolveHomeBackdropStyle() const
{
    if (!prefs_.get(U::homeBackdropEnabled()))
        return QStringLiteral("off");
    const QString style = prefs_.get(U::homeBackdropStyle());
    if (style == QLatin1String("corner") || style == QLatin1String("top"))
        return style;
    return QStringLiteral("fullScreen");
}

QCoro::Task<void> DerivedDisplaySettings::reconcileHomeBackdropStyle()
{
    const QString resolved = resolveHomeBackdropStyle();
    if (prefs_.get(U::homeBackdropStyle()) != resolved)
        co_await prefs_.set(U::homeBackdropStyle(), resolved);
}

EnumPreference<ImageType> DerivedDisplaySettings::homeRowImageType(HomeSectionType sectionType)
{
    return EnumPreference<ImageType>(QStringLiteral("homeRowImageType_") + serializedName(sectionType),
                                     sectionType == HomeSectionType::libraryTilesSmall ? ImageType::thumb
                                                                                       : ImageType::poster);
}

std::optional<QString> DerivedDisplaySettings::parseSeasonalRowCountry(const QString& text)
{
    const QString t = trimmedLower(text);
    if (t == QLatin1String("auto") || t == QLatin1String("other"))
        return t;
    return parseCountryCode(text);
}

std::optional<QString> DerivedDisplaySettings::parseCountryCode(const QString& text)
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

std::optional<QString> DerivedDisplaySettings::parseSeasonalDensity(const QString& text)
{
    const QString t = trimmedLower(text);
    if (t == QLatin1String("light") || t == QLatin1String("normal") || t == QLatin1String("heavy"))
        return t;
    return std::nullopt;
}

QString DerivedDisplaySettings::normalizeSeasonalDensity(const QString& text)
{
    return parseSeasonalDensity(text).value_or(QStringLiteral("normal"));
}

std::optional<QString> DerivedDisplaySettings::parseSeasonalSurprise(const QString& text)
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

QString DerivedDisplaySettings::normalizeSeasonalSurprise(const QString& text)
{
    return parseSeasonalSurprise(text).value_or(QStringLiteral("none"));
}

QSet<QString> DerivedDisplaySettings::parseSeasonalRowHiddenHolidays(const QString& text)
{
    QSet<QString> out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out.insert(t);
    }
    return out;
}

bool DerivedDisplaySettings::kidsMode() const { return prefs_.get(U::kidsModeEnabled()); }

std::vector<HomeSectionConfig> DerivedDisplaySettings::forKidsMode(std::vector<HomeSectionConfig> configs) const
{
    if (!kidsMode())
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

bool DerivedDisplaySettings::effectiveMergeContinueWatchingNextUp() const
{
    return kidsMode() || prefs_.get(U::mergeContinueWatchingNextUp());
}
bool DerivedDisplaySettings::effectiveRecommendationsApplyParentalRatingCap() const
{
    return kidsMode() || prefs_.get(U::recommendationsApplyParentalRatingCap());
}
RecommendationSystemSource DerivedDisplaySettings::effectiveRecommendationSystemSource() const
{
    return kidsMode() ? RecommendationSystemSource::local : prefs_.get(U::recommendationSystemSource());
}
DetailScreenStyle DerivedDisplaySettings::effectiveDetailScreenStyle() const
{
    return kidsMode() ? DetailScreenStyle::minimalist : prefs_.get(U::detailScreenStyle());
}
bool DerivedDisplaySettings::effectiveDetailTrailersExternal() const
{
    return !kidsMode() && prefs_.get(U::detailTrailersExternal());
}
bool DerivedDisplaySettings::effectiveDetailUseSeriesThumbnails() const
{
    return !kidsMode() && prefs_.get(U::detailUseSeriesThumbnails());
}
bool DerivedDisplaySettings::effectiveShowDetailRatings() const { return !kidsMode(); }
bool DerivedDisplaySettings::effectiveHideDetailsMediaDescription() const
{
    return kidsMode() || prefs_.get(U::hideDetailsMediaDescription());
}

bool DerivedDisplaySettings::canFetchEpisodeRatingsFor(const RatingSettings& ratings) const
{
    if (!ratings.enableEpisodeRatings)
        return false;
    if (!prefs_.get(*ratings.enableAdditionalRatings) || !prefs_.get(*ratings.enableEpisodeRatings))
        return false;
    for (const QString& piece : prefs_.get(*ratings.enabledRatings).split(QLatin1Char(','))) {
        if (piece.trimmed() == QLatin1String("tmdb"))
            return true;
    }
    return false;
}

} // namespace orvane
