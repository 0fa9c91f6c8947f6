#include "key_event_utils.h"

namespace orvane {
namespace {
int gPendingSelectUps = 0;
}

int SelectKeyUpSuppressor::pending() { return gPendingSelectUps; }
void SelectKeyUpSuppressor::addPending() { ++gPendingSelectUps; }
void SelectKeyUpSuppressor::resetForTesting() { gPendingSelectUps = 0; }

bool SelectKeyUpSuppressor::consumeIfSuppressed(int key, KeyKind kind)
{
    if (kind != KeyKind::up || !dpad::isSelectKey(key) || gPendingSelectUps <= 0)
        return false;
    --gPendingSelectUps;
    return true;
}

KeyResult handleOneShotSelect(int key, KeyKind kind, const std::function<void()>& onSelect)
{
    if (kind == KeyKind::down && dpad::isSelectKey(key)) {
        SelectKeyUpSuppressor::addPending();
        if (onSelect)
            onSelect();
        return KeyResult::handled;
    }
    return SelectKeyUpSuppressor::consumeIfSuppressed(key, kind) ? KeyResult::handled : KeyResult::ignored;
}

KeyResult DpadKeyHandler::handle(int key, KeyKind kind) const
{
    if (onSelect) {
        if (handleOneShotSelect(key, kind, onSelect) == KeyResult::handled)
            return KeyResult::handled;
    }
    if (kind == KeyKind::up)
        return KeyResult::ignored;
    const std::function<void()>* callback = nullptr;
    if (dpad::isUpKey(key))
        callback = &onUp;
    else if (dpad::isDownKey(key))
        callback = &onDown;
    else if (dpad::isLeftKey(key))
        callback = &onLeft;
    else if (dpad::isRightKey(key))
        callback = &onRight;
    if (!callback || !*callback)
        return KeyResult::ignored;
    (*callback)();
    return KeyResult::handled;
}

KeyResult consumeIfEdge(int key, KeyKind kind, bool atLeftEdge, bool atRightEdge)
{
    if (kind == KeyKind::up)
        return KeyResult::ignored;
    if ((dpad::isLeftKey(key) && atLeftEdge) || (dpad::isRightKey(key) && atRightEdge))
        return KeyResult::handled;
    return KeyResult::ignored;
}

} // namespace orvane
