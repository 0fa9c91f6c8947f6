#pragma once
// GamepadNavigationScope: drives the whole interface with a game controller. While enabled (the
// "pref_gamepad_navigation_enabled" setting, off by default) it listens to a ControllerInput and
// turns A, B and X into select, back and context-menu keys, the D-pad and the left stick into
// arrows that repeat while held, and the right stick into scrolling. Keys are synthesised
// (GamepadKeySynthesizer) so every control treats the controller like a keyboard, and input mode
// switches to keyboard. While GamepadSuppressor is active (a game runs) events are dropped and a
// held key always gets its key-up.
//
//   SdlControllerSource pads(clock);
//   GamepadNavigationScope scope(&pads, clock);
//   scope.bindPreferences(preferences);   // follows the setting at run time
#include "controller_event.h"
#include "gamepad_guards.h"
#include "gamepad_key_repeater.h"
#include "gamepad_scroll_repeater.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>

namespace orvane {

class UserPreferences;

class GamepadNavigationScope : public QObject {
    Q_OBJECT
public:
    explicit GamepadNavigationScope(ControllerInput* input, Clock& clock = defaultClock(),
                                    GamepadKeySynthesizer::Sink sink = {}, QObject* parent = nullptr);
    ~GamepadNavigationScope() override;

    // Whether the settings offer the switch; true on this platform.
    static bool isConfigurable() { return true; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Applies the setting now and whenever it changes; the preferences must outlive the scope.
    void bindPreferences(UserPreferences& preferences);

    // What a right-stick scroll does; defaults to scrolling the focused item's Flickable.
    void setScrollAction(GamepadScrollRepeater::Fire fire) { scrollAction_ = std::move(fire); }

    void onControllerEvent(const ControllerEvent& event);
    GamepadKeyRepeater& repeater() { return repeater_; }

private:
    void startListening();
    void stopListening();
    void releaseEverything();
    void onButton(ControllerButton button, bool pressed);
    void onAxis(ControllerAxis axis, double value);
    void press(GamepadNavKey key);
    bool shouldDropAsDuplicate(GamepadNavKey key) const;

    QPointer<ControllerInput> input_;
    Clock& clock_;
    GamepadKeySynthesizer synthesizer_;
    GamepadKeyRepeater repeater_;
    GamepadDuplicateGuard guard_;
    GamepadAxisGate gate_;
    std::map<ControllerAxis, int> stickDirection_;
    std::unique_ptr<GamepadScrollRepeater> scroll_;
    GamepadScrollRepeater::Fire scrollAction_;
    bool enabled_ = false;
    QMetaObject::Connection subscription_;
    QMetaObject::Connection suppression_;
    UserPreferences* preferences_ = nullptr;
    int preferenceListener_ = -1;
};

} // namespace orvane
