#pragma once
// The retro game pad's buttons and the desktop emulator's per-controller state.
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace orvane {

enum class RetroPadButton { a, x, select, start, up, down, left, right, b, y, l1, r1, l2, r2, l3, r3 };
// The button's code in controller mappings (the libretro joypad id).
int retroPadButtonCode(RetroPadButton button);
QString retroPadButtonLabel(RetroPadButton button);
std::optional<RetroPadButton> retroPadButtonFromCode(int code);

// One game controller of the desktop emulator's controller bridge.
struct PadState {
    QSet<RetroPadButton> dpadHeld;
    QHash<QString, bool> triggers;
    int stickX = 0;
    int stickY = 0;
    int lastDpadX = 0;
    int lastDpadY = 0;
};

} // namespace orvane
