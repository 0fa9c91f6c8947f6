#pragma once
// One fuzz input treated as a server's JSON answer: decoded through the depth-limited parser of
// outside JSON, then mapped by every reader of server answers into the client's models (Plex
// items, sections, people and parts; users, SyncPlay groups, trickplay sets, filter values).
// Typed failures are fine; a crash, a hang or undefined behaviour is not. Shared by the
// libFuzzer target and the replay test.
#include <cstddef>
#include <cstdint>

namespace orvane::fuzz {

int serverAnswerFuzzOne(const uint8_t* data, std::size_t size);

} // namespace orvane::fuzz
