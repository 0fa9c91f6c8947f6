#include "app/startup/theme_wiring.h"
#include "app/router/system_ui.h"

#include "app/preference/user_preferences.h"

#include <orvane/testing/run_task.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::runTask;

namespace {

TEST(GlassCapabilityTest, TierFromModeLayoutAndOsVersion)
{
    struct Case {
        GlassQualityMode mode;
        bool tv;
        int os;
        GlassTier tier;
    };
    const Case cases[] = {
        {GlassQualityMode::reduced, false, 30, GlassTier::sheen}, {GlassQualityMode::reduced, true, 30, GlassTier::sheen},
        {GlassQualityMode::full, true, 12, GlassTier::frost},     {GlassQualityMode::auto_, true, 12, GlassTier::sheen},
        {GlassQualityMode::auto_, false, 12, GlassTier::frost},   {GlassQualityMode::full, false, 25, GlassTier::frost},
        {GlassQualityMode::full, false, 26, GlassTier::liquid},   {GlassQualityMode::auto_, false, 26, GlassTier::liquid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlassCapability::resolve(c.mode, c.tv, c.os), c.tier) << int(c.mode) << c.tv << c.os;
}

TEST(GlassCapabilityTest, TheRendererCapsTheTier)
{
    GlassCapability::setRendererCap([](GlassTier) { return GlassTier::solid; });
    GlassCapability::apply(GlassQualityMode::full, false, 26);
    EXPECT_EQ(GlassSettings::tier(), GlassTier::solid);
    EXPECT_FALSE(GlassSettings::blursBackdrop());
    GlassCapability::setRendererCap({});
    GlassCapability::apply(GlassQualityMode::reduced, false, 26);
    EXPECT_EQ(GlassSettings::tier(), GlassTier::sheen);
    GlassSettings::resetForTesting();
}

TEST(UserThemePreferencesTest, ReadsAndWritesTheThemeSettings)
{
    QTemporaryDir dir;
    PreferenceStore store(dir.path() + QStringLiteral("/p.json"));
    runTask(store.init());
    UserPreferences prefs(store);
    UserThemePreferences theme(prefs);
    EXPECT_EQ(theme.visualTheme(), design::VisualThemeId::orvane);
    EXPECT_EQ(theme.oledMode(), design::OledMode::off);
    runTask(theme.setVisualTheme(design::VisualThemeId::eightbitHero));
    runTask(theme.setCustomThemeId(QStringLiteral("mine")));
    runTask(theme.setFocusColor(design::FocusColor::neonPulseMagenta));
    runTask(prefs.set(UserPreferences::oledMode(), OledMode::vivid));
    EXPECT_EQ(store.getString(QStringLiteral("app_theme_id")), QStringLiteral("eightbitHero"));
    EXPECT_EQ(store.getString(QStringLiteral("focus_color")), QStringLiteral("neonPulseMagenta"));
    EXPECT_EQ(theme.visualTheme(), design::VisualThemeId::eightbitHero);
    EXPECT_EQ(theme.customThemeId(), QStringLiteral("mine"));
    EXPECT_EQ(theme.oledMode(), design::OledMode::vivid);
}

} // namespace
