#include "gamepad_key_repeater.h"

namespace orvane {

GamepadKeyRepeater::GamepadKeyRepeater(GamepadKeySynthesizer& synthesizer, Clock& clock)
    : synthesizer_(synthesizer), clock_(clock)
{
}

GamepadKeyRepeater::~GamepadKeyRepeater()
{
    for (auto& [key, timer] : held_)
        timer.cancel();
}

void GamepadKeyRepeater::scheduleRepeat(GamepadNavKey key, Clock::Duration delay)
{
    held_[key] = clock_.schedule(delay, [this, key] {
        if (!isHeld(key))
            return;
        synthesizer_.repeat(key);
        if (isHeld(key))
            scheduleRepeat(key, kNextRepeat);
    });
}

void GamepadKeyRepeater::press(GamepadNavKey key, bool repeat)
{
    if (isHeld(key))
        return;
    held_[key] = TimerHandle();
    synthesizer_.press(key);
    if (repeat && isHeld(key))
        scheduleRepeat(key, kFirstRepeat);
}

void GamepadKeyRepeater::release(GamepadNavKey key)
{
    const auto it = held_.find(key);
    if (it == held_.end())
        return;
    it->second.cancel();
    held_.erase(it);
    synthesizer_.release(key);
}

void GamepadKeyRepeater::releaseAll()
{
    for (auto& [key, timer] : held_)
        timer.cancel();
    held_.clear();
    synthesizer_.releaseAll();
}

} // namespace orvane
