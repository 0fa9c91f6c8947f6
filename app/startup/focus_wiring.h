#pragma once
// Start-up wiring of focus navigation: the Orvane.Focus QML module, the one input-mode tracker
// (keyboard mode fixed under the TV layout), the focus colour from the settings, mouse-wheel
// scaling by the scroll sensitivity, and controller navigation over SDL following
// "pref_gamepad_navigation_enabled".
#include <orvane_core/clock.h>

class QQuickView;

namespace orvane {

class UserPreferences;

void wireFocusNavigation(QQuickView& window, UserPreferences& preferences, Clock& clock);

} // namespace orvane
