// The theme controller over a recording preference fake, and the vibrance matrix.
#include <orvane_design/app_theme_controller.h>
#include <orvane_design/builtin_themes.h>
#include <orvane_design/theme_registry.h>
#include <orvane_design/vibrance.h>

#include <orvane/testing/run_task.h>

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <QCoroTimer>

namespace orvane {
namespace {

using design::FocusColor;
using design::OledMode;
using design::VisualThemeId;

// Theme settings in memory. Each write completes on a later turn of the event loop, records
// itself, and calls the listener (as the application's preference listener would).
class FakeThemePreferences : public ThemePreferences {
public:
    VisualThemeId visual = VisualThemeId::orvane;
    QString custom;
    OledMode mode = OledMode::off;
    std::optional<FocusColor> focus;
    QStringList writes;
    std::function<void()> listener;
    QString failOn; // a write that fails

    VisualThemeId visualTheme() const override { return visual; }
    QString customThemeId() const override { return custom; }
    OledMode oledMode() const override { return mode; }

    QCoro::Task<void> setVisualTheme(VisualThemeId value) override
    {
        visual = value;
        co_await finish(QStringLiteral("visualTheme=") + design::visualThemeName(value));
    }
    QCoro::Task<void> setCustomThemeId(QString value) override
    {
        custom = value;
        co_await finish(QStringLiteral("customThemeId=") + value);
    }
    QCoro::Task<void> setFocusColor(FocusColor value) override
    {
        focus = value;
        co_await finish(QStringLiteral("focusColor=") + design::focusColorName(value));
    }

private:
    QCoro::Task<void> finish(QString what)
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
        if (what.startsWith(failOn) && !failOn.isEmpty())
            throw std::runtime_error("write failed");
        writes.append(what);
        if (listener)
            listener();
    }
};

ThemeSpec custom(const QString& id)
{
    ThemeSpec spec = BuiltinThemes::all()[1];
    spec.id = id;
    spec.displayName = id;
    return spec;
}

class AppThemeControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeRegistry::resetForTesting();
        Vibrance::resetForTesting();
    }
    void TearDown() override
    {
        ThemeRegistry::resetForTesting();
        Vibrance::resetForTesting();
    }
    FakeThemePreferences prefs;
};

TEST_F(AppThemeControllerTest, FromPreferencesSelectsTheVisualThemeAndTuning)
{
    prefs.visual = VisualThemeId::eightbitHero;
    prefs.mode = OledMode::subtle;
    auto controller = AppThemeController::fromPreferences(prefs);
    EXPECT_EQ(controller->activeTheme().id, "8bit_hero");
    EXPECT_EQ(controller->activeTheme(), ThemeRegistry::active());
    EXPECT_EQ(ThemeRegistry::oledTuning(), OledTuning::forMode(OledMode::subtle));
    EXPECT_TRUE(Vibrance::filter().has_value());
    EXPECT_EQ(controller->customThemeId(), "");
}

TEST_F(AppThemeControllerTest, CustomIdIsUsableOnlyWhenRegisteredAndNotBuiltIn)
{
    prefs.visual = VisualThemeId::neonPulse;
    prefs.custom = "glass";
    auto controller = AppThemeController::fromPreferences(prefs);
    EXPECT_EQ(controller->activeTheme().id, "neon_pulse");
    EXPECT_EQ(controller->customThemeId(), "");

    ThemeRegistry::replaceCustomThemes({custom("mine")});
    prefs.custom = "mine";
    QSignalSpy changed(controller.get(), &AppThemeController::changed);
    controller->refreshFromPreferences(prefs);
    EXPECT_EQ(controller->activeTheme().id, "mine");
    EXPECT_EQ(controller->customThemeId(), "mine");
    EXPECT_EQ(changed.count(), 1);

    // The server stops delivering it: the next refresh falls back to the visual theme.
    ThemeRegistry::replaceCustomThemes({});
    controller->refreshFromPreferences(prefs);
    EXPECT_EQ(controller->activeTheme().id, "neon_pulse");
    EXPECT_EQ(controller->customThemeId(), "");
}

TEST_F(AppThemeControllerTest, RefreshWithUnchangedPreferencesTellsNoListener)
{
    auto controller = AppThemeController::fromPreferences(prefs);
    QSignalSpy changed(controller.get(), &AppThemeController::changed);
    controller->refreshFromPreferences(prefs);
    EXPECT_EQ(changed.count(), 0);

    prefs.mode = OledMode::subtle;
    controller->refreshFromPreferences(prefs);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller->activeTheme().colors.background.toHex(), "#FF030303");
    controller->refreshFromPreferences(prefs);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AppThemeControllerTest, ApplyThemeByIdWritesInOrderAndEndsSelected)
{
    auto controller = AppThemeController::fromPreferences(prefs);
    prefs.listener = [&] { controller->refreshFromPreferences(prefs); };

    testing::runTask(controller->applyThemeById(prefs, "neon_pulse"));
    EXPECT_EQ(prefs.writes, QStringList({"visualTheme=neonPulse", "customThemeId=", "focusColor=neonPulseMagenta"}));
    EXPECT_EQ(controller->activeTheme().id, "neon_pulse");
    EXPECT_EQ(controller->visualTheme(), VisualThemeId::neonPulse);

    prefs.writes.clear();
    testing::runTask(controller->applyThemeById(prefs, "no-such-theme"));
    EXPECT_EQ(prefs.writes, QStringList({"visualTheme=orvane", "customThemeId=", "focusColor=white"}));
    EXPECT_EQ(controller->activeTheme().id, "orvane");

    prefs.writes.clear();
    testing::runTask(controller->applyThemeById(prefs, "8bit_hero"));
    EXPECT_EQ(prefs.writes.last(), "focusColor=eightBitGold");
}

TEST_F(AppThemeControllerTest, ApplyCustomTheme)
{
    ThemeRegistry::replaceCustomThemes({custom("mine")});
    prefs.visual = VisualThemeId::glass;
    auto controller = AppThemeController::fromPreferences(prefs);
    prefs.listener = [&] { controller->refreshFromPreferences(prefs); };

    testing::runTask(controller->applyThemeById(prefs, "mine"));
    EXPECT_EQ(prefs.writes, QStringList({"customThemeId=mine"}));
    EXPECT_EQ(controller->activeTheme().id, "mine");
    EXPECT_EQ(controller->customThemeId(), "mine");

    // An empty id clears the custom theme and leaves the visual theme and focus colour alone.
    prefs.writes.clear();
    testing::runTask(controller->applyCustomTheme(prefs, QString()));
    EXPECT_EQ(prefs.writes, QStringList({"customThemeId="}));
    EXPECT_FALSE(prefs.focus.has_value());
    EXPECT_EQ(controller->activeTheme().id, "glass");

    // A built-in id goes through the selection of that visual theme.
    prefs.writes.clear();
    testing::runTask(controller->applyCustomTheme(prefs, "8bit_hero"));
    EXPECT_EQ(prefs.writes.first(), "visualTheme=eightbitHero");
    EXPECT_EQ(controller->activeTheme().id, "8bit_hero");
}

TEST_F(AppThemeControllerTest, FailedWriteEndsTheOperationBeforeItsApply)
{
    auto controller = AppThemeController::fromPreferences(prefs);
    prefs.failOn = "customThemeId";
    EXPECT_THROW(testing::runTask(controller->applyThemeSelection(prefs, VisualThemeId::glass)), std::runtime_error);
    EXPECT_EQ(prefs.writes, QStringList({"visualTheme=glass"}));
    EXPECT_EQ(controller->activeTheme().id, "orvane"); // no listener, no closing apply
}

TEST_F(AppThemeControllerTest, VibranceFollowsTheTuning)
{
    auto controller = AppThemeController::fromPreferences(prefs);
    EXPECT_FALSE(Vibrance::filter().has_value());
    QSignalSpy spy(Vibrance::notifier(), &VibranceNotifier::filterChanged);

    prefs.mode = OledMode::subtle;
    controller->refreshFromPreferences(prefs);
    ASSERT_TRUE(Vibrance::filter().has_value());
    const auto& m = *Vibrance::filter();
    EXPECT_NEAR(m[0], 1.111102, 1e-6);
    EXPECT_NEAR(m[1], -0.073666, 1e-6);
    EXPECT_NEAR(m[2], -0.007437, 1e-6);
    EXPECT_EQ(m[3], 0);
    EXPECT_NEAR(m[4], -3.825, 1e-9);

    prefs.mode = OledMode::vivid;
    controller->refreshFromPreferences(prefs);
    const auto& v = *Vibrance::filter();
    EXPECT_NEAR(v[0], 1.292598, 1e-6);
    EXPECT_NEAR(v[1], -0.193104, 1e-6);
    EXPECT_NEAR(v[2], -0.019494, 1e-6);
    EXPECT_NEAR(v[4], -10.2, 1e-9);

    prefs.mode = OledMode::off;
    controller->refreshFromPreferences(prefs);
    EXPECT_FALSE(Vibrance::filter().has_value());
    EXPECT_EQ(spy.count(), 3);
}

TEST(VibranceMatrixTest, RowsOfTheMatrix)
{
    const auto m = Vibrance::saturationContrastMatrix({0.8, 1.1, 1.03});
    const double k = 1.03, s = 1.1, o = 127.5 * (1 - k);
    const double rows[4][5] = {
        {k * (0.2126 * (1 - s) + s), k * 0.7152 * (1 - s), k * 0.0722 * (1 - s), 0, o},
        {k * 0.2126 * (1 - s), k * (0.7152 * (1 - s) + s), k * 0.0722 * (1 - s), 0, o},
        {k * 0.2126 * (1 - s), k * 0.7152 * (1 - s), k * (0.0722 * (1 - s) + s), 0, o},
        {0, 0, 0, 1, 0},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_DOUBLE_EQ(m[static_cast<std::size_t>(r * 5 + c)], rows[r][c]) << r << "," << c;
    // Greys keep their value under a pure saturation change (luma weights sum to 1).
    const auto sat = Vibrance::saturationContrastMatrix({0, 1.5, 1.0});
    EXPECT_NEAR(sat[0] + sat[1] + sat[2], 1.0, 1e-12);
    EXPECT_NEAR(sat[10] + sat[11] + sat[12], 1.0, 1e-12);
}

TEST(AppThemeScopeTest, LookupWithoutAControllerIsAProgrammingError)
{
    AppThemeScope::install(nullptr);
    EXPECT_THROW(AppThemeScope::of(), std::logic_error);
    ThemeRegistry::resetForTesting();
    AppThemeController controller(BuiltinThemes::orvane(), VisualThemeId::orvane, QString(), OledMode::off);
    AppThemeScope::install(&controller);
    EXPECT_EQ(&AppThemeScope::of(), &controller);
    AppThemeScope::install(nullptr);
}

} // namespace
} // namespace orvane
