#pragma once

#include <optional>

namespace nimbra {

// Lets a repeated log line through once per interval and counts the lines held back. Not
// locked: its owner guards it.
struct LogThrottle {
    double interval = 5;
    std::optional<double> lastEmitted;
    int suppressed = 0;

    // At monotonic second `now`: none when the line is to be dropped (it is counted), else the
    // number of lines dropped since the last one that went out.
    std::optional<int> pass(double now)
    {
        if (lastEmitted && now - *lastEmitted < interval) {
            ++suppressed;
            return std::nullopt;
        }
        lastEmitted = now;
        const int held = suppressed;
        suppressed = 0;
        return held;
    }
};

} // namespace nimbra
