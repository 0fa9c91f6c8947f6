#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nimbra {

// Watches the in-band parameter sets of a length-prefixed H.264 stream against those of its
// initialisation segment (the avcC record): a packet that carries an SPS or PPS the record
// does not hold means the samples no longer match the init segment.
class H264InitConfigurationCheck {
public:
    // None unless `record` is an avcC record with at least one SPS.
    static std::optional<H264InitConfigurationCheck> fromRecord(std::span<const uint8_t> record);

    int lengthSize() const { return _lengthSize; }
    // The summary of the difference ("H264 active SPS/PPS differs from native init: ..."), or
    // none while every parameter set the packet carries is one of the record's.
    std::optional<std::string> observe(std::span<const uint8_t> packet);

private:
    int _lengthSize = 4;
    std::vector<std::vector<uint8_t>> _sps;
    std::vector<std::vector<uint8_t>> _pps;
};

} // namespace nimbra
