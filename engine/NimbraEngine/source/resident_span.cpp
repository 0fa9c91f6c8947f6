#include "source/resident_span.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

std::optional<int64_t> ResidentSpan::copy(uint8_t* destination, int64_t capacity, int64_t offset) const
{
    const int64_t end = start + static_cast<int64_t>(data.size());
    if (capacity < 1 || offset < start || offset >= end)
        return std::nullopt;
    const int64_t n = std::min(capacity, end - offset);
    std::memcpy(destination, data.data() + (offset - start), static_cast<std::size_t>(n));
    return n;
}

} // namespace nimbra
