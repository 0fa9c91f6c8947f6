#pragma once

namespace nimbra {

// The VIDEO-RANGE of a local presentation's main variant.
enum class HLSVideoRange { sdr, pq, hlg };

} // namespace nimbra
