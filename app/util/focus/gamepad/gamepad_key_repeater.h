#pragma once
// GamepadKeyRepeater: holds controller keys and repeats held arrows like a keyboard does: a
// key-down, the first repeat after 700 ms, then one every 200 ms, on the injected clock.
#include "gamepad_key_synthesizer.h"

#include <map>

namespace orvane {

class GamepadKeyRepeater {
public:
    static constexpr Clock::Duration kFirstRepeat{700};
    static constexpr Clock::Duration kNextRepeat{200};

    GamepadKeyRepeater(GamepadKeySynthesizer& synthesizer, Clock& clock);
    ~GamepadKeyRepeater();

    void press(GamepadNavKey key, bool repeat = true);
    void release(GamepadNavKey key);
    bool isHeld(GamepadNavKey key) const { return held_.count(key) > 0; }
    void releaseAll();

private:
    void scheduleRepeat(GamepadNavKey key, Clock::Duration delay);

    GamepadKeySynthesizer& synthesizer_;
    Clock& clock_;
    std::map<GamepadNavKey, TimerHandle> held_;
};

} // namespace orvane
