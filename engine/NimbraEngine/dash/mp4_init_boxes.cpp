#include "dash/mp4_init_boxes.h"

#include "dash/dash_source_error.h"

#include <limits>

namespace nimbra {

namespace MP4Box {

uint32_t read32(const Bytes& b, int64_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}

uint64_t read64(const Bytes& b, int64_t at)
{
    return (uint64_t(read32(b, at)) << 32) | read32(b, at + 4);
}

Bytes bigEndian32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

Bytes bigEndian64(uint64_t v)
{
    Bytes out = bigEndian32(uint32_t(v >> 32));
    const Bytes low = bigEndian32(uint32_t(v));
    out.insert(out.end(), low.begin(), low.end());
    return out;
}

void put32(Bytes& b, int64_t at, uint32_t v)
{
    const Bytes e = bigEndian32(v);
    std::copy(e.begin(), e.end(), b.begin() + at);
}

void put64(Bytes& b, int64_t at, uint64_t v)
{
    const Bytes e = bigEndian64(v);
    std::copy(e.begin(), e.end(), b.begin() + at);
}

std::vector<Header> children(const Bytes& bytes, int64_t a, int64_t b)
{
    std::vector<Header> out;
    b = std::min<int64_t>(b, static_cast<int64_t>(bytes.size()));
    int64_t p = a;
    while (p >= 0 && b - p >= 8) {
        const uint32_t s = read32(bytes, p);
        int64_t size = s;
        int64_t headerSize = 8;
        if (s == 1) {
            if (b - p < 16)
                throw DASHSourceError::malformedInitialization("truncated box header");
            const uint64_t large = read64(bytes, p + 8);
            if (large >> 63)
                throw DASHSourceError::malformedInitialization("box too large");
            size = static_cast<int64_t>(large);
            headerSize = 16;
        } else if (s == 0) {
            size = b - p;
        }
        if (size < headerSize || size > b - p)
            throw DASHSourceError::malformedInitialization("box at " + std::to_string(p) + " runs past its parent");
        out.push_back({std::string(bytes.begin() + p + 4, bytes.begin() + p + 8), p, headerSize, p + size});
        p += size;
    }
    return out;
}

std::optional<Header> first(const std::string& type, const Bytes& bytes, int64_t from, int64_t to)
{
    for (const auto& header : children(bytes, from, to))
        if (header.type == type)
            return header;
    return std::nullopt;
}

} // namespace MP4Box

const std::set<std::string>& MP4Init::encryptedSampleEntryTypes()
{
    static const std::set<std::string> types{"encv", "enca", "enct", "encs"};
    return types;
}

MP4Init MP4Init::parse(const Bytes& bytes)
{
    using namespace MP4Box;
    MP4Init init;
    const int64_t n = static_cast<int64_t>(bytes.size());
    const auto top = children(bytes, 0, n);
    std::optional<Header> moov;
    for (const auto& box : top) {
        if (box.type == "ftyp" && !init.ftyp)
            init.ftyp = Bytes(bytes.begin() + box.start, bytes.begin() + box.end);
        if (box.type == "moov" && !moov)
            moov = box;
    }
    if (!moov)
        throw DASHSourceError::malformedInitialization("no moov");
    const auto boxes = children(bytes, moov->contentStart(), moov->end);
    for (const auto& box : boxes)
        if (box.type == "pssh")
            throw DASHSourceError::noPlayableRepresentation("a representation is encrypted (pssh)");
    std::optional<Header> mvhd;
    for (const auto& box : boxes)
        if (box.type == "mvhd") {
            mvhd = box;
            break;
        }
    if (!mvhd)
        throw DASHSourceError::malformedInitialization("no mvhd");
    {
        const int64_t c = mvhd->contentStart();
        const int64_t field = c < mvhd->end && bytes[c] == 1 ? c + 20 : c + 12;
        if (c >= mvhd->end || mvhd->end < field + 4 || mvhd->end - mvhd->start < 32)
            throw DASHSourceError::malformedInitialization("short mvhd");
        init.movieTimescale = read32(bytes, field);
        init.mvhd = Bytes(bytes.begin() + mvhd->start, bytes.begin() + mvhd->end);
    }
    for (const auto& box : boxes) {
        if (box.type != "trak")
            continue;
        const auto tkhd = first("tkhd", bytes, box.contentStart(), box.end);
        if (!tkhd)
            throw DASHSourceError::malformedInitialization("trak without tkhd");
        const int64_t c = tkhd->contentStart();
        const int64_t field = c < tkhd->end && bytes[c] == 1 ? c + 20 : c + 12;
        if (c >= tkhd->end || tkhd->end < field + 4)
            throw DASHSourceError::malformedInitialization("short tkhd");
        Trak trak{Bytes(bytes.begin() + box.start, bytes.begin() + box.end), read32(bytes, field)};
        if (const auto entry = sampleEntryType(trak.bytes); entry && encryptedSampleEntryTypes().contains(*entry))
            throw DASHSourceError::noPlayableRepresentation("a representation is encrypted (" + *entry + ")");
        init.traks.push_back(std::move(trak));
    }
    if (init.traks.empty())
        throw DASHSourceError::malformedInitialization("no trak");
    for (const auto& box : boxes) {
        if (box.type != "mvex")
            continue;
        for (const auto& trex : children(bytes, box.contentStart(), box.end))
            if (trex.type == "trex" && trex.end - trex.start >= 32)
                init.trex[read32(bytes, trex.contentStart() + 4)] = Bytes(bytes.begin() + trex.start, bytes.begin() + trex.end);
        break;
    }
    return init;
}

std::optional<std::string> MP4Init::sampleEntryType(const Bytes& trak)
{
    using namespace MP4Box;
    try {
        const int64_t n = static_cast<int64_t>(trak.size());
        const auto trakBox = first("trak", trak, 0, n);
        if (!trakBox)
            return std::nullopt;
        std::optional<Header> box = trakBox;
        for (const char* type : {"mdia", "minf", "stbl", "stsd"}) {
            box = first(type, trak, box->contentStart(), box->end);
            if (!box)
                return std::nullopt;
        }
        const int64_t c = box->contentStart();
        if (box->end < c + 16)
            return std::nullopt;
        return std::string(trak.begin() + c + 12, trak.begin() + c + 16);
    } catch (const DASHSourceError&) {
        return std::nullopt;
    }
}

SegmentIndex SegmentIndex::parse(const Bytes& bytes, int64_t anchor)
{
    using MP4Box::read32;
    using MP4Box::read64;
    const auto fail = [](const char* text) { return DASHSourceError::malformedIndex(text); };
    const int64_t n = static_cast<int64_t>(bytes.size());
    int64_t p = 0;
    std::optional<int64_t> found;
    while (n - p >= 8) {
        const uint32_t s = read32(bytes, p);
        if (s < 8)
            throw fail("indexRange holds no sidx");
        if (std::string(bytes.begin() + p + 4, bytes.begin() + p + 8) == "sidx" && p + s <= n) {
            found = p;
            break;
        }
        p += s;
    }
    if (!found)
        throw fail("indexRange holds no sidx");
    const int64_t E = p + read32(bytes, p);
    const int64_t c = p + 8;
    if (E < c + 12)
        throw fail("short sidx");
    SegmentIndex index;
    const uint8_t version = bytes[c];
    index.referenceID = read32(bytes, c + 4);
    index.timescale = read32(bytes, c + 8);
    if (index.timescale == 0)
        throw fail("sidx timescale 0");
    uint64_t firstOffset = 0;
    int64_t q = 0;
    if (version == 0) {
        if (E < c + 20)
            throw fail("short sidx");
        index.earliestPresentationTime = read32(bytes, c + 12);
        firstOffset = read32(bytes, c + 16);
        q = c + 20;
    } else {
        if (E < c + 28)
            throw fail("short sidx");
        index.earliestPresentationTime = read64(bytes, c + 12);
        firstOffset = read64(bytes, c + 20);
        q = c + 28;
    }
    if (E < q + 4)
        throw fail("short sidx");
    const int64_t count = (int64_t(bytes[q + 2]) << 8) | bytes[q + 3];
    if (count == 0)
        throw fail("sidx has no references");
    if (E < q + 4 + 12 * count)
        throw fail("short sidx");
    if (firstOffset >= 4611686018427387903ULL)
        throw fail("sidx first_offset out of range");
    if (anchor < 0 || anchor > std::numeric_limits<int64_t>::max() - E - static_cast<int64_t>(firstOffset))
        throw fail("sidx first_offset out of range");
    int64_t offset = anchor + E + static_cast<int64_t>(firstOffset);
    uint64_t t = index.earliestPresentationTime;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = q + 4 + 12 * i;
        const uint32_t word = read32(bytes, at);
        if (word >> 31)
            throw fail("hierarchical sidx (reference_type 1) is not supported");
        Reference reference;
        reference.offset = offset;
        reference.size = word & 0x7FFFFFFF;
        reference.duration = read32(bytes, at + 4);
        reference.startSeconds = static_cast<double>(t) / index.timescale;
        index.references.push_back(reference);
        t += reference.duration;
        if (offset > std::numeric_limits<int64_t>::max() - reference.size)
            throw fail("sidx first_offset out of range");
        offset += reference.size;
    }
    index.endSeconds = static_cast<double>(t) / index.timescale;
    return index;
}

} // namespace nimbra
