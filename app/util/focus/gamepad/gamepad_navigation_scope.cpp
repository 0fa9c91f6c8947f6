#include "gamepad_navigation_scope.h"

#include "gamepad_suppressor.h"

#include "app/preference/user_preferences.h"

namespace orvane {

GamepadNavigationScope::GamepadNavigationScope(ControllerInput* input, Clock& clock, GamepadKeySynthesizer::Sink sink,
                                               QObject* parent)
    : QObject(parent),
      input_(input),
      clock_(clock),
      synthesizer_(clock, std::move(sink)),
      repeater_(synthesizer_, clock),
      guard_(clock),
      scrollAction_(&scrollFocusedByOneLine)
{
}

GamepadNavigationScope::~GamepadNavigationScope()
{
    if (preferences_ && preferenceListener_ >= 0)
        preferences_->removeListener(preferenceListener_);
    stopListening();
}

void GamepadNavigationScope::bindPreferences(UserPreferences& preferences)
{
    if (preferences_ && preferenceListener_ >= 0)
        preferences_->removeListener(preferenceListener_);
    preferences_ = &preferences;
    preferenceListener_ = preferences.addListener([this] {
        const bool enabled = preferences_->get(UserPreferences::gamepadNavigationEnabled());
        if (enabled != enabled_)
            setEnabled(enabled);
    });
    setEnabled(preferences.get(UserPreferences::gamepadNavigationEnabled()));
}

void GamepadNavigationScope::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (enabled)
        startListening();
    else
        stopListening();
}

void GamepadNavigationScope::startListening()
{
    if (subscription_ || !input_)
        return;
    guard_.start();
    suppression_ = connect(GamepadSuppressor::instance(), &GamepadSuppressor::depthChanged, this, [this] {
        if (GamepadSuppressor::instance()->suppressed())
            releaseEverything();
    });
    subscription_ = connect(input_, &ControllerInput::controllerEvent, this, &GamepadNavigationScope::onControllerEvent);
    input_->activate();
}

void GamepadNavigationScope::stopListening()
{
    if (!subscription_)
        return;
    disconnect(subscription_);
    subscription_ = {};
    if (input_)
        input_->deactivate();
    disconnect(suppression_);
    suppression_ = {};
    guard_.stop();
    releaseEverything();
}

void GamepadNavigationScope::releaseEverything()
{
    stickDirection_.clear();
    repeater_.releaseAll();
    if (scroll_)
        scroll_->stop();
}

void GamepadNavigationScope::onControllerEvent(const ControllerEvent& event)
{
    if (GamepadSuppressor::instance()->suppressed())
        return;
    if (event.isButton) {
        onButton(event.button, event.value != 0.0);
        return;
    }
    if (gate_.admit(event.controllerId, static_cast<int>(event.axis), event.value))
        onAxis(event.axis, event.value);
}

void GamepadNavigationScope::onButton(ControllerButton button, bool pressed)
{
    std::optional<GamepadNavKey> key;
    switch (button) {
    case ControllerButton::a: key = GamepadNavKey::select; break;
    case ControllerButton::b: key = GamepadNavKey::back; break;
    case ControllerButton::x: key = GamepadNavKey::contextMenu; break;
    case ControllerButton::dpadUp: key = GamepadNavKey::up; break;
    case ControllerButton::dpadDown: key = GamepadNavKey::down; break;
    case ControllerButton::dpadLeft: key = GamepadNavKey::left; break;
    case ControllerButton::dpadRight: key = GamepadNavKey::right; break;
    default: break;
    }
    if (!key)
        return;
    if (pressed)
        press(*key);
    else
        repeater_.release(*key);
}

void GamepadNavigationScope::onAxis(ControllerAxis axis, double value)
{
    if (axis == ControllerAxis::rightX || axis == ControllerAxis::rightY) {
        if (!scroll_) {
            scroll_ = std::make_unique<GamepadScrollRepeater>(clock_, [this](bool horizontal, int direction) {
                if (scrollAction_)
                    scrollAction_(horizontal, direction);
            });
        }
        scroll_->onAxis(axis == ControllerAxis::rightX, value);
        return;
    }
    if (axis != ControllerAxis::leftX && axis != ControllerAxis::leftY)
        return;
    const int direction = value <= -0.5 ? -1 : (value >= 0.5 ? 1 : 0);
    int& stored = stickDirection_[axis];
    if (direction == stored)
        return;
    const bool horizontal = axis == ControllerAxis::leftX;
    const GamepadNavKey negative = horizontal ? GamepadNavKey::left : GamepadNavKey::down;
    const GamepadNavKey positive = horizontal ? GamepadNavKey::right : GamepadNavKey::up;
    if (stored == -1)
        repeater_.release(negative);
    else if (stored == 1)
        repeater_.release(positive);
    stored = direction;
    if (direction == -1)
        press(negative);
    else if (direction == 1)
        press(positive);
}

bool GamepadNavigationScope::shouldDropAsDuplicate(GamepadNavKey key) const
{
    const bool arrow = key == GamepadNavKey::up || key == GamepadNavKey::down || key == GamepadNavKey::left
                       || key == GamepadNavKey::right;
    if (!arrow || repeater_.isHeld(key))
        return false;
    return guard_.shouldDrop(GamepadKeySynthesizer::logicalKeyFor(key));
}

void GamepadNavigationScope::press(GamepadNavKey key)
{
    if (shouldDropAsDuplicate(key))
        return;
    const bool arrow = key == GamepadNavKey::up || key == GamepadNavKey::down || key == GamepadNavKey::left
                       || key == GamepadNavKey::right;
    repeater_.press(key, arrow);
}

} // namespace orvane
