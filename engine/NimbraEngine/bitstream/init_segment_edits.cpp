#include "bitstream/init_segment_edits.h"

#include <array>
#include <cstring>
#include <functional>
#include <limits>

namespace nimbra {

namespace {

using Box = StereoVideoSignal::Box;

std::optional<Box> firstChild(std::span<const uint8_t> data, const Box& parent, const char* type, size_t skip = 0)
{
    for (const Box& box : StereoVideoSignal::boxes(data, parent.payload + skip, parent.end))
        if (box.type == type)
            return box;
    return std::nullopt;
}

// moov, trak, mdia, minf, stbl of the first track with the given handler type.
struct TrackPath {
    std::array<Box, 5> ancestors; // moov trak mdia minf stbl
};

std::optional<TrackPath> findTrack(std::span<const uint8_t> data, const char* handler)
{
    for (const Box& moov : StereoVideoSignal::boxes(data, 0, data.size())) {
        if (moov.type != "moov")
            continue;
        for (const Box& trak : StereoVideoSignal::boxes(data, moov.payload, moov.end)) {
            if (trak.type != "trak")
                continue;
            auto mdia = firstChild(data, trak, "mdia");
            if (!mdia)
                continue;
            auto hdlr = firstChild(data, *mdia, "hdlr");
            if (!hdlr || hdlr->payload + 12 > hdlr->end
                || std::memcmp(data.data() + hdlr->payload + 8, handler, 4) != 0)
                continue;
            auto minf = firstChild(data, *mdia, "minf");
            if (!minf)
                return std::nullopt;
            auto stbl = firstChild(data, *minf, "stbl");
            if (!stbl)
                return std::nullopt;
            return TrackPath{{moov, trak, *mdia, *minf, *stbl}};
        }
    }
    return std::nullopt;
}

void writeU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value >> 24);
    out[at + 1] = uint8_t(value >> 16);
    out[at + 2] = uint8_t(value >> 8);
    out[at + 3] = uint8_t(value);
}

uint32_t readU32(const std::vector<uint8_t>& in, size_t at)
{
    return (uint32_t(in[at]) << 24) | (uint32_t(in[at + 1]) << 16) | (uint32_t(in[at + 2]) << 8) | in[at + 3];
}

// Replaces bytes [from, to) with `replacement` and moves the sizes of the given ancestors by
// the difference. None when a size would leave the 32-bit range.
std::optional<std::vector<uint8_t>> spliced(std::span<const uint8_t> data, size_t from, size_t to,
                                            std::span<const uint8_t> replacement, std::span<const Box> ancestors)
{
    std::vector<uint8_t> out(data.begin(), data.begin() + std::ptrdiff_t(from));
    out.insert(out.end(), replacement.begin(), replacement.end());
    out.insert(out.end(), data.begin() + std::ptrdiff_t(to), data.end());
    const int64_t delta = int64_t(replacement.size()) - int64_t(to - from);
    for (const Box& box : ancestors) {
        const uint32_t size = readU32(out, box.start);
        if (size == 0)
            continue;
        const int64_t adjusted = int64_t(size) + delta;
        if (adjusted < 8 || adjusted > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
        writeU32(out, box.start, uint32_t(adjusted));
    }
    return out;
}

struct SampleEntrySite {
    TrackPath track;
    Box stsd;
    Box entry;
};

std::optional<SampleEntrySite> firstSampleEntry(std::span<const uint8_t> data, const char* handler)
{
    auto track = findTrack(data, handler);
    if (!track)
        return std::nullopt;
    auto stsd = firstChild(data, track->ancestors[4], "stsd");
    if (!stsd || stsd->payload + 8 > stsd->end)
        return std::nullopt;
    auto entries = StereoVideoSignal::boxes(data, stsd->payload + 8, stsd->end);
    if (entries.empty())
        return std::nullopt;
    return SampleEntrySite{*track, *stsd, entries.front()};
}

std::array<Box, 6> withStsd(const SampleEntrySite& site)
{
    const auto& a = site.track.ancestors;
    return {a[0], a[1], a[2], a[3], a[4], site.stsd};
}

} // namespace

std::optional<std::vector<uint8_t>> initSegmentWithSoundSampleEntry(std::span<const uint8_t> init,
                                                                    std::span<const uint8_t> sampleEntry)
{
    auto site = firstSampleEntry(init, "soun");
    if (!site || sampleEntry.empty())
        return std::nullopt;
    const auto ancestors = withStsd(*site);
    return spliced(init, site->entry.start, site->entry.end, sampleEntry, ancestors);
}

std::optional<std::vector<uint8_t>> initSegmentWithFramePacking(std::span<const uint8_t> init,
                                                                StereoVideoSignal::FramePacking packing)
{
    auto site = firstSampleEntry(init, "vide");
    if (!site)
        return std::nullopt;
    const Box& entry = site->entry;
    const size_t childrenStart = entry.payload + 78;
    if (childrenStart > entry.end)
        return std::nullopt;
    std::vector<uint8_t> children;
    for (const Box& child : StereoVideoSignal::boxes(init, childrenStart, entry.end))
        if (child.type != "vexu" && child.type != "st3d")
            children.insert(children.end(), init.begin() + std::ptrdiff_t(child.start),
                            init.begin() + std::ptrdiff_t(child.end));
    const auto vexu = StereoVideoSignal::vexuBox(packing);
    children.insert(children.end(), vexu.begin(), vexu.end());
    std::vector<uint8_t> newEntry(4);
    writeU32(newEntry, 0, uint32_t(children.size() + 86));
    newEntry.insert(newEntry.end(), init.begin() + std::ptrdiff_t(entry.start + 4),
                    init.begin() + std::ptrdiff_t(childrenStart));
    newEntry.insert(newEntry.end(), children.begin(), children.end());
    const auto ancestors = withStsd(*site);
    return spliced(init, entry.start, entry.end, newEntry, ancestors);
}

std::optional<std::vector<uint8_t>> initSegmentRemovingEmptyVideoSdtp(std::span<const uint8_t> init)
{
    auto track = findTrack(init, "vide");
    if (!track)
        return std::nullopt;
    const Box& stbl = track->ancestors[4];
    for (const Box& box : StereoVideoSignal::boxes(init, stbl.payload, stbl.end)) {
        if (box.type == "sdtp" && box.end - box.start == 12)
            return spliced(init, box.start, box.end, {}, track->ancestors);
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> initSegmentWithVideoSampleEntryType(std::span<const uint8_t> init,
                                                                        const char (&fourcc)[5])
{
    auto site = firstSampleEntry(init, "vide");
    if (!site)
        return std::nullopt;
    std::vector<uint8_t> out(init.begin(), init.end());
    std::memcpy(out.data() + site->entry.start + 4, fourcc, 4);
    return out;
}

} // namespace nimbra
