#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace nimbra {

// A run of source bytes kept in memory.
struct ResidentSpan {
    int64_t start = 0;
    std::vector<uint8_t> data;

    // Copies what the span holds from `offset` on, at most `capacity` bytes; none when the
    // capacity is below 1 or the offset lies outside the span.
    std::optional<int64_t> copy(uint8_t* destination, int64_t capacity, int64_t offset) const;
    bool operator==(const ResidentSpan&) const = default;
};

} // namespace nimbra
