#pragma once
// SdlControllerSource: the game-input facility over SDL2's GameController API. It polls SDL on
// a repeating timer of the injected clock, opens controllers as they connect, and reports their
// buttons and axes as normalised ControllerEvents (axes -1 .. 1, vertical axes positive up).
// Without a usable SDL (no controller subsystem) it reports nothing; it never needs a display.
#include "controller_event.h"

#include <orvane_core/clock.h>

#include <map>

namespace orvane {

class SdlControllerSource : public ControllerInput {
    Q_OBJECT
public:
    static constexpr Clock::Duration kPollInterval{8};

    explicit SdlControllerSource(Clock& clock = defaultClock(), QObject* parent = nullptr);
    ~SdlControllerSource() override;

    // Initialises SDL's controller subsystem and starts polling; false when SDL cannot.
    bool start();
    void stop();
    bool isRunning() const { return running_; }
    bool activate() override { return start(); }
    void deactivate() override { stop(); }
    // Reads what SDL has queued and reports it (the timer calls this).
    void poll();
    int connectedCount() const { return static_cast<int>(controllers_.size()); }

private:
    void open(int deviceIndex);

    Clock& clock_;
    bool running_ = false;
    TimerHandle timer_;
    std::map<int, void*> controllers_; // instance id -> SDL_GameController*
};

} // namespace orvane
