#include "preference_fixture.h"

#include <type_traits>

#include <gtest/gtest.h>

#include <set>

// Readable failures for the generic values.
void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << value.typeName() << '(' << value.toString().toStdString() << ')';
}

using namespace orvane;
using orvane::testing::runTask;
using U = UserPreferences;

namespace {

const CatalogueEntry& entry(const char* key)
{
    const CatalogueEntry* e = UserPreferences::catalogueEntry(QString::fromLatin1(key));
    if (!e)
        throw std::runtime_error(std::string("missing key ") + key);
    return *e;
}

// How the test reaches the declarations of one value type, as plain functions, so that each
// catalogue line below is a row of data and the test builds quickly.
struct TypeOps {
    const char* type;
    QStringList (*enumValues)(const PreferenceKey& key);
    QVariant (*defaultValue)(const PreferenceKey& key);
    // A valid value other than the default (the default itself when there is none).
    QVariant (*otherValue)(const PreferenceKey& key);
    // The value read through the typed declaration, as the generic readers give it; none for
    // enumerations, whose typed read the generic reader is.
    QVariant (*typedRead)(const UserPreferences& u, const PreferenceKey& key);
    // Writes the declared default through the typed declaration.
    void (*typedWriteDefault)(UserPreferences& u, const PreferenceKey& key);
};

// What the catalogue file declares, line by line, as the test reads it.
struct Declared {
    const char* field;
    const PreferenceKey* declaration;
    const TypeOps* ops;
    bool scoped;
};

constexpr bool SCOPED = true;
constexpr bool DEVICE = false;

template <typename T>
QVariant asVariant(const T& value)
{
    if constexpr (std::is_same_v<T, std::int64_t>)
        return QVariant::fromValue<qlonglong>(value);
    else
        return QVariant::fromValue(value);
}

template <typename T>
QVariant otherThan(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return asVariant(!value);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return asVariant(value + 7);
    else if constexpr (std::is_same_v<T, double>)
        return asVariant(value + 0.5);
    else if constexpr (std::is_same_v<T, QString>)
        return asVariant(value + QStringLiteral("-changed"));
    else
        return asVariant(value + QStringList{QStringLiteral("changed")});
}

template <typename T>
const TypeOps* opsOf(const Preference<T>&)
{
    using P = Preference<T>;
    static const TypeOps ops{
        std::is_same_v<T, bool>           ? "bool"
        : std::is_same_v<T, std::int64_t> ? "int"
        : std::is_same_v<T, double>       ? "double"
        : std::is_same_v<T, QString>      ? "string"
                                          : "stringList",
        [](const PreferenceKey&) { return QStringList(); },
        [](const PreferenceKey& k) { return asVariant(static_cast<const P&>(k).defaultValue()); },
        [](const PreferenceKey& k) { return otherThan(static_cast<const P&>(k).defaultValue()); },
        [](const UserPreferences& u, const PreferenceKey& k) { return asVariant(u.get(static_cast<const P&>(k))); },
        [](UserPreferences& u, const PreferenceKey& k) {
            const auto& p = static_cast<const P&>(k);
            runTask(u.set(p, p.defaultValue()));
        }};
    return &ops;
}

template <typename E>
const TypeOps* opsOf(const EnumPreference<E>&)
{
    using P = EnumPreference<E>;
    static const TypeOps ops{
        enumTypeName(E{}),
        [](const PreferenceKey& k) {
            QStringList names;
            for (E v : static_cast<const P&>(k).values())
                names.append(enumName(v));
            return names;
        },
        [](const PreferenceKey& k) { return QVariant(enumName(static_cast<const P&>(k).defaultValue())); },
        [](const PreferenceKey& k) {
            const auto& p = static_cast<const P&>(k);
            for (E v : p.values()) {
                if (v != p.defaultValue())
                    return QVariant(enumName(v));
            }
            return QVariant(enumName(p.defaultValue()));
        },
        nullptr,
        [](UserPreferences& u, const PreferenceKey& k) {
            const auto& p = static_cast<const P&>(k);
            runTask(u.set(p, p.defaultValue()));
        }};
    return &ops;
}

// Settings whose value this build fixes whatever is stored: writes land, reads keep the value.
bool isFixed(const QString& key)
{
    static const QStringList fixed = {
        QStringLiteral("pref_max_bitrate"),        QStringLiteral("pref_max_video_resolution"),
        QStringLiteral("download_default_quality"), QStringLiteral("mediaBarEnabled"),
        QStringLiteral("mediaBarMode"),             QStringLiteral("mediaBarContentType"),
        QStringLiteral("mediaBarSourceType"),       QStringLiteral("mediaBarItemCount"),
        QStringLiteral("mediaBarAutoAdvance"),      QStringLiteral("mediaBarIntervalMs"),
        QStringLiteral("mediaBarTrailerPreview"),   QStringLiteral("mediaBarTrailerAudio"),
        QStringLiteral("mediaBarLibraryIds"),       QStringLiteral("mediaBarCollectionIds"),
        QStringLiteral("mediaBarExcludedGenres"),   QStringLiteral("mediaBarExternalLists"),
        QStringLiteral("mediaBarEnableAdditionalRatings"), QStringLiteral("mediaBarEnabledRatings")};
    return fixed.contains(key);
}

std::vector<Declared> declaredSettings()
{
#define ORVANE_PREF(T, field, k, dflt, scope) {#field, &U::field(), opsOf(U::field()), scope},
#define ORVANE_ENUM_PREF(E, field, k, dflt, vals, scope) {#field, &U::field(), opsOf(U::field()), scope},
    return {
#include "app/preference/preference_catalogue.inc"
    };
#undef ORVANE_PREF
#undef ORVANE_ENUM_PREF
}

// Each declaration has exactly one catalogue entry that describes it as declared.
TEST(Catalogue, EveryDeclarationHasOneEntryDescribingIt)
{
    const auto declared = declaredSettings();
    const auto& all = UserPreferences::catalogue();
    ASSERT_EQ(all.size(), declared.size());
    std::set<QString> keys;
    for (const auto& e : all)
        EXPECT_TRUE(keys.insert(e.key).second) << "duplicate key " << e.key.toStdString();
    for (const Declared& d : declared) {
        SCOPED_TRACE(d.field);
        const CatalogueEntry* e = UserPreferences::catalogueEntry(d.declaration->key());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->declaration, d.declaration);
        EXPECT_STREQ(e->field, d.field);
        EXPECT_STREQ(e->type, d.ops->type);
        EXPECT_EQ(e->scoped, d.scoped);
        EXPECT_EQ(e->enumValues, d.ops->enumValues(*d.declaration));
    }
}

// The keys kept per profile are the scoped declarations and two keys no declaration uses.
// The settings and the design system share one definition of these enumerations; the
// catalogue stores them by the names below.
static_assert(std::is_same_v<OledMode, design::OledMode>);
static_assert(std::is_same_v<VisualThemeId, design::VisualThemeId>);
static_assert(std::is_same_v<PageTransitionSpeed, design::PageTransitionSpeed>);

TEST(Catalogue, DesignEnumerationsAreStoredByTheirNames)
{
    EXPECT_EQ(enumNames(OledMode{}), (QStringList{"off", "subtle", "vivid"}));
    EXPECT_EQ(enumNames(VisualThemeId{}), (QStringList{"orvane", "neonPulse", "glass", "eightbitHero"}));
    EXPECT_EQ(enumNames(PageTransitionSpeed{}), (QStringList{"slow", "medium", "fast", "off"}));
    EXPECT_EQ(enumFromName<PageTransitionSpeed>(QStringLiteral("fast")), design::PageTransitionSpeed::fast);
    EXPECT_EQ(enumLogText(design::OledMode::vivid), "OledMode.vivid");
    EXPECT_EQ(pageTransitionMs(design::PageTransitionSpeed::slow), 450);
}

TEST(Catalogue, ScopedKeysAreTheScopedDeclarationsAndTwoRetiredKeys)
{
    std::set<QString> expected = {QStringLiteral("pref_show_clock"), QStringLiteral("subtitles_default_to_none")};
    for (const auto& e : UserPreferences::catalogue()) {
        if (e.scoped)
            expected.insert(e.key);
    }
    const auto& keys = UserPreferences::scopedPreferenceKeys();
    EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()), expected);
    EXPECT_EQ(keys.size(), expected.size());
}

TEST(Catalogue, BundlesPointAtTheirDeclarations)
{
    for (const auto& [type, preference] : UserPreferences::tmdbSectionEnabled()) {
        ASSERT_NE(preference, nullptr);
        EXPECT_EQ(UserPreferences::tmdbSectionEnabledFor(type), preference);
        const CatalogueEntry* e = UserPreferences::catalogueEntry(preference->key());
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->type, "bool");
    }
    EXPECT_EQ(UserPreferences::tmdbSectionEnabledFor(HomeSectionType::nextUp), nullptr);
    // Reset order; the media bar has no episode switch.
    const auto& details = UserPreferences::detailsRatings();
    EXPECT_EQ(details.all(), (std::vector<const PreferenceKey*>{details.enabledRatings, details.enableAdditionalRatings,
                                                                details.enableEpisodeRatings, details.showRatingLabels,
                                                                details.showRatingBadges}));
    const auto& bar = UserPreferences::mediaBarRatings();
    EXPECT_EQ(bar.enableEpisodeRatings, nullptr);
    EXPECT_EQ(bar.all(), (std::vector<const PreferenceKey*>{bar.enabledRatings, bar.enableAdditionalRatings,
                                                            bar.showRatingLabels, bar.showRatingBadges}));
    for (const auto* ratings : {&details, &UserPreferences::homeRowsRatings(), &bar}) {
        for (const PreferenceKey* key : ratings->all())
            EXPECT_NE(UserPreferences::catalogueEntry(key->key()), nullptr) << key->key().toStdString();
    }
}

class CatalogueValues : public orvane::testing::PreferenceFixture {};

// Signed in, so that scoped settings go to the profile's key. Every declared setting reads its
// default from an empty store; a generic write of another value is stored under the key its
// scope names, with the stored type its declaration names, and reads back through the generic
// and the typed path; a typed write of the default reads back too.
TEST_F(CatalogueValues, EveryDeclaredKeyReadsWritesAndRoundTripsItsType)
{
    signIn(QStringLiteral("srv"), QStringLiteral("usr"));
    auto prefs = makePrefs();
    const auto declared = declaredSettings();
    for (const Declared& d : declared) {
        if (isFixed(d.declaration->key()))
            continue;
        SCOPED_TRACE(d.field);
        const QVariant dflt = d.ops->defaultValue(*d.declaration);
        EXPECT_EQ(prefs->valueForKey(d.declaration->key()), dflt);
        if (d.ops->typedRead) {
            EXPECT_EQ(d.ops->typedRead(*prefs, *d.declaration), dflt);
        }
    }
    for (const Declared& d : declared) {
        SCOPED_TRACE(d.field);
        const QString key = d.declaration->key();
        const QVariant before = prefs->valueForKey(key);
        const QVariant other = d.ops->otherValue(*d.declaration);
        runTask(prefs->setValueForKey(key, other));
        const QVariant expected = isFixed(key) ? before : other;
        EXPECT_EQ(prefs->valueForKey(key), expected);
        if (d.ops->typedRead) {
            EXPECT_EQ(d.ops->typedRead(*prefs, *d.declaration), expected);
        }
        if (!UserPreferences::isSecretKey(key)) { // those live in the secret store only
            const QString stored = d.scoped ? key + QStringLiteral("_srv_usr") : key;
            const auto raw = store->getValue(stored);
            ASSERT_TRUE(raw.has_value()) << stored.toStdString();
            const bool enumerated = !d.ops->enumValues(*d.declaration).isEmpty();
            EXPECT_STREQ(preferenceValueTypeName(*raw), enumerated ? "string" : d.ops->type);
            EXPECT_EQ(*raw, PreferenceStore::preferenceValueFromVariant(other));
            if (!d.scoped) {
                EXPECT_FALSE(store->containsKey(key + QStringLiteral("_srv_usr")));
            }
        }
        d.ops->typedWriteDefault(*prefs, *d.declaration);
        EXPECT_EQ(prefs->valueForKey(key), isFixed(key) ? before : d.ops->defaultValue(*d.declaration));
    }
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
