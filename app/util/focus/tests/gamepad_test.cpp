// Controller navigation on a virtual clock: what keys a held D-pad, the sticks and the buttons
// produce, with their timing, the guards and the suppression.
#include "app/util/focus/gamepad/controller_diagnostics_snapshot.h"
#include "app/util/focus/gamepad/gamepad_key_synthesizer.h"
#include "app/util/focus/gamepad/gamepad_navigation_scope.h"
#include "app/util/focus/gamepad/gamepad_suppressor.h"

#include <clock/virtual_clock.h>

#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

struct Seen {
    qint64 atMs;
    QString what; // "down Right", "repeat Right", "up Right"
    quint32 scanCode;
};

class GamepadTest : public ::testing::Test {
protected:
    GamepadTest()
        : scope_(&input_, clock_, [this](QKeyEvent& e) {
              const auto kind = e.type() == QEvent::KeyRelease ? "up" : (e.isAutoRepeat() ? "repeat" : "down");
              seen_.push_back({clock_.elapsed().count(), QStringLiteral("%1 %2").arg(kind, QKeySequence(e.key()).toString()),
                               e.nativeScanCode()});
              return true;
          })
    {
        GamepadSuppressor::instance()->resetForTesting();
        scope_.setScrollAction([this](bool horizontal, int direction) {
            scrolls_.push_back({clock_.elapsed().count(), horizontal ? "x" : "y", static_cast<quint32>(direction + 1)});
        });
        scope_.setEnabled(true);
    }
    ~GamepadTest() override { GamepadSuppressor::instance()->resetForTesting(); }

    void button(ControllerButton b, bool pressed) { emit input_.controllerEvent(ControllerEvent::ofButton("pad", b, pressed)); }
    void axis(ControllerAxis a, double v) { emit input_.controllerEvent(ControllerEvent::ofAxis("pad", a, v)); }
    QStringList whats() const
    {
        QStringList out;
        for (const auto& s : seen_)
            out << QStringLiteral("%1 %2").arg(s.atMs).arg(s.what);
        return out;
    }

    // Declared before the scope: its destruction releases held keys into them.
    testing::VirtualClock clock_;
    std::vector<Seen> seen_;
    std::vector<Seen> scrolls_;
    ControllerInput input_;
    GamepadNavigationScope scope_;
};

TEST_F(GamepadTest, AHeldDpadRepeatsLikeAKeyboard)
{
    button(ControllerButton::dpadRight, true);
    clock_.advance(1000ms);
    button(ControllerButton::dpadRight, false);
    EXPECT_EQ(whats(), (QStringList{"0 down Right", "700 repeat Right", "900 repeat Right", "1000 up Right"}));
    EXPECT_EQ(seen_.front().scanCode, 0x0FF00004u); // base + position of `right`
    EXPECT_TRUE(GamepadKeySynthesizer::isSynthetic(seen_.front().scanCode));
    clock_.advance(1000ms);
    EXPECT_EQ(seen_.size(), 4u); // nothing after the release
}

TEST_F(GamepadTest, ButtonsMapToSelectBackAndMenuWithoutRepeat)
{
    button(ControllerButton::a, true);
    clock_.advance(2s);
    button(ControllerButton::a, false);
    button(ControllerButton::b, true);
    button(ControllerButton::b, false);
    button(ControllerButton::x, true);
    button(ControllerButton::x, false);
    button(ControllerButton::y, true); // ignored
    button(ControllerButton::start, true);
    EXPECT_EQ(whats(), (QStringList{"0 down Select", "2000 up Select", "2000 down Esc", "2000 up Esc", "2000 down Menu",
                                    "2000 up Menu"}));
}

TEST_F(GamepadTest, TheLeftStickPressesArrowsPastHalfTilt)
{
    axis(ControllerAxis::leftX, 0.0); // seen at rest
    axis(ControllerAxis::leftX, 0.49);
    EXPECT_TRUE(seen_.empty());
    axis(ControllerAxis::leftX, 0.5);
    axis(ControllerAxis::leftX, -1.0); // flicked across in one event
    axis(ControllerAxis::leftY, 0.0);
    axis(ControllerAxis::leftY, 0.8); // positive is up
    axis(ControllerAxis::leftY, 0.1);
    EXPECT_EQ(whats(), (QStringList{"0 down Right", "0 up Right", "0 down Left", "0 down Up", "0 up Up"}));
}

TEST_F(GamepadTest, AStickHeldWhenTheControllerConnectsDoesNothingUntilCentred)
{
    axis(ControllerAxis::leftX, 1.0);
    clock_.advance(1s);
    EXPECT_TRUE(seen_.empty());
    axis(ControllerAxis::leftX, 0.2);
    axis(ControllerAxis::leftX, 1.0);
    EXPECT_EQ(whats(), (QStringList{"1000 down Right"}));
}

TEST_F(GamepadTest, TheRightStickScrollsAtOnceAndEvery50ms)
{
    axis(ControllerAxis::rightY, 0.0);
    axis(ControllerAxis::rightY, 0.9);
    clock_.advance(120ms);
    axis(ControllerAxis::rightY, 0.0);
    clock_.advance(200ms);
    ASSERT_EQ(scrolls_.size(), 3u); // 0, 50, 100
    EXPECT_EQ(scrolls_[2].atMs, 100);
    EXPECT_EQ(scrolls_[0].what, "y");
    EXPECT_EQ(scrolls_[0].scanCode, 2u); // direction +1: up
    EXPECT_TRUE(seen_.empty());
}

TEST_F(GamepadTest, ARealKeyboardArrowWinsOverTheControllersCopy)
{
    QWindow window;
    QKeyEvent real(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &real);
    clock_.advance(30ms);
    button(ControllerButton::dpadRight, true); // dropped
    button(ControllerButton::dpadRight, false);
    button(ControllerButton::a, true); // select is never dropped
    button(ControllerButton::a, false);
    clock_.advance(30ms);                      // 60 ms after the real key
    button(ControllerButton::dpadRight, true); // accepted
    EXPECT_EQ(whats(), (QStringList{"30 down Select", "30 up Select", "60 down Right"}));
}

TEST_F(GamepadTest, SuppressionReleasesHeldKeysAndDropsInput)
{
    button(ControllerButton::dpadDown, true);
    EXPECT_EQ(GamepadSuppressor::instance()->push(), 0);
    button(ControllerButton::a, true);
    clock_.advance(2s);
    EXPECT_EQ(whats(), (QStringList{"0 down Down", "0 up Down"}));
    GamepadSuppressor::instance()->pop();
    GamepadSuppressor::instance()->pop(); // never below 0
    EXPECT_EQ(GamepadSuppressor::instance()->depth(), 0);
    button(ControllerButton::a, true);
    EXPECT_EQ(seen_.back().what, "down Select");
}

TEST_F(GamepadTest, DisablingReleasesHeldKeys)
{
    button(ControllerButton::dpadLeft, true);
    scope_.setEnabled(false);
    button(ControllerButton::dpadLeft, true);
    clock_.advance(1s);
    EXPECT_EQ(whats(), (QStringList{"0 down Left", "0 up Left"}));
}

TEST(GamepadKeySynthesizerTest, TapAndTheRemoteRange)
{
    testing::VirtualClock clock;
    std::vector<std::pair<QEvent::Type, quint32>> events;
    auto remote = GamepadKeySynthesizer::remote(clock, [&](QKeyEvent& e) {
        events.emplace_back(e.type(), e.nativeScanCode());
        return false;
    });
    EXPECT_FALSE(remote.tap(GamepadNavKey::select)); // nothing handled it
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].second, 0x0FF00105u);
    EXPECT_EQ(events[1].first, QEvent::KeyRelease);
    remote.press(GamepadNavKey::select);
    EXPECT_FALSE(remote.tap(GamepadNavKey::select)); // already down: no event
    EXPECT_EQ(events.size(), 3u);
    remote.releaseAll();
    EXPECT_EQ(events.back().first, QEvent::KeyRelease);
    EXPECT_FALSE(GamepadKeySynthesizer::isSynthetic(0x0FF00008));
    EXPECT_TRUE(GamepadKeySynthesizer::isSynthetic(0x0FF00107));
}

TEST(ControllerDiagnosticsSnapshotTest, EqualityHashAndText)
{
    using Kind = ControllerChannel::Kind;
    const ControllerDiagnosticsSnapshot a{"sdl:0", 1, {{Kind::button, "A", true}, {Kind::trigger, "LT", false, 0.5, 16384}}};
    ControllerDiagnosticsSnapshot b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.channels[1].reading = 16385; // the same value, another reading
    EXPECT_NE(a, b);
    b = a;
    b.port.reset();
    EXPECT_NE(a, b);
    EXPECT_EQ(b.toString(), "ControllerDiagnosticsSnapshot(connectionId: sdl:0, port: null, channels: "
                            "[ButtonChannel(name: A, pressed: true), TriggerChannel(name: LT, value: 0.5, reading: 16384)])");
}

} // namespace
} // namespace orvane
