#pragma once
// Small shared pieces: enabled-first ordering, the web diagnostics failure reason, the
// desktop emulator's per-controller state and the retro game pad's buttons.
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

// Entries the predicate holds for, in order, then the others, in order.
template <typename T, typename Pred>
std::vector<T> sortedEnabledAboveDisabled(const std::vector<T>& list, Pred enabled)
{
    std::vector<T> out;
    out.reserve(list.size());
    for (const auto& e : list)
        if (enabled(e))
            out.push_back(e);
    for (const auto& e : list)
        if (!enabled(e))
            out.push_back(e);
    return out;
}

enum class WebDiagnosticsFailureReason { cors, mixedContent };
std::optional<WebDiagnosticsFailureReason> webDiagnosticsFailureReasonFromQuery(const std::optional<QString>& reason);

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
