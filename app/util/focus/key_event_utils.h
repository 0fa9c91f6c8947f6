#pragma once
// Small key-handling routines shared by the focusable controls.
//
//   handleOneShotSelect: act on the key-down of a select key and swallow the key-up that belongs
//     to it, even when focus has moved to another control in between (a new screen never sees a
//     stray select key-up). Repeats do nothing.
//   DpadKeyHandler: a handler built from optional callbacks for the four arrows and select.
//   consumeIfEdge: swallow left (or right) at the edge of a list, so focus does not leave it.
#include "dpad_keys.h"

#include <functional>

namespace orvane {

// The process-wide count of select key-ups still owed to one-shot activations.
class SelectKeyUpSuppressor {
public:
    static int pending();
    static void addPending();
    // For a key-up of a select key while a key-up is owed: counts it off and answers true.
    static bool consumeIfSuppressed(int key, KeyKind kind);
    static void resetForTesting();
};

KeyResult handleOneShotSelect(int key, KeyKind kind, const std::function<void()>& onSelect);

struct DpadKeyHandler {
    std::function<void()> onUp, onDown, onLeft, onRight, onSelect;
    KeyResult handle(int key, KeyKind kind) const;
};

KeyResult consumeIfEdge(int key, KeyKind kind, bool atLeftEdge, bool atRightEdge = false);

} // namespace orvane
