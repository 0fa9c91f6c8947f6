#pragma once

#include "dash/mp4_init_boxes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

// The patches that make a representation's fragments agree with the virtual MP4's header.
namespace DASHFragmentPatcher {

struct Patch {
    int64_t offset = 0;
    Bytes bytes;
    bool operator==(const Patch&) const = default;
};

// Top-level box types inside a subsegment that are served as "free".
const std::set<std::string>& neutralizedBoxTypes();
// The patches of one whole moof box (offsets relative to its first byte); none when it cannot
// be walked.
std::vector<Patch> patches(const Bytes& moof, const std::map<uint32_t, uint32_t>& trackIDMap, int64_t offsetDelta);

} // namespace DASHFragmentPatcher

// One fragmented MP4 laid out from the chosen representations: a header in memory (ftyp, one
// moov with every track renumbered, one sidx per representation) and the representations'
// subsegments back to back, interleaved by start time, each read from its own file.
class DASHVirtualLayout {
public:
    struct Source {
        Bytes initialization;
        Bytes index;
        int64_t indexOffset = 0;
        std::optional<std::string> language;
    };

    struct Piece {
        int64_t virtualOffset = 0;
        size_t source = 0;
        int64_t sourceOffset = 0;
        int64_t size = 0;
        double startSeconds = 0;
        bool operator==(const Piece&) const = default;
    };

    // Throws DASHSourceError.
    DASHVirtualLayout(const std::vector<Source>& sources, std::optional<double> durationSeconds);

    const Bytes& header() const { return _header; }
    const std::vector<Piece>& pieces() const { return _pieces; }
    int64_t totalSize() const { return _totalSize; }
    const std::vector<std::map<uint32_t, uint32_t>>& trackIDMaps() const { return _trackIDMaps; }
    // The index of the piece that holds a virtual offset, or none (header or past the end).
    std::optional<size_t> pieceAt(int64_t offset) const;

    static Bytes rewriteTrak(const Bytes& trak, uint32_t trackID, uint32_t sourceTimescale, uint32_t movieTimescale,
                             const std::optional<std::string>& language);
    static std::optional<uint16_t> packedLanguage(const std::string& language);

private:
    Bytes _header;
    std::vector<Piece> _pieces;
    int64_t _totalSize = 0;
    std::vector<std::map<uint32_t, uint32_t>> _trackIDMaps;
};

} // namespace nimbra
