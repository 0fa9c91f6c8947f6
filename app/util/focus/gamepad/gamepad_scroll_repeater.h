#pragma once
// GamepadScrollRepeater: the right stick scrolls. A deflection past 0.5 fires at once and then
// every 50 ms while it stays; centring the stick stops at once.
#include <orvane_core/clock.h>

#include <functional>
#include <map>

namespace orvane {

class GamepadScrollRepeater {
public:
    static constexpr double kThreshold = 0.5;
    static constexpr Clock::Duration kInterval{50};
    // horizontal: true for the stick's X axis; direction: -1 or +1.
    using Fire = std::function<void(bool horizontal, int direction)>;

    GamepadScrollRepeater(Clock& clock, Fire fire);
    ~GamepadScrollRepeater() { stop(); }

    void onAxis(bool horizontal, double value);
    void stop();

private:
    struct AxisState {
        int direction = 0;
        TimerHandle timer;
    };
    Clock& clock_;
    Fire fire_;
    std::map<bool, AxisState> axes_;
};

// Scrolls the nearest Flickable around the focused item of the focus window by one line
// (horizontal: left for a negative direction; vertical: down for a negative direction).
void scrollFocusedByOneLine(bool horizontal, int direction);

} // namespace orvane
