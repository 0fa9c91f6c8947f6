#pragma once

#include <cstddef>
#include <cstdint>

namespace nimbra::fuzz {

// Treats one input as what a server sent: a response head up to the blank line, parsed,
// framed and judged for reuse, then the rest fed through the chunked decoder. Aborts when a
// decoded body is larger than the bytes that carried it. Shared by the libFuzzer target and
// the replay test.
int headFuzzOne(const uint8_t* data, std::size_t size);

} // namespace nimbra::fuzz
