#include "hub_focus_memory.h"

#include <QHash>

#include <algorithm>

namespace orvane {
namespace {
QHash<QString, int>& store()
{
    static QHash<QString, int> table;
    return table;
}
} // namespace

void HubFocusMemory::set(const QString& hubKey, int index)
{
    if (index < 0)
        return;
    store().insert(hubKey, index);
}

int HubFocusMemory::getForHub(const QString& hubKey, int itemCount)
{
    if (itemCount < 1)
        return 0;
    return std::clamp(store().value(hubKey, 0), 0, itemCount - 1);
}

std::optional<int> HubFocusMemory::peek(const QString& hubKey)
{
    const auto it = store().constFind(hubKey);
    if (it == store().constEnd())
        return std::nullopt;
    return *it;
}

void HubFocusMemory::clear(const QString& hubKey) { store().remove(hubKey); }
void HubFocusMemory::resetForTesting() { store().clear(); }

} // namespace orvane
