// The colour rules of the focus look, the press growth, the select hold and wheel scaling.
#include "app/preference/user_preferences.h"
#include "app/util/focus/focus_theme.h"
#include "app/util/focus/select_hold.h"
#include "app/util/focus/wheel_scaler.h"

#include <orvane_design/theme_registry.h>

#include <clock/virtual_clock.h>
#include <orvane/testing/run_task.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

class FocusLookTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeRegistry::resetForTesting(); }
    void TearDown() override
    {
        ThemeRegistry::resetForTesting();
        FocusTheme::instance()->setUserFocusColor(0xFFFFFFFF);
        FocusTheme::instance()->setLayout(false, false);
        FocusTheme::instance()->setMaterialIdiom(false);
        FocusTheme::instance()->setCardFocusExpansion(true);
        FocusTheme::instance()->setAnimationDurations(150, 180);
    }
};

TEST_F(FocusLookTest, TheNeonThemesRingWinsOverTheUsersColour)
{
    FocusTheme& theme = *FocusTheme::instance();
    EXPECT_EQ(theme.focusColor(), QColor(Qt::white)); // the default: opaque white
    theme.setUserFocusColor(0xFFE71414);
    EXPECT_EQ(theme.focusColor(), QColor(0xE7, 0x14, 0x14));
    ThemeRegistry::setActiveById("neon_pulse");
    EXPECT_EQ(theme.focusColor(), ThemeRegistry::active().borders.focusBorder.color.toQColor());
    EXPECT_NE(theme.focusColor(), QColor(0xE7, 0x14, 0x14));
    EXPECT_EQ(theme.borderWidth(), ThemeRegistry::active().borders.focusBorder.width);
}

TEST_F(FocusLookTest, SolidForegroundReadsOnTheFill)
{
    FocusTheme& theme = *FocusTheme::instance();
    for (const auto& [id, look] : ThemeRegistry::availableThemes()) {
        ThemeRegistry::setActiveById(id);
        const QColor fill = theme.solidFill();
        const QColor fg = theme.solidFocusForeground();
        SCOPED_TRACE(id.toStdString() + " " + fill.name().toStdString());
        if (fill.lightnessF() > 0.7) {
            EXPECT_EQ(fg.rgb(), QColor(Qt::black).rgb());
            EXPECT_NEAR(fg.alphaF(), 0.87, 0.01);
        } else if (fill.lightnessF() < 0.3) {
            EXPECT_EQ(fg, QColor(Qt::white));
        }
    }
}

TEST_F(FocusLookTest, AppleStyleAndTheDefaultRingColour)
{
    FocusTheme& theme = *FocusTheme::instance();
    EXPECT_TRUE(theme.appleStyleActive()); // desktop idiom: the glass look
    EXPECT_EQ(theme.resolveColor(QColor()), QColor(Qt::white));
    EXPECT_EQ(theme.resolveColor(QColor(Qt::red)), QColor(Qt::red));
    theme.setLayout(false, true); // the phone layout
    EXPECT_FALSE(theme.appleStyleActive());
    EXPECT_EQ(theme.resolveColor(QColor()), ThemeRegistry::active().colors.accent.toQColor());
    theme.setLayout(true, true);
    EXPECT_TRUE(theme.appleStyleActive());
    theme.setMaterialIdiom(true);
    EXPECT_FALSE(theme.glassLookActive());
}

TEST_F(FocusLookTest, FollowsTheSettings)
{
    QTemporaryDir dir;
    PreferenceStore store(dir.path() + QStringLiteral("/p.json"));
    testing::runTask(store.init());
    UserPreferences preferences(store);
    FocusTheme& theme = *FocusTheme::instance();
    theme.bindPreferences(preferences);
    EXPECT_EQ(theme.focusColor(), QColor(Qt::white)); // "focus_color" at its default
    EXPECT_EQ(theme.navigationAnimationMs(), 150);
    testing::runTask(preferences.set(UserPreferences::focusColor(), AppTheme::orvaneCyan));
    testing::runTask(preferences.set(UserPreferences::navigationAnimationSpeed(), NavigationAnimationSpeed::slow));
    testing::runTask(preferences.set(UserPreferences::cardFocusExpansion(), false));
    EXPECT_EQ(theme.focusColor().rgba(), appThemeFocusColor(AppTheme::orvaneCyan));
    EXPECT_EQ(theme.navigationAnimationMs(), 250);
    EXPECT_FALSE(theme.cardFocusExpansion());
}

TEST_F(FocusLookTest, PressGrowth)
{
    EXPECT_NEAR(FocusTheme::pressedScale(200, 120, 17), 1.085, 1e-9);
    EXPECT_EQ(FocusTheme::pressedScale(40, 40, 17), 1.3);
    EXPECT_EQ(FocusTheme::pressedScale(0, 0, 17), 1.0);
    EXPECT_EQ(FocusTheme::pressedScale(100, 50, 0), 1.0);
}

TEST(SelectHoldTest, ShortPressOnReleaseLongPressOnceAtTheHoldTime)
{
    testing::VirtualClock clock;
    SelectHold hold;
    hold.setClock(clock);
    QSignalSpy held(&hold, &SelectHold::held);

    hold.press();
    clock.advance(499ms);
    EXPECT_TRUE(hold.release());
    EXPECT_EQ(held.count(), 0);

    hold.press();
    clock.advance(300ms);
    hold.press(); // a second key-down changes nothing
    clock.advance(1700ms);
    EXPECT_EQ(held.count(), 1);
    EXPECT_FALSE(hold.release());

    EXPECT_FALSE(hold.release()); // a key-up without its key-down
    hold.press();
    hold.cancel(); // focus left
    clock.advance(1s);
    EXPECT_EQ(held.count(), 1);
    EXPECT_FALSE(hold.release());
}

TEST(WheelScalerTest, ScalesMouseWheelsOnly)
{
    double multiplier = 2.0;
    WheelScaler scaler([&] { return multiplier; });
    qApp->installEventFilter(&scaler);
    QWindow window;
    struct Catcher : QObject {
        QPoint last;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Wheel)
                last = static_cast<QWheelEvent*>(e)->angleDelta();
            return false;
        }
    } catcher;
    window.installEventFilter(&catcher);
    const auto* mouse = QPointingDevice::primaryPointingDevice();
    ASSERT_EQ(mouse->type(), QInputDevice::DeviceType::Mouse);

    QWheelEvent notch(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized, mouse);
    QGuiApplication::sendEvent(&window, &notch);
    EXPECT_EQ(catcher.last, QPoint(0, 240));

    QWheelEvent swipe(QPointF(1, 1), QPointF(1, 1), QPoint(0, 30), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::ScrollUpdate, false, Qt::MouseEventNotSynthesized, mouse);
    QGuiApplication::sendEvent(&window, &swipe);
    EXPECT_EQ(catcher.last, QPoint(0, 120)); // a trackpad swipe is never scaled

    multiplier = 1.0;
    QGuiApplication::sendEvent(&window, &notch);
    EXPECT_EQ(catcher.last, QPoint(0, 120));
    qApp->removeEventFilter(&scaler);
}

} // namespace
} // namespace orvane
