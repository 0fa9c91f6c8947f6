#include "dash/dash_virtual_layout.h"

#include "dash/dash_source_error.h"
#include "http1/language_code.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace nimbra {

using namespace MP4Box;

namespace {

constexpr uint32_t kSidxSAPWord = 0x90000000;

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

void appendType(Bytes& out, const char* type)
{
    out.insert(out.end(), type, type + 4);
}

// A box around `payload`; a synthesized box of 4 GiB or more has no 32-bit size and is refused.
Bytes box(const char* type, const Bytes& payload)
{
    const uint64_t size = payload.size() + 8;
    if (size > std::numeric_limits<uint32_t>::max())
        throw DASHSourceError::malformedInitialization(std::string("a synthesized ") + type
                                                       + " box would reach 4 GiB");
    Bytes out = bigEndian32(static_cast<uint32_t>(size));
    appendType(out, type);
    append(out, payload);
    return out;
}

} // namespace

const std::set<std::string>& DASHFragmentPatcher::neutralizedBoxTypes()
{
    static const std::set<std::string> types{"styp", "sidx", "ssix", "emsg", "prft"};
    return types;
}

std::vector<DASHFragmentPatcher::Patch> DASHFragmentPatcher::patches(const Bytes& moof,
                                                                     const std::map<uint32_t, uint32_t>& trackIDMap,
                                                                     int64_t offsetDelta)
{
    std::vector<Patch> out;
    std::vector<Header> children;
    try {
        children = MP4Box::children(moof, 8, static_cast<int64_t>(moof.size()));
    } catch (const DASHSourceError&) {
        return {};
    }
    for (const auto& traf : children) {
        if (traf.type != "traf")
            continue;
        std::optional<Header> tfhd;
        try {
            tfhd = first("tfhd", moof, traf.contentStart(), traf.end);
        } catch (const DASHSourceError&) {
            continue;
        }
        if (!tfhd)
            continue;
        const int64_t m = tfhd->contentStart();
        const int64_t content = tfhd->end - m;
        if (content < 8)
            continue;
        const uint32_t flags = read32(moof, m) & 0xFFFFFF;
        if (const auto mapped = trackIDMap.find(read32(moof, m + 4)); mapped != trackIDMap.end())
            out.push_back({m + 4, bigEndian32(mapped->second)});
        if ((flags & 0x000001) && content >= 16)
            out.push_back({m + 8, bigEndian64(read64(moof, m + 8) + static_cast<uint64_t>(offsetDelta))});
    }
    return out;
}

std::optional<uint16_t> DASHVirtualLayout::packedLanguage(const std::string& language)
{
    std::string part;
    for (const char c : language) {
        if (c == '-' || c == '_') {
            if (!part.empty())
                break;
            continue;
        }
        part.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (part.size() != 3) {
        const auto code = normalizedAlpha3LanguageCode(part);
        if (!code)
            return std::nullopt;
        part = *code;
    }
    if (part == "und" || part.size() != 3)
        return std::nullopt;
    for (const char c : part)
        if (c < 'a' || c > 'z')
            return std::nullopt;
    return static_cast<uint16_t>(((part[0] - 0x60) << 10) | ((part[1] - 0x60) << 5) | (part[2] - 0x60));
}

Bytes DASHVirtualLayout::rewriteTrak(const Bytes& trak, uint32_t trackID, uint32_t sourceTimescale,
                                     uint32_t movieTimescale, const std::optional<std::string>& language)
{
    Bytes out = trak;
    std::vector<Header> boxes;
    try {
        boxes = children(out, 8, static_cast<int64_t>(out.size()));
        const auto find = [&](const char* type) -> std::optional<Header> {
            for (const auto& b : boxes)
                if (b.type == type)
                    return b;
            return std::nullopt;
        };
        if (const auto tkhd = find("tkhd")) {
            const int64_t c = tkhd->contentStart();
            if (c < tkhd->end) {
                const int64_t at = c + 4 + (out[c] == 1 ? 16 : 8);
                if (at + 4 <= tkhd->end)
                    put32(out, at, trackID);
            }
        }
        if (sourceTimescale != movieTimescale && sourceTimescale != 0)
            if (const auto edts = find("edts"))
                if (const auto elst = first("elst", out, edts->contentStart(), edts->end)) {
                    const int64_t c = elst->contentStart();
                    if (c + 8 <= elst->end) {
                        const bool v1 = out[c] == 1;
                        const uint32_t count = read32(out, c + 4);
                        const int64_t entrySize = v1 ? 20 : 12;
                        for (uint32_t i = 0; i < count; ++i) {
                            const int64_t at = c + 8 + entrySize * i;
                            if (at + entrySize > elst->end)
                                break;
                            const uint64_t duration = v1 ? read64(out, at) : read32(out, at);
                            const uint64_t scaled = duration * movieTimescale / sourceTimescale;
                            if (v1)
                                put64(out, at, scaled);
                            else
                                put32(out, at, static_cast<uint32_t>(std::min<uint64_t>(scaled, 0xFFFFFFFFu)));
                        }
                    }
                }
        if (const auto code = language ? packedLanguage(*language) : std::nullopt)
            if (const auto mdia = find("mdia"))
                if (const auto mdhd = first("mdhd", out, mdia->contentStart(), mdia->end)) {
                    const int64_t c = mdhd->contentStart();
                    if (c < mdhd->end) {
                        const int64_t at = c + 4 + (out[c] == 1 ? 28 : 16);
                        if (at + 2 <= mdhd->end && (((out[at] << 8) | out[at + 1]) & 0x7FFF) == 0x55C4) {
                            out[at] = static_cast<uint8_t>(*code >> 8);
                            out[at + 1] = static_cast<uint8_t>(*code);
                        }
                    }
                }
    } catch (const DASHSourceError&) {
        return trak;
    }
    return out;
}

DASHVirtualLayout::DASHVirtualLayout(const std::vector<Source>& sources, std::optional<double> durationSeconds)
{
    if (sources.empty())
        throw DASHSourceError::noPlayableRepresentation("nothing selected");
    std::vector<MP4Init> inits;
    for (const auto& source : sources)
        inits.push_back(MP4Init::parse(source.initialization));
    std::vector<SegmentIndex> indexes;
    for (const auto& source : sources)
        indexes.push_back(SegmentIndex::parse(source.index, source.indexOffset));

    uint32_t counter = 1;
    for (const auto& init : inits) {
        std::map<uint32_t, uint32_t> map;
        for (size_t i = 0; i < init.traks.size(); ++i)
            map[init.traks[i].trackID] = counter + static_cast<uint32_t>(i);
        counter += static_cast<uint32_t>(init.traks.size());
        _trackIDMaps.push_back(std::move(map));
    }
    const uint32_t trackCount = counter - 1;
    const uint32_t movieTimescale = inits.front().movieTimescale;

    Bytes traks;
    Bytes trexes;
    uint32_t nextID = 1;
    for (size_t s = 0; s < sources.size(); ++s) {
        for (const auto& trak : inits[s].traks) {
            const uint32_t id = nextID++;
            append(traks, rewriteTrak(trak.bytes, id, inits[s].movieTimescale, movieTimescale, sources[s].language));
            if (const auto found = inits[s].trex.find(trak.trackID); found != inits[s].trex.end()) {
                Bytes trex = found->second;
                put32(trex, 12, id);
                append(trexes, trex);
            } else {
                Bytes payload = bigEndian32(0);
                for (const uint32_t v : {id, 1u, 0u, 0u, 0u})
                    append(payload, bigEndian32(v));
                append(trexes, box("trex", payload));
            }
        }
    }

    double seconds = 0;
    if (durationSeconds) {
        seconds = *durationSeconds;
    } else {
        for (const auto& index : indexes)
            seconds = std::max(seconds, index.endSeconds);
    }
    double fragmentDuration = std::round(static_cast<double>(movieTimescale) * seconds);
    if (std::isnan(fragmentDuration) || fragmentDuration < 0)
        fragmentDuration = 0;
    if (!std::isfinite(fragmentDuration) || fragmentDuration >= 18446744073709551616.0)
        throw DASHSourceError::malformedIndex("the presentation duration does not fit the movie header");
    Bytes mehdPayload = bigEndian32(0x01000000);
    append(mehdPayload, bigEndian64(static_cast<uint64_t>(fragmentDuration)));
    const Bytes mehd = box("mehd", mehdPayload);

    Bytes mvhd = inits.front().mvhd;
    put32(mvhd, static_cast<int64_t>(mvhd.size()) - 4, trackCount + 1);
    Bytes mvexPayload = mehd;
    append(mvexPayload, trexes);
    Bytes moovPayload = mvhd;
    append(moovPayload, box("mvex", mvexPayload));
    append(moovPayload, traks);
    const Bytes moov = box("moov", moovPayload);

    Bytes ftyp;
    for (const auto& init : inits)
        if (init.ftyp) {
            ftyp = *init.ftyp;
            break;
        }
    if (ftyp.empty()) {
        Bytes payload;
        appendType(payload, "iso6");
        append(payload, bigEndian32(0));
        for (const char* brand : {"iso6", "dash", "isom"})
            appendType(payload, brand);
        ftyp = box("ftyp", payload);
    }

    std::vector<std::tuple<double, size_t, size_t>> keys;
    for (size_t s = 0; s < indexes.size(); ++s) {
        if (indexes[s].references.size() > 65535)
            throw DASHSourceError::tooManySubsegments(static_cast<int64_t>(indexes[s].references.size()));
        for (size_t r = 0; r < indexes[s].references.size(); ++r)
            keys.emplace_back(indexes[s].references[r].startSeconds, s, r);
    }
    std::sort(keys.begin(), keys.end());
    const size_t lead = std::get<1>(keys.front());
    std::vector<size_t> sidxOrder;
    for (size_t s = 0; s < sources.size(); ++s)
        if (s != lead)
            sidxOrder.push_back(s);
    sidxOrder.push_back(lead);

    int64_t headerSize = static_cast<int64_t>(ftyp.size() + moov.size());
    for (const auto& index : indexes)
        headerSize += 40 + 12 * static_cast<int64_t>(index.references.size());

    std::vector<std::vector<size_t>> piecesOfSource(sources.size());
    int64_t offset = headerSize;
    for (const auto& [start, s, r] : keys) {
        const auto& reference = indexes[s].references[r];
        piecesOfSource[s].push_back(_pieces.size());
        _pieces.push_back({offset, s, reference.offset, reference.size, reference.startSeconds});
        offset += reference.size;
    }
    _totalSize = offset;

    _header = ftyp;
    append(_header, moov);
    for (const size_t s : sidxOrder) {
        const auto& index = indexes[s];
        const auto& pieces = piecesOfSource[s];
        const int64_t k = static_cast<int64_t>(index.references.size());
        const int64_t end = static_cast<int64_t>(_header.size()) + 40 + 12 * k;
        const auto& map = _trackIDMaps[s];
        uint32_t referenceID = 1;
        if (const auto found = map.find(index.referenceID); found != map.end())
            referenceID = found->second;
        else if (!map.empty())
            referenceID = std::min_element(map.begin(), map.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                          })->second;
        Bytes sidx = bigEndian32(static_cast<uint32_t>(end - static_cast<int64_t>(_header.size())));
        appendType(sidx, "sidx");
        append(sidx, bigEndian32(0x01000000));
        append(sidx, bigEndian32(referenceID));
        append(sidx, bigEndian32(index.timescale));
        append(sidx, bigEndian64(index.earliestPresentationTime));
        append(sidx, bigEndian64(static_cast<uint64_t>(_pieces[pieces.front()].virtualOffset - end)));
        append(sidx, bigEndian32(static_cast<uint32_t>(k)));
        for (size_t i = 0; i < pieces.size(); ++i) {
            const int64_t here = _pieces[pieces[i]].virtualOffset;
            const int64_t next = i + 1 < pieces.size() ? _pieces[pieces[i + 1]].virtualOffset : _totalSize;
            if (next - here > 2147483647)
                throw DASHSourceError::malformedIndex("a subsegment span exceeds 2 GiB");
            append(sidx, bigEndian32(static_cast<uint32_t>(next - here)));
            append(sidx, bigEndian32(index.references[i].duration));
            append(sidx, bigEndian32(kSidxSAPWord));
        }
        append(_header, sidx);
    }
}

std::optional<size_t> DASHVirtualLayout::pieceAt(int64_t offset) const
{
    if (offset < static_cast<int64_t>(_header.size()) || offset >= _totalSize || _pieces.empty())
        return std::nullopt;
    const auto after = std::upper_bound(_pieces.begin(), _pieces.end(), offset,
                                        [](int64_t value, const Piece& piece) { return value < piece.virtualOffset; });
    if (after == _pieces.begin())
        return std::nullopt;
    return static_cast<size_t>(after - _pieces.begin() - 1);
}

} // namespace nimbra
