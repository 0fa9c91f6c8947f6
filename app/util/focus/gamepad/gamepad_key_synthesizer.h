#pragma once
// GamepadKeySynthesizer: turns controller navigation into key events that go through the same
// dispatch as real keys, so every control treats a controller like a keyboard or remote. Each
// event carries a synthetic native scan code (base + the key's position), so handlers can tell
// synthetic keys from real ones (isSynthetic). The navigation synthesizer uses the range from
// 0x0FF00001, the server's remote-control commands the range from 0x0FF00101.
//
// Events are sent to a sink; the default sends them to the application's focus window, where
// the application's event filters (input mode, duplicate guard) see them before the focused item.
#include "../dpad_keys.h"

#include <orvane_core/clock.h>

#include <QKeyEvent>

#include <cstdint>
#include <functional>
#include <vector>

namespace orvane {

enum class GamepadNavKey { up, down, left, right, select, back, contextMenu };

class GamepadKeySynthesizer {
public:
    static constexpr std::uint32_t kNavigationBase = 0x0FF00001;
    static constexpr std::uint32_t kRemoteBase = 0x0FF00101;

    // Delivers one event; answers whether it was handled.
    using Sink = std::function<bool(QKeyEvent&)>;

    explicit GamepadKeySynthesizer(Clock& clock = defaultClock(), Sink sink = {});
    static GamepadKeySynthesizer remote(Clock& clock = defaultClock(), Sink sink = {});

    void setSink(Sink sink) { sink_ = std::move(sink); }
    std::uint32_t base() const { return base_; }

    // A key-down, or a key-repeat when the key is already down.
    void press(GamepadNavKey key);
    // A key-repeat when the key is down.
    void repeat(GamepadNavKey key);
    // A key-up when the key was down; answers whether it was handled.
    bool release(GamepadNavKey key);
    // Key-down then key-up; false without any event when the key is already down.
    bool tap(GamepadNavKey key);
    // A key-up for every down key, in the order they went down.
    void releaseAll();
    bool isDown(GamepadNavKey key) const;

    static Qt::Key logicalKeyFor(GamepadNavKey key);
    static bool isSynthetic(std::uint32_t nativeScanCode);
    // Sends the event to the application's focus window; false when there is none.
    static bool sendToFocusWindow(QKeyEvent& event);

private:
    GamepadKeySynthesizer(std::uint32_t base, Clock& clock, Sink sink);
    bool emitKey(GamepadNavKey key, KeyKind kind);

    std::uint32_t base_;
    Clock* clock_;
    Clock::TimePoint started_;
    Sink sink_;
    std::vector<GamepadNavKey> down_;
};

} // namespace orvane
