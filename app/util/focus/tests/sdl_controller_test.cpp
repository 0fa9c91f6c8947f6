// The SDL controller source with a virtual SDL game controller: a D-pad held on it reaches the
// interface as arrow keys repeating at the keyboard's rate, on a virtual clock (no real sleeps).
#include "app/util/focus/gamepad/gamepad_navigation_scope.h"
#include "app/util/focus/gamepad/sdl_controller_source.h"

#include <clock/virtual_clock.h>

#include <SDL.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

class SdlControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(source_.start()) << SDL_GetError();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Orvane test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        source_.poll();
        ASSERT_EQ(source_.connectedCount(), 1);
    }
    void TearDown() override
    {
        if (joystick_) {
            const int instance = SDL_JoystickInstanceID(joystick_);
            SDL_JoystickClose(joystick_);
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (SDL_JoystickGetDeviceInstanceID(i) == instance)
                    SDL_JoystickDetachVirtual(i);
            }
        }
        source_.stop();
    }

    testing::VirtualClock clock_;
    SdlControllerSource source_{clock_};
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(SdlControllerTest, AHeldDirectionRepeatsArrowKeys)
{
    QStringList seen;
    GamepadNavigationScope scope(&source_, clock_, [&](QKeyEvent& e) {
        const auto kind = e.type() == QEvent::KeyRelease ? "up" : (e.isAutoRepeat() ? "repeat" : "down");
        seen << QStringLiteral("%1 %2 %3").arg(clock_.elapsed().count()).arg(kind, QKeySequence(e.key()).toString());
        return true;
    });
    scope.setEnabled(true);

    const auto start = clock_.elapsed().count();
    SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_PRESSED);
    source_.poll();
    clock_.advance(1000ms); // the source keeps polling on the clock meanwhile
    SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_RELEASED);
    source_.poll();

    const auto at = [&](int ms, const char* what) { return QStringLiteral("%1 %2").arg(start + ms).arg(what); };
    EXPECT_EQ(seen, (QStringList{at(0, "down Right"), at(700, "repeat Right"), at(900, "repeat Right"),
                                 at(1000, "up Right")}));
}

TEST_F(SdlControllerTest, SticksAndButtonsArriveNormalised)
{
    std::vector<ControllerEvent> events;
    QObject::connect(&source_, &ControllerInput::controllerEvent, [&](const ControllerEvent& e) { events.push_back(e); });
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed up
    SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    clock_.advance(20ms);
    ASSERT_EQ(events.size(), 2u);
    const auto& stick = events[0].isButton ? events[1] : events[0];
    const auto& a = events[0].isButton ? events[0] : events[1];
    EXPECT_EQ(stick.axis, ControllerAxis::leftY);
    EXPECT_DOUBLE_EQ(stick.value, 1.0); // vertical axes: positive is up
    EXPECT_EQ(a.button, ControllerButton::a);
    EXPECT_EQ(a.value, 1.0);
    EXPECT_TRUE(stick.controllerId.startsWith("sdl:"));
}

} // namespace
} // namespace orvane
