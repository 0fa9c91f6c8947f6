#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nimbra {

using Bytes = std::vector<uint8_t>;

// The ISO base media box walker over a byte buffer. Numbers are big-endian; failures are
// DASHSourceError::malformedInitialization.
namespace MP4Box {

struct Header {
    std::string type;
    int64_t start = 0;
    int64_t headerSize = 8;
    int64_t end = 0;
    int64_t contentStart() const { return start + headerSize; }
};

std::vector<Header> children(const Bytes& bytes, int64_t from, int64_t to);
std::optional<Header> first(const std::string& type, const Bytes& bytes, int64_t from, int64_t to);

uint32_t read32(const Bytes& bytes, int64_t at);
uint64_t read64(const Bytes& bytes, int64_t at);
Bytes bigEndian32(uint32_t value);
Bytes bigEndian64(uint64_t value);
void put32(Bytes& bytes, int64_t at, uint32_t value);
void put64(Bytes& bytes, int64_t at, uint64_t value);

} // namespace MP4Box

// An initialization segment reduced to what the DASH virtual MP4 reuses.
struct MP4Init {
    struct Trak {
        Bytes bytes;
        uint32_t trackID = 0;
    };

    std::optional<Bytes> ftyp;
    Bytes mvhd;
    uint32_t movieTimescale = 0;
    std::vector<Trak> traks;
    std::map<uint32_t, Bytes> trex;

    static const std::set<std::string>& encryptedSampleEntryTypes();
    // Throws DASHSourceError (malformedInitialization, or noPlayableRepresentation when encrypted).
    static MP4Init parse(const Bytes& bytes);
    // The first sample entry type of a whole trak box, or none.
    static std::optional<std::string> sampleEntryType(const Bytes& trak);
};

// A segment index ("sidx") read into absolute byte ranges and start times.
struct SegmentIndex {
    struct Reference {
        int64_t offset = 0;
        int64_t size = 0;
        uint32_t duration = 0;
        double startSeconds = 0;
    };

    uint32_t referenceID = 0;
    uint32_t timescale = 0;
    uint64_t earliestPresentationTime = 0;
    std::vector<Reference> references;
    double endSeconds = 0;

    // `anchor` is the file offset of the first byte of `bytes`. Throws
    // DASHSourceError::malformedIndex.
    static SegmentIndex parse(const Bytes& bytes, int64_t anchor);
};

} // namespace nimbra
