// The theme registry: sources and their order, selection, OLED tuning figures.
#include <orvane_design/builtin_themes.h>
#include <orvane_design/oled_derivation.h>
#include <orvane_design/theme_registry.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using design::OledMode;

ThemeSpec themed(const QString& id, const QString& name, std::uint32_t accent = 0xFF123456)
{
    ThemeSpec spec = BuiltinThemes::orvane();
    spec.id = id;
    spec.displayName = name;
    spec.colors.accent = ThemeColor::fromArgb(accent);
    return spec;
}

QStringList idsOf(const ThemeRegistry::ThemeList& list)
{
    QStringList out;
    for (const auto& [id, spec] : list)
        out.append(id);
    return out;
}

class ThemeRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeRegistry::resetForTesting(); }
    void TearDown() override { ThemeRegistry::resetForTesting(); }
};

TEST_F(ThemeRegistryTest, StartsWithOrvaneNeutralAndBuiltInsOnly)
{
    EXPECT_EQ(ThemeRegistry::active().id, "orvane");
    EXPECT_EQ(ThemeRegistry::base().id, "orvane");
    EXPECT_TRUE(ThemeRegistry::oledTuning().isNeutral());
    EXPECT_EQ(idsOf(ThemeRegistry::availableThemes()),
              QStringList({"orvane", "neon_pulse", "glass", "8bit_hero"}));
}

TEST_F(ThemeRegistryTest, SourcesMergeInOrderAndLaterSourcesReplaceInPlace)
{
    ThemeRegistry::registerStoreTheme(themed("a", "A1"));
    ThemeRegistry::registerStoreTheme(themed("x", "store x"));
    ThemeRegistry::registerStoreTheme(themed("b", "B"));
    ThemeRegistry::registerStoreTheme(themed("a", "A2"));
    ThemeRegistry::replaceCustomThemes({themed("mine", "Mine 1"), themed("glass", "fake glass"),
                                        themed("x", "custom x"), themed("mine", "Mine 2")});

    const auto list = ThemeRegistry::availableThemes();
    EXPECT_EQ(idsOf(list), QStringList({"orvane", "neon_pulse", "glass", "8bit_hero", "a", "x", "b", "mine"}));
    EXPECT_EQ(list[4].second.displayName, "A2");
    EXPECT_EQ(list[5].second.displayName, "custom x"); // the custom theme's content, the store position
    EXPECT_EQ(list[2].second.displayName, "Glass");    // reserved ids never replaced
    EXPECT_EQ(list[7].second.displayName, "Mine 2");
    ASSERT_EQ(ThemeRegistry::storeThemes().size(), 3u);
    EXPECT_EQ(ThemeRegistry::storeThemes()[0].displayName, "A2");
}

TEST_F(ThemeRegistryTest, ReservedStoreIdIsRefusedWithItsMessage)
{
    try {
        ThemeRegistry::registerStoreTheme(themed("neon_pulse", "Impostor"));
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Cannot register store theme with reserved id \"neon_pulse\".");
    }
    EXPECT_TRUE(ThemeRegistry::storeThemes().empty());
    EXPECT_EQ(ThemeRegistry::resolveById("neon_pulse").displayName, "Neon Pulse");
}

TEST_F(ThemeRegistryTest, ResolveFallsBackToOrvaneAndRemovalKeepsTheActiveTheme)
{
    EXPECT_EQ(ThemeRegistry::resolveById("").id, "orvane");
    EXPECT_EQ(ThemeRegistry::resolveById("nope").id, "orvane");

    ThemeRegistry::registerStoreTheme(themed("s", "Store"));
    ThemeRegistry::setActiveById("s");
    EXPECT_EQ(ThemeRegistry::active().id, "s");
    ThemeRegistry::removeStoreTheme("s");
    ThemeRegistry::removeCustom("never-there");
    EXPECT_EQ(ThemeRegistry::active().id, "s"); // stays in use until the next selection
    EXPECT_EQ(ThemeRegistry::resolveById("s").id, "orvane");
    ThemeRegistry::setActiveById("s");
    EXPECT_EQ(ThemeRegistry::active().id, "orvane");
}

TEST_F(ThemeRegistryTest, OledTuningFiguresOnOrvane)
{
    ThemeRegistry::setOledTuning(OledTuning::forMode(OledMode::subtle));
    const auto& c = ThemeRegistry::active().colors;
    EXPECT_EQ(c.background.toHex(), "#FF030303");
    EXPECT_EQ(c.surface.toHex(), "#FF050505");
    ASSERT_TRUE(c.card.has_value());
    EXPECT_EQ(c.card->toHex(), "#FF060606");
    EXPECT_EQ(c.inputBorder.toHex(), "#FF515151");
    EXPECT_EQ(c.accent.toHex(), "#FFE71414"); // not one of the eight
    EXPECT_EQ(ThemeRegistry::base().colors.background.toHex(), "#FF101010");

    ThemeRegistry::setOledTuning(OledTuning::forMode(OledMode::vivid));
    EXPECT_EQ(ThemeRegistry::active().colors.background.toHex(), "#FF000000");
    EXPECT_EQ(ThemeRegistry::active().colors.inputBorder.toHex(), "#FF555555");

    ThemeRegistry::setOledTuning(OledTuning::forMode(OledMode::off));
    EXPECT_EQ(ThemeRegistry::active(), ThemeRegistry::base());
    EXPECT_FALSE(ThemeRegistry::active().colors.card.has_value());
}

TEST_F(ThemeRegistryTest, OledTuningOnGlassKeepsSurfaceAndHalvesDarkening)
{
    ThemeRegistry::setActiveById("glass");
    ThemeRegistry::setOledTuning(OledTuning::forMode(OledMode::subtle));
    const auto& c = ThemeRegistry::active().colors;
    EXPECT_EQ(c.surface.toHex(), "#D90E1117");
    EXPECT_EQ(c.background.toHex(), "#F5010203");
    EXPECT_EQ(c.surfaceVariant.toHex(), "#7F999999");
    EXPECT_EQ(ThemeRegistry::active().borders, ThemeRegistry::base().borders);
}

TEST_F(ThemeRegistryTest, TuningTableAndSameTuningRecomputesOnce)
{
    EXPECT_EQ(OledTuning::forMode(OledMode::off), (OledTuning{0.0, 1.0, 1.0}));
    EXPECT_EQ(OledTuning::forMode(OledMode::subtle), (OledTuning{0.8, 1.1, 1.03}));
    EXPECT_EQ(OledTuning::forMode(OledMode::vivid), (OledTuning{1.0, 1.25, 1.08}));

    QSignalSpy spy(ThemeRegistry::notifier(), &ThemeRegistryNotifier::activeThemeChanged);
    const int before = ThemeRegistry::recomputeCount();
    ThemeRegistry::setOledTuning(OledTuning::forMode(OledMode::subtle));
    ThemeRegistry::setOledTuning(OledTuning::forMode(OledMode::subtle));
    EXPECT_EQ(ThemeRegistry::recomputeCount() - before, 1);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ThemeRegistryTest, ApplyOledNeutralIsIdentity)
{
    for (const auto& spec : BuiltinThemes::all())
        EXPECT_EQ(applyOled(spec, OledTuning::neutral()), spec);
}

} // namespace
} // namespace orvane
