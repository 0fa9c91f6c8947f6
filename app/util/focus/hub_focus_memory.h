#pragma once
// HubFocusMemory: the focused card of every locked focus row, by hub key, for the whole run of
// the process (memory only). A row re-created under the same hub key starts on the card the user
// left it on, clamped to the row's new length.
#include <QString>

#include <optional>

namespace orvane {

class HubFocusMemory {
public:
    // A negative index is ignored.
    static void set(const QString& hubKey, int index);
    // 0 for an empty row; else the stored index (0 when none) clamped to 0 .. itemCount - 1.
    static int getForHub(const QString& hubKey, int itemCount);
    static std::optional<int> peek(const QString& hubKey);
    static void clear(const QString& hubKey);
    static void resetForTesting();
};

} // namespace orvane
