#pragma once
// Waiting for another thread without an event loop: polls the predicate until it holds or the
// limit passes. The limit is generous so a loaded machine passes; it is never a speed check.
// Tests with a Qt event loop use waitUntil (orvane/testing/wait_until.h) instead.
#include <chrono>
#include <thread>

namespace orvane::testing {

template <typename Pred>
bool pollUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace orvane::testing
