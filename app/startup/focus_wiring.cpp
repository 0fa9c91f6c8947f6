#include "app/startup/focus_wiring.h"

#include "app/startup/app_startup.h"
#include "app/startup/platform_detection.h"

#include "app/util/focus/focus_qml.h"
#include "app/util/focus/focus_theme.h"
#include "app/util/focus/gamepad/gamepad_navigation_scope.h"
#include "app/util/focus/gamepad/sdl_controller_source.h"
#include "app/util/focus/back_key_release.h"
#include "app/util/focus/input_mode_tracker.h"
#include "app/util/focus/wheel_scaler.h"

#include <QQuickView>

namespace orvane {

void wireFocusNavigation(QQuickView& window, UserPreferences& preferences, Clock& clock)
{
    registerFocusQmlTypes();
    InputModeTracker::install(new InputModeTracker(PlatformDetection::isTV(), &window));
    FocusTheme::instance()->setLayout(PlatformDetection::isTV(), PlatformDetection::hasMobileFormFactor());
    FocusTheme::instance()->bindPreferences(preferences);
    PressedKeys::install();
    WheelScaler::install([] { return ScrollSensitivity::multiplier(); });
    auto* controllers = new SdlControllerSource(clock, &window);
    auto* gamepad = new GamepadNavigationScope(controllers, clock, {}, &window);
    gamepad->bindPreferences(preferences);
}

} // namespace orvane
