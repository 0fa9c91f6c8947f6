#include "preference_fixture.h"

#include "app/preference/seerr_preferences.h"

using namespace orvane;
using orvane::testing::runTask;
using T = HomeSectionType;
using U = UserPreferences;

namespace {

std::vector<T> typesOf(const std::vector<HomeSectionConfig>& list)
{
    std::vector<T> out;
    for (const auto& c : list)
        out.push_back(c.type);
    return out;
}

TEST(HomeSectionConfigJson, FallbackCasesOfTheStoredText)
{
    const auto tenant = HomeSectionConfig::fromJsonString(QString());
    ASSERT_EQ(tenant.size(), 45u);
    EXPECT_EQ(tenant, HomeSectionConfig::tarselDefaults());
    EXPECT_EQ(tenant[0].type, T::libraryTilesSmall);
    EXPECT_FALSE(tenant[0].enabled);
    EXPECT_EQ(tenant[0].order, 8);
    EXPECT_EQ(tenant[10].type, T::collections);
    EXPECT_EQ(tenant[10].order, 0);
    EXPECT_EQ(tenant[44].type, T::onNow);
    EXPECT_EQ(tenant[44].order, 3);
    EXPECT_EQ(tenant[24].type, T::seerrWatchlist);
    EXPECT_EQ(tenant[24].order, 30);

    const auto empty = HomeSectionConfig::fromJsonString(QStringLiteral("[]"));
    ASSERT_EQ(empty.size(), 45u);
    for (std::size_t i = 0; i < empty.size(); ++i) {
        EXPECT_EQ(empty[i].order, static_cast<std::int64_t>(i));
        EXPECT_EQ(empty[i].enabled, i < 4);
        EXPECT_EQ(empty[i].type, HomeSectionConfig::builtinDefaults()[i].type);
    }

    const auto one = HomeSectionConfig::fromJsonString(QStringLiteral(R"([{"type":"resume","enabled":false,"order":5}])"));
    ASSERT_EQ(one.size(), 45u);
    EXPECT_EQ(one[0].type, T::resume);
    EXPECT_FALSE(one[0].enabled);
    EXPECT_EQ(one[1].type, T::libraryTilesSmall);
    EXPECT_EQ(one[1].order, 6);
    EXPECT_EQ(one[44].order, 49);

    // "serverId" takes any value; a null one is no server.
    const auto nullServer = HomeSectionConfig::fromJsonString(
        QStringLiteral(R"([{"kind":"pluginDynamic","pluginSource":"genres","serverId":null,"pluginSection":"g"}])"));
    EXPECT_EQ(nullServer[0].kind, HomeSectionKind::pluginDynamic);
    EXPECT_FALSE(nullServer[0].serverId);

    const auto legacy = HomeSectionConfig::fromJsonString(QStringLiteral(R"([{"type":"watchlist"}])"));
    EXPECT_EQ(legacy[0].type, T::playlists);
    EXPECT_TRUE(legacy[0].enabled);
    EXPECT_EQ(legacy[0].order, 0);

    const auto skipped = HomeSectionConfig::fromJsonString(QStringLiteral(R"([{"type":"nothing"}, 7, "text"])"));
    ASSERT_EQ(skipped.size(), 45u);
    EXPECT_EQ(skipped[0].type, T::libraryTilesSmall);
    EXPECT_EQ(skipped[0].order, 0);

    for (const char* bad : {R"([{"type":"resume","enabled":"yes"}])", R"([{"type":"resume","order":"1"}])",
                            R"([{"type":"resume","order":1.5}])", R"([{"type":7}])", "{}", "not json", "[1,",
                            R"([{"kind":"pluginDynamic","pluginSource":3}])",
                            // A null is a wrongly typed value too, in any checked field.
                            R"([{"type":"resume","enabled":null}])", R"([{"type":"resume","order":null}])",
                            R"([{"type":null}])", R"([{"type":"resume","kind":null}])",
                            R"([{"kind":"pluginDynamic","pluginSource":null}])",
                            R"([{"type":"resume"},{"type":"nextup","pluginDisplayText":null}])"}) {
        EXPECT_EQ(HomeSectionConfig::fromJsonString(QString::fromLatin1(bad)), HomeSectionConfig::tarselDefaults()) << bad;
    }
}

TEST(HomeSectionConfigJson, PluginSectionsAndStableIds)
{
    const auto list = HomeSectionConfig::fromJsonString(
        QStringLiteral(R"([{"kind":"pluginDynamic","pluginSource":"custom","pluginSection":"S"},)"
                       R"({"kind":"pluginDynamic","pluginSource":"nowhere"},{"kind":"pluginDynamic"},)"
                       R"({"kind":"pluginDynamic","pluginSource":"genres","serverId":12,"pluginSection":"B"}])"));
    ASSERT_EQ(list.size(), 47u);
    EXPECT_EQ(list[0].kind, HomeSectionKind::pluginDynamic);
    EXPECT_EQ(list[0].serverId, QStringLiteral("custom"));
    EXPECT_EQ(list[0].stableId(), QStringLiteral("pluginDynamic:custom:custom:S:"));
    EXPECT_EQ(list[1].serverId, QStringLiteral("12"));
    EXPECT_EQ(list[1].stableId(), QStringLiteral("pluginDynamic:genres:12:B:"));
    EXPECT_EQ(list[2].order, 1);
    EXPECT_EQ(list[46].order, 45);
    EXPECT_EQ(HomeSectionConfig::builtinSection(T::libraryTilesSmall, true, 0).stableId(),
              QStringLiteral("builtin:smalllibrarytiles"));
}

TEST(HomeSectionConfigJson, ToJsonKeepsTheKeyOrderAndRoundTrips)
{
    EXPECT_EQ(HomeSectionConfig::builtinSection(T::resume, false, 3).toJson().dump(),
              R"({"type":"resume","enabled":false,"order":3})");
    const auto plugin = HomeSectionConfig::pluginDynamic(HomeSectionPluginSource::seerr, std::nullopt, std::nullopt,
                                                         std::nullopt, std::nullopt);
    EXPECT_EQ(plugin.toJson().dump(), R"({"type":"none","enabled":true,"order":0,"kind":"pluginDynamic","pluginSource":"seerr"})");
    const auto full = HomeSectionConfig::pluginDynamic(HomeSectionPluginSource::playlists, QStringLiteral("srv"),
                                                       QStringLiteral("sec"), QStringLiteral("extra"),
                                                       QStringLiteral("Title"), false, 7);
    EXPECT_EQ(full.toJson().dump(),
              R"({"type":"none","enabled":false,"order":7,"kind":"pluginDynamic","pluginSource":"playlists",)"
              R"("serverId":"srv","pluginSection":"sec","pluginAdditionalData":"extra","pluginDisplayText":"Title"})");
    const std::vector<HomeSectionConfig> list = HomeSectionConfig::appendMissingBuiltins({full});
    EXPECT_EQ(HomeSectionConfig::fromJsonString(HomeSectionConfig::toJsonString(list)), list);
}

class HomeSectionsSettings : public orvane::testing::PreferenceFixture {};

TEST_F(HomeSectionsSettings, ActiveSectionsFollowTheStoredListKidsModeAndTheCache)
{
    auto prefs = makePrefs();
    EXPECT_EQ(prefs->activeHomeSections(), (std::vector<T>{T::collections, T::resume, T::liveTv, T::onNow,
                                                          T::favoriteSeries, T::favoriteMovies, T::latestMedia, T::genres}));
    const auto cached = prefs->homeSectionsConfig();
    EXPECT_EQ(prefs->homeSectionsConfig().get(), cached.get()); // unchanged text: same list object

    auto plugin = HomeSectionConfig::pluginDynamic(HomeSectionPluginSource::custom, std::nullopt, QStringLiteral("x"),
                                                   std::nullopt, std::nullopt, true, 2);
    runTask(prefs->setHomeSectionsConfig({HomeSectionConfig::builtinSection(T::latestMedia, true, 1),
                                          HomeSectionConfig::builtinSection(T::resume, true, 2), plugin}));
    EXPECT_NE(prefs->homeSectionsConfig().get(), cached.get());
    const auto active = prefs->activeHomeSectionConfigs();
    ASSERT_GE(active.size(), 4u); // libraryTilesSmall, nextUp come back enabled
    EXPECT_EQ(active[0].type, T::latestMedia);
    EXPECT_EQ(active[1].order, 2);
    EXPECT_EQ(active[2].order, 2); // equal orders both appear

    runTask(prefs->set(U::kidsModeEnabled(), true));
    runTask(prefs->setHomeSectionsConfig({HomeSectionConfig::builtinSection(T::latestMedia, true, 1),
                                          HomeSectionConfig::builtinSection(T::resume, true, 2), plugin}));
    std::vector<HomeSectionConfig> kidsInput{HomeSectionConfig::builtinSection(T::latestMedia, true, 1),
                                             HomeSectionConfig::builtinSection(T::resume, true, 2), plugin};
    const auto kids = prefs->forKidsMode(kidsInput);
    EXPECT_EQ(typesOf(kids), (std::vector<T>{T::libraryTilesSmall, T::latestMedia, T::resume}));
    EXPECT_EQ(kids[0].order, -1);
}

TEST(SeerrRows, FallbacksAndAppendedDefaults)
{
    const auto defaults = SeerrRowConfig::fromJsonString(QString());
    ASSERT_EQ(defaults.size(), 13u);
    EXPECT_EQ(defaults[12].type, SeerrRowType::networks);
    const auto one = SeerrRowConfig::fromJsonString(QStringLiteral(R"([{"type":"trending","enabled":false,"order":4}])"));
    ASSERT_EQ(one.size(), 13u);
    EXPECT_FALSE(one[0].enabled);
    EXPECT_EQ(one[1].type, SeerrRowType::shortcuts);
    EXPECT_EQ(one[1].order, 5);
    EXPECT_EQ(one[12].order, 16);
    const auto unknown = SeerrRowConfig::fromJsonString(QStringLiteral(R"([{"type":"bogus"}])"));
    EXPECT_EQ(unknown[0].type, SeerrRowType::trending);
    EXPECT_EQ(unknown.size(), 13u);
    for (const char* bad : {"[1]", R"([{"enabled":"no"}])", "{}", "[", "[]x", R"([{"type":null}])",
                            R"([{"type":"trending","enabled":null}])", R"([{"type":"trending"},{"order":null}])"})
        EXPECT_EQ(SeerrRowConfig::fromJsonString(QString::fromLatin1(bad)), SeerrRowConfig::defaults()) << bad;
    EXPECT_EQ((SeerrRowConfig{SeerrRowType::yourWatchlist, true, 2}.toJson().dump()),
              R"({"type":"watchlist","enabled":true,"order":2})");
    EXPECT_EQ(SeerrRowConfig::fromJsonString(SeerrRowConfig::toJsonString(one)), one);
}

class SeerrPreferencesTest : public orvane::testing::PreferenceFixture {};

TEST_F(SeerrPreferencesTest, KeysFollowTheUserAndHomeRowsDeriveFromHomeSections)
{
    std::optional<QString> user = QStringLiteral("42");
    SeerrPreferences seerr(*store, [&] { return user; });
    EXPECT_TRUE(seerr.blockNsfw());
    runTask(seerr.setEnabled(true));
    EXPECT_EQ(store->getBool(QStringLiteral("seerr_enabled_42")), true);
    EXPECT_EQ(seerr.activeRows().size(), 13u);
    EXPECT_TRUE(seerr.isSeerrHomeRowEnabled(T::seerrTrending));
    EXPECT_FALSE(seerr.isSeerrHomeRowEnabled(T::resume));

    store->setString(QStringLiteral("home_sections_config"), QStringLiteral("[]"));
    EXPECT_FALSE(seerr.isSeerrHomeRowEnabled(T::seerrTrending));

    store->setString(QStringLiteral("seerr_fetch_limit_42"), QStringLiteral("LARGE"));
    EXPECT_EQ(seerr.fetchLimit(), SeerrFetchLimit::medium);
    store->setString(QStringLiteral("seerr_fetch_limit_42"), QStringLiteral("large"));
    EXPECT_EQ(seerr.fetchLimit(), SeerrFetchLimit::large);
    runTask(seerr.setOrvaneDisplayName(QStringLiteral("   ")));
    EXPECT_EQ(seerr.labelOrDefault(QStringLiteral("Seerr")), QStringLiteral("Seerr"));
    runTask(seerr.setOrvaneVariant(QStringLiteral("overseerr")));
    EXPECT_EQ(text(QStringLiteral("seerr_orvane_variant_42")), QStringLiteral("seerr"));

    user.reset();
    EXPECT_EQ(seerr.keyFor(QStringLiteral("enabled")), QStringLiteral("seerr_enabled_"));
    EXPECT_FALSE(seerr.enabled());
    EXPECT_FALSE(seerr.isSeerrHomeRowEnabled(T::seerrTrending));
}

} // namespace
