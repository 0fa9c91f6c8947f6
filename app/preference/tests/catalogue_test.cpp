#include "app/preference/user_preferences.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvane;

namespace {

const CatalogueEntry& entry(const char* key)
{
    const CatalogueEntry* e = UserPreferences::catalogueEntry(QString::fromLatin1(key));
    if (!e)
        throw std::runtime_error(std::string("missing key ") + key);
    return *e;
}

TEST(Catalogue, HoldsEveryDeclarationOnceWithTheScopedCount)
{
    const auto& all = UserPreferences::catalogue();
    // 447 members: 443 declarations with a key and four bundles without one.
    EXPECT_EQ(all.size(), 443u);
    std::set<QString> keys;
    int scoped = 0;
    for (const auto& e : all) {
        EXPECT_TRUE(keys.insert(e.key).second) << "duplicate key " << e.key.toStdString();
        scoped += e.scoped ? 1 : 0;
    }
    EXPECT_EQ(scoped, 365);
    EXPECT_EQ(UserPreferences::scopedPreferenceKeys().size(), 367u);
    EXPECT_EQ(UserPreferences::tmdbSectionEnabled().size(), 13u);
    EXPECT_EQ(UserPreferences::mediaBarRatings().all().size(), 4u);
    EXPECT_EQ(UserPreferences::detailsRatings().all().size(), 5u);
    // The only list-of-texts declaration.
    int lists = 0;
    for (const auto& e : all)
        lists += QString::fromLatin1(e.type) == QLatin1String("stringList") ? 1 : 0;
    EXPECT_EQ(lists, 1);
}

// A sample of each domain table, written out by hand: key, type, default, scope.
TEST(Catalogue, SampleDeclarationsMatchTheirTables)
{
    using U = UserPreferences;
    // Video playback.
    EXPECT_EQ(U::skipForwardLength().key(), QStringLiteral("skipForwardLength"));
    EXPECT_EQ(U::skipForwardLength().defaultValue(), 30000);
    EXPECT_EQ(U::stillWatchingBehavior().key(), QStringLiteral("enable_still_watching"));
    EXPECT_EQ(U::stillWatchingBehavior().defaultValue(), StillWatchingBehavior::disabled);
    EXPECT_EQ(U::mediaSegmentActions().defaultValue(), QStringLiteral("intro:askToSkip,outro:askToSkip"));
    EXPECT_EQ(U::resumeSubtractDuration().key(), QStringLiteral("pref_resume_preroll"));
    EXPECT_EQ(U::playbackEnginePreference().defaultValue(), PlaybackEnginePreference::mpv);
    EXPECT_FALSE(entry("playback_engine_preference").scoped);
    EXPECT_EQ(U::trickPlayPreviewScalePercent().defaultValue(), 30);
    EXPECT_EQ(U::maxBitrate().defaultValue(), QStringLiteral("200"));
    // Audio.
    EXPECT_EQ(U::audioModeMigrated().key(), QStringLiteral("pref_audio_passthrough_mode_migrated_v1"));
    EXPECT_EQ(U::defaultAudioLanguage().defaultValue(), QStringLiteral("auto"));
    EXPECT_TRUE(entry("pref_audio_language").scoped);
    EXPECT_DOUBLE_EQ(U::playerVolume().defaultValue(), 100.0);
    EXPECT_EQ(U::audiobookDrawerTab().defaultValue(), QStringLiteral("chapters"));
    // Subtitles.
    EXPECT_EQ(U::subtitleTextStrokeColor().key(), QStringLiteral("subtitles_text_stroke_color"));
    EXPECT_EQ(U::subtitleTextStrokeColor().defaultValue(), 0xFF000000LL);
    EXPECT_EQ(U::subtitlesHdrTextColor().defaultValue(), 0xFF808080LL);
    EXPECT_EQ(U::pgsDirectPlay().key(), QStringLiteral("pgs_enabled"));
    EXPECT_EQ(U::secondarySubtitleTextColor().defaultValue(), -1);
    EXPECT_EQ(U::secondarySubtitleOffsetPosition().key(), QStringLiteral("secondary_subtitle_offset_adjustment"));
    EXPECT_DOUBLE_EQ(U::subtitlesOffsetPosition().defaultValue(), 0.04);
    EXPECT_FALSE(entry("pref_subtitle_download_languages").scoped);
    EXPECT_EQ(U::subtitleMode().defaultValue(), SubtitleMode::flagged);
    // SyncPlay.
    EXPECT_DOUBLE_EQ(U::syncPlayMinDelaySkipToSync().defaultValue(), 2000.0);
    EXPECT_EQ(U::syncPlayEnabled().key(), QStringLiteral("pref_syncplay_enabled"));
    EXPECT_TRUE(entry("syncplay_extra_time_offset").scoped);
    // Home rows.
    EXPECT_EQ(U::homeSectionsJson().key(), QStringLiteral("home_sections_config"));
    EXPECT_FALSE(entry("pref_since_you_watched_num_rows").scoped);
    EXPECT_EQ(U::playlistsRowSortBy().defaultValue(), LibrarySortBy::playlistOrder);
    EXPECT_EQ(U::hiddenNextUpSeries().defaultValue(), QStringLiteral("{}"));
    EXPECT_EQ(U::modernHomeRowsPadding().defaultValue(), 360);
    EXPECT_EQ(U::posterSize().values().size(), 5u);
    EXPECT_EQ(U::posterSize().defaultValue(), PosterSize::large);
    EXPECT_FALSE(U::homeRowInfoOverlay().defaultValue()); // desktop
    // External rows.
    EXPECT_EQ(U::tmdbApiKey().key(), QStringLiteral("tmdbApiKey"));
    EXPECT_EQ(U::lastExternalRowsRefreshTime().defaultValue(), 0);
    EXPECT_FALSE(entry("last_external_rows_refresh_time").scoped);
    EXPECT_EQ(U::seasonalRowCountry().defaultValue(), QStringLiteral("auto"));
    EXPECT_EQ(U::imdbRowsSortBy().defaultValue(), ExternalRowSortBy::none);
    EXPECT_EQ(U::tmdbSectionEnabledFor(HomeSectionType::tmdbTrendingAllWeekly)->key(),
              QStringLiteral("tmdb_trending_all_weekly_enabled"));
    // Media bar and ratings.
    EXPECT_EQ(U::mediaBarSourceType().defaultValue(), QStringLiteral("random"));
    EXPECT_EQ(U::mediaBarItemCount().defaultValue(), QStringLiteral("10"));
    EXPECT_EQ(U::mediaBarMode().defaultValue(), QStringLiteral("orvane"));
    EXPECT_EQ(U::enabledRatings().defaultValue(), QStringLiteral("stars,imdb,tmdb,tomatoes,metacritic"));
    EXPECT_FALSE(U::homeRowsShowRatingLabels().defaultValue());
    EXPECT_EQ(U::homeBackdropEnabled().key(), QStringLiteral("pref_show_home_backdrop"));
    EXPECT_EQ(U::themeMusicVolume().defaultValue(), 30);
    // Interface.
    EXPECT_EQ(U::visualTheme().key(), QStringLiteral("app_theme_id"));
    EXPECT_EQ(U::visualTheme().defaultValue(), VisualThemeId::orvane);
    EXPECT_EQ(U::focusColor().key(), QStringLiteral("focus_color"));
    EXPECT_FALSE(entry("pref_glass_settled_quality").scoped);
    EXPECT_TRUE(entry("pref_glass_quality").scoped);
    EXPECT_EQ(U::languageOverride().defaultValue(), QStringLiteral("system"));
    EXPECT_EQ(U::imageCacheLimitMb().defaultValue(), 350);
    EXPECT_DOUBLE_EQ(U::windowWidth().defaultValue(), 0.0);
    // Library and detail.
    EXPECT_EQ(U::libraryPosterSize().key(), QStringLiteral("poster_size_library"));
    EXPECT_EQ(U::libraryPosterSize().values(),
              (std::vector<PosterSize>{PosterSize::small, PosterSize::medium, PosterSize::large, PosterSize::extraLarge}));
    EXPECT_EQ(U::musicLibraryStyle().defaultValue(), MusicLibraryStyle::immersive);
    EXPECT_EQ(U::detailScreenStyle().defaultValue(), DetailScreenStyle::modern);
    EXPECT_FALSE(entry("pref_show_alphabetical_filters").scoped);
    EXPECT_EQ(U::hiddenDetailButtonsTv().key(), QStringLiteral("hiddenDetailButtonsTv"));
    // Screensaver and seasonal.
    EXPECT_EQ(U::screensaverTimeout().defaultValue(), ScreensaverTimeout::m5);
    EXPECT_EQ(U::screensaverMovement().defaultValue(), ScreensaverMovement::moderate);
    EXPECT_EQ(U::screensaverMaxAgeRating().defaultValue(), QStringLiteral("any"));
    EXPECT_EQ(U::loadingAnimationSpeed().defaultValue(), LoadingAnimationSpeed::fast);
    EXPECT_EQ(U::seasonalDensity().defaultValue(), QStringLiteral("normal"));
    // Downloads.
    EXPECT_EQ(U::downloadKeptIds().key(), QStringLiteral("download_kept_ids"));
    EXPECT_EQ(U::downloadRemoveWatchedAfterHours().defaultValue(), -1);
    EXPECT_EQ(U::customDownloadPath().key(), QStringLiteral("download_custom_path"));
    EXPECT_EQ(U::smartDownloadsKeepReady().defaultValue(), 1);
    EXPECT_FALSE(entry("download_concurrent_count").scoped);
    // Live TV, Seerr, account.
    EXPECT_EQ(U::autoLoginUserBehavior().defaultValue(), UserSelectBehavior::lastUser);
    EXPECT_EQ(U::blockedParentalRatings().key(), QStringLiteral("blocked_ratings"));
    EXPECT_EQ(U::seerrPosterSize().key(), QStringLiteral("poster_size_seerr"));
    EXPECT_EQ(U::tarselTagChannelsGridSize().defaultValue(), 1);
    EXPECT_FALSE(entry("pref_always_authenticate").scoped);
    EXPECT_TRUE(U::crashReportsEnabled().defaultValue());
}

TEST(Catalogue, EnumerationsCarryTheirNamesAndProperties)
{
    EXPECT_EQ(enumName(StillWatchingBehavior::short_), QStringLiteral("short_"));
    EXPECT_EQ(enumName(AudioPassthroughMode::auto_), QStringLiteral("auto"));
    EXPECT_EQ(enumLogText(ScreensaverMode::library), QStringLiteral("ScreensaverMode.library"));
    EXPECT_EQ(allEnumValues<AppTheme>().size(), 16u);
    EXPECT_EQ(allEnumValues<LibrarySortBy>().size(), 19u);
    EXPECT_EQ(stillWatchingEpisodeCount(StillWatchingBehavior::veryLong), 8);
    EXPECT_EQ(appThemeFocusColor(AppTheme::orvaneCyan), 0xFFE71414u);
    EXPECT_EQ(maxVideoResolutionSize(MaxVideoResolution::res2160p), std::make_pair(3840, 2160));
    EXPECT_EQ(sinceYouWatchedDisplayName(SinceYouWatchedNumRows::three), QStringLiteral("3"));
    EXPECT_EQ(passthroughCodecWord(PassthroughCodec::dtsHd), QStringLiteral("dtshd"));
}

} // namespace
