#pragma once
// Enabled-first ordering of a list (enabled entries keep their order, then the others).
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

} // namespace orvane
