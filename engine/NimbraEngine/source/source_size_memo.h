#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nimbra {

// The total sizes of the last eight network sources whose size a reader learned, keyed by
// the URL's exact text, least recently used evicted first. Process-wide; thread-safe.
namespace SourceSizeMemo {

void remember(int64_t size, const std::string& url);
std::optional<int64_t> lookup(const std::string& url);
// Empties the memo (tests).
void removeAllForTesting();

} // namespace SourceSizeMemo

} // namespace nimbra
