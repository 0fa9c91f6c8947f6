#include "preference_fixture.h"

using namespace orvane;
using orvane::testing::runTask;
using U = UserPreferences;
using P = PassthroughCodec;

namespace {

class DerivedSettingsTest : public orvane::testing::PreferenceFixture {};

TEST_F(DerivedSettingsTest, PassthroughFollowsModeCapabilitiesAndSwitches)
{
    auto prefs = makePrefs();
    EXPECT_TRUE(prefs->resolvedPassthroughCodecs().empty()); // auto, nothing detected
    audioCaps = {{QStringLiteral("canPassthroughDtsHd"), true}, {QStringLiteral("canPassthroughAc3"), true}};
    EXPECT_EQ(prefs->resolvedPassthroughCodecs(), std::vector<P>{P::ac3}); // DTS-HD needs DTS
    audioCaps[QStringLiteral("canPassthroughDts")] = true;
    EXPECT_EQ(prefs->resolvedPassthroughCodecs(), (std::vector<P>{P::ac3, P::dtsCore, P::dtsHd}));

    runTask(prefs->set(U::ac3PassthroughEnabled(), false));
    runTask(prefs->setAudioPassthroughMode(AudioPassthroughMode::manual));
    // AC3 was stored (off) and stays; the others take the capabilities.
    EXPECT_EQ(prefs->resolvedPassthroughCodecs(), (std::vector<P>{P::dtsCore, P::dtsHd}));
    EXPECT_EQ(store->getBool(QStringLiteral("pref_passthrough_truehd")), false);
    runTask(prefs->set(U::dtsCorePassthroughEnabled(), false));
    EXPECT_FALSE(prefs->resolveDtsHdPassthroughEnabled());
    runTask(prefs->setAudioPassthroughMode(AudioPassthroughMode::disabled));
    runTask(prefs->set(U::trueHdPassthroughEnabled(), true));
    EXPECT_TRUE(prefs->resolvedPassthroughCodecs().empty());

    runTask(prefs->set(U::transcodeAudioCodecs(), QStringLiteral(" aac ,,AC3, aac,opus")));
    EXPECT_EQ(prefs->resolveTranscodeAudioCodecs(),
              (std::vector<QString>{QStringLiteral("aac"), QStringLiteral("AC3"), QStringLiteral("opus")}));
    EXPECT_EQ(prefs->resolveMaxAudioChannels(), 0);
}

struct Row {
    QString id;
    QString series;
    QString played;
};
U::HiddenRowFields fields(const Row& r)
{
    return {r.id, r.series.isEmpty() ? std::nullopt : std::optional<QString>(r.series),
            r.played.isEmpty() ? std::nullopt : std::optional<QString>(r.played)};
}

TEST_F(DerivedSettingsTest, HiddenRowsStayHiddenUntilPlayedAfterTheHide)
{
    signIn(QStringLiteral("s"), QStringLiteral("u"));
    auto prefs = makePrefs();
    runTask(prefs->hideFromNextUp(QStringLiteral("series1")));
    EXPECT_EQ(prefs->getHiddenNextUpSeries().at(QStringLiteral("series1")), QStringLiteral("2026-05-01T12:00:00.000Z"));
    EXPECT_TRUE(store->containsKey(QStringLiteral("hidden_next_up_series_s_u")));
    const QList<Row> rows = {{QStringLiteral("e1"), QStringLiteral("series1"), QStringLiteral("0001-01-01T00:00:00Z")},
                             {QStringLiteral("e2"), QStringLiteral("other"), QString()},
                             {QStringLiteral("e3"), QStringLiteral("series1"), QStringLiteral("2026-05-01T11:00:00Z")}};
    auto kept = prefs->filterNextUp(rows, fields);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].id, QStringLiteral("e2"));

    const QList<Row> played = {{QStringLiteral("e4"), QStringLiteral("series1"), QStringLiteral("2026-05-01T13:00:00+00:00")}};
    EXPECT_EQ(prefs->filterNextUp(played, fields).size(), 1);
    EXPECT_TRUE(prefs->getHiddenNextUpSeries().empty()); // the series left the map

    runTask(prefs->hideFromContinueWatching(QStringLiteral("seriesX")));
    EXPECT_TRUE(prefs->filterContinueWatching(QList<Row>{{QStringLiteral("ep"), QStringLiteral("seriesX"), QString()}}, fields)
                    .isEmpty());
    runTask(prefs->unhideFromContinueWatching(QStringLiteral("seriesX")));
    EXPECT_EQ(prefs->filterContinueWatching(QList<Row>{{QStringLiteral("ep"), QStringLiteral("seriesX"), QString()}}, fields)
                  .size(),
              1);
}

TEST_F(DerivedSettingsTest, ItemMemoryDownloadsAndCounts)
{
    auto prefs = makePrefs();
    EXPECT_FALSE(prefs->getSeriesAudioPreference(QStringLiteral("ser")).isNotEmpty());
    runTask(prefs->setSeriesSubtitlePreference(QStringLiteral("ser"), SeriesTrackPreference{QStringLiteral("none"), {}, 0}));
    EXPECT_EQ(text(QStringLiteral("pref_series_subtitle_lang_ser")), QStringLiteral("none"));
    EXPECT_TRUE(prefs->getSeriesSubtitlePreference(QStringLiteral("ser")).isNone());
    store->setString(QStringLiteral("pref_series_audio_lang_ser"), QStringLiteral("ger")); // older bare code
    EXPECT_EQ(prefs->getSeriesAudioPreference(QStringLiteral("ser")).language, QStringLiteral("ger"));

    EXPECT_EQ(prefs->getItemSubtitleStreamIndex(QStringLiteral("i")), -2);
    runTask(prefs->setItemSubtitleStreamIndex(QStringLiteral("i"), -1));
    EXPECT_EQ(prefs->getItemSubtitleStreamIndex(QStringLiteral("i")), -1);
    runTask(prefs->setItemSubtitleStreamIndex(QStringLiteral("i"), std::nullopt));
    EXPECT_EQ(prefs->getItemSubtitleStreamIndex(QStringLiteral("i")), -2);

    int notified = 0;
    prefs->addListener([&] { ++notified; });
    runTask(prefs->setItemSecondarySubtitleSelection(QStringLiteral("  "), {{QStringLiteral("a"), 1}}));
    EXPECT_EQ(notified, 0);
    signIn(QStringLiteral("s"), QStringLiteral("u"));
    runTask(prefs->setItemSecondarySubtitleSelection(QStringLiteral("it"), {{QStringLiteral("index"), 3}}));
    EXPECT_TRUE(store->containsKey(QStringLiteral("pref_item_secondary_subtitle_selection_s_u_it")));
    EXPECT_EQ(prefs->getItemSecondarySubtitleSelection(QStringLiteral("it"))->value(QStringLiteral("index")).toInt(), 3);

    runTask(prefs->setDownloadKept(QStringLiteral("srv"), QStringLiteral("b"), true));
    runTask(prefs->setDownloadKept(QStringLiteral("srv"), QStringLiteral("a"), true));
    const int before = notified;
    runTask(prefs->setDownloadKept(QStringLiteral("srv"), QStringLiteral("a"), true));
    EXPECT_EQ(notified, before);
    EXPECT_EQ(store->getStringList(QStringLiteral("download_kept_ids")),
              (QStringList{QStringLiteral("srv:a"), QStringLiteral("srv:b")}));

    runTask(prefs->setRemoveWatchedAfterHours(24));
    const QString stamp = text(QStringLiteral("download_remove_watched_since"));
    EXPECT_EQ(stamp, QStringLiteral("2026-05-01T12:00:00.000Z"));
    platform.now = [] { return QDateTime(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC); };
    runTask(prefs->setRemoveWatchedAfterHours(48));
    EXPECT_EQ(text(QStringLiteral("download_remove_watched_since")), stamp);

    store->setInt(QStringLiteral("download_concurrent_count"), 0);
    EXPECT_EQ(prefs->effectiveDownloadConcurrentCount(), 1);
    store->setInt(QStringLiteral("download_concurrent_count"), 20);
    EXPECT_EQ(prefs->effectiveDownloadConcurrentCount(), 8);
}

TEST_F(DerivedSettingsTest, DisplaySettingsResolve)
{
    auto prefs = makePrefs();
    EXPECT_EQ(U::normalizeMediaBarMode(QStringLiteral(" Banner ")), QStringLiteral("banner"));
    EXPECT_EQ(U::normalizeMediaBarMode(QString()), QStringLiteral("orvane"));
    EXPECT_FALSE(U::mediaBarModeAllowsRowPeek(QStringLiteral("banner")));
    EXPECT_FALSE(U::mediaBarModeDrawsRatings(QStringLiteral("zembla")));
    runTask(prefs->set(U::mediaPreviewMode(), QStringLiteral("Trailer")));
    EXPECT_EQ(prefs->resolveMediaPreviewMode(), QStringLiteral("media"));
    runTask(prefs->set(U::homeBackdropStyle(), QStringLiteral("Top")));
    EXPECT_EQ(prefs->resolveHomeBackdropStyle(), QStringLiteral("fullScreen"));
    runTask(prefs->set(U::homeBackdropEnabled(), false));
    EXPECT_EQ(prefs->resolveHomeBackdropStyle(), QStringLiteral("off"));
    runTask(prefs->reconcileHomeBackdropStyle());
    EXPECT_EQ(prefs->get(U::homeBackdropStyle()), QStringLiteral("off"));

    runTask(prefs->set(U::posterSize(), PosterSize::grandparents));
    EXPECT_EQ(prefs->resolveLibraryPosterSize(), PosterSize::extraLarge);
    signIn(QStringLiteral("s"), QStringLiteral("u"));
    runTask(prefs->set(U::libraryPosterSize(), PosterSize::small));
    EXPECT_EQ(prefs->resolveLibraryPosterSize(), PosterSize::small);
    EXPECT_EQ(prefs->resolveScreenPosterSize(U::favoritesPosterSize()), PosterSize::small);
    store->setString(QStringLiteral("poster_size_library_s_u"), QStringLiteral("grandparents"));
    EXPECT_EQ(prefs->get(U::libraryPosterSize()), PosterSize::medium);

    EXPECT_EQ(U::parseCountryCode(QStringLiteral(" us ")), QStringLiteral("US"));
    EXPECT_FALSE(U::parseCountryCode(QStringLiteral("u1")));
    EXPECT_FALSE(U::parseCountryCode(QStringLiteral("usa")));
    EXPECT_EQ(U::parseSeasonalRowCountry(QStringLiteral("AUTO")), QStringLiteral("auto"));
    EXPECT_EQ(U::parseSeasonalSurprise(QStringLiteral("Winter")), QStringLiteral("snow"));
    EXPECT_EQ(U::normalizeSeasonalSurprise(QStringLiteral("rain")), QStringLiteral("none"));
    EXPECT_EQ(U::normalizeSeasonalDensity(QStringLiteral("x")), QStringLiteral("normal"));

    runTask(prefs->set(U::enableAdditionalRatings(), true));
    runTask(prefs->set(U::enabledRatings(), QStringLiteral("imdb, tmdb")));
    EXPECT_TRUE(prefs->canFetchEpisodeRatings());
    runTask(prefs->set(U::enabledRatings(), QStringLiteral("imdb")));
    EXPECT_FALSE(prefs->canFetchEpisodeRatings());
    EXPECT_FALSE(prefs->canFetchEpisodeRatingsFor(U::mediaBarRatings()));

    runTask(prefs->set(U::kidsModeEnabled(), true));
    EXPECT_EQ(prefs->effectiveDetailScreenStyle(), DetailScreenStyle::minimalist);
    EXPECT_TRUE(prefs->effectiveMergeContinueWatchingNextUp());
    EXPECT_FALSE(prefs->effectiveShowDetailRatings());
    EXPECT_EQ(prefs->effectiveRecommendationSystemSource(), RecommendationSystemSource::local);

    EXPECT_TRUE(prefs->resolveMediaBarTrailerPreview());
    runTask(prefs->set(U::performanceMode(), DevicePerformanceMode::reduced));
    EXPECT_FALSE(prefs->resolveMediaBarTrailerPreview());
}

} // namespace
