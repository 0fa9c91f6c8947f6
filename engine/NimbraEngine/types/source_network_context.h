#pragma once

#include "types/uuid.h"

namespace nimbra::SourceNetworkDiagnostics {

// Identifies one playback and one load attempt; the network readers attach it to the traces
// of their requests. Equal when both identifiers are equal.
struct Context {
    Uuid playbackID;
    Uuid attemptID;
    bool operator==(const Context&) const = default;
};

} // namespace nimbra::SourceNetworkDiagnostics
