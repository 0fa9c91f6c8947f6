#pragma once

#include <cstddef>
#include <cstdint>

namespace nimbra::fuzz {

// Parses one input as a playlist and checks what callers rely on; aborts on a broken
// promise. Shared by the libFuzzer target and the replay test.
int playlistFuzzOne(const uint8_t* data, std::size_t size);

} // namespace nimbra::fuzz
