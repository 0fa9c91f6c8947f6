#pragma once
// DerivedDisplaySettings: display values computed from several stored settings (the media
// preview and backdrop styles, poster sizes, the performance tier, what kids mode overrides)
// and the normalisers and parsers of the free-text display settings.
#include "user_preferences.h"

namespace orvane {

class DerivedDisplaySettings {
public:
    DerivedDisplaySettings(UserPreferences& prefs, const PreferencePlatform& platform);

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

private:
    // The library or playlist size when set for this profile, else the general size (with the
    // largest step, which those screens lack, read as the next one down).
    PosterSize resolveOwnPosterSize(const EnumPreference<PosterSize>& preference) const;
    bool kidsMode() const;

    UserPreferences& prefs_;
    const PreferencePlatform& platform_;
};

} // namespace orvane
