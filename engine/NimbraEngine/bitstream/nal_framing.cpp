#include "bitstream/nal_framing.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
}

#include <cstring>
#include <limits>

namespace nimbra {

namespace {

// Offsets just after each 00 00 01 start code.
std::vector<size_t> startCodeEnds(const uint8_t* data, size_t length)
{
    std::vector<size_t> starts;
    size_t i = 0;
    while (i + 2 < length) {
        if (data[i + 2] > 1) {
            i += 3;
        } else if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 3;
        } else {
            ++i;
        }
    }
    return starts;
}

uint32_t readBigEndian(const uint8_t* p, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

void appendStartCode(std::vector<uint8_t>& out)
{
    static constexpr uint8_t code[] = {0, 0, 0, 1};
    out.insert(out.end(), code, code + 4);
}

} // namespace

LengthPrefixedWalk walkLengthPrefixedUnits(std::span<const uint8_t> bytes, int lengthSize,
                                           const std::function<void(size_t, size_t)>& visit)
{
    LengthPrefixedWalk walk;
    if (lengthSize < 1 || lengthSize > 4)
        return walk;
    const size_t field = size_t(lengthSize);
    size_t p = 0;
    while (p + field <= bytes.size()) {
        const size_t length = readBigEndian(bytes.data() + p, lengthSize);
        if (length == 0 || length > bytes.size() - p - field)
            break;
        if (visit)
            visit(p + field, length);
        p += field + length;
        ++walk.units;
        walk.end = p;
    }
    return walk;
}

std::vector<NALUnitRange> annexBNALRanges(const uint8_t* start, const uint8_t* end)
{
    std::vector<NALUnitRange> units;
    if (!start || !end || end <= start || end - start <= 3)
        return units;
    const size_t length = size_t(end - start);
    const std::vector<size_t> starts = startCodeEnds(start, length);
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t unitEnd = k + 1 < starts.size() ? starts[k + 1] - 3 : length;
        const size_t unitStart = starts[k];
        while (unitEnd > unitStart && start[unitEnd - 1] == 0)
            --unitEnd;
        if (unitEnd > unitStart)
            units.emplace_back(unitStart, unitEnd);
    }
    return units;
}

bool convertAnnexBPacketToLengthPrefixed(AVPacket* packet)
{
    if (!packet || !packet->data || packet->size <= 0)
        return false;
    const auto units = annexBNALRanges(packet->data, packet->data + packet->size);
    if (units.empty())
        return false;
    int64_t total = 0;
    for (const auto& [s, e] : units)
        total += 4 + int64_t(e - s);
    if (total > std::numeric_limits<int32_t>::max() - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    AVBufferRef* buffer = av_buffer_alloc(size_t(total) + AV_INPUT_BUFFER_PADDING_SIZE);
    if (!buffer)
        return false;
    uint8_t* out = buffer->data;
    for (const auto& [s, e] : units) {
        const uint32_t n = uint32_t(e - s);
        out[0] = uint8_t(n >> 24);
        out[1] = uint8_t(n >> 16);
        out[2] = uint8_t(n >> 8);
        out[3] = uint8_t(n);
        std::memcpy(out + 4, packet->data + s, n);
        out += 4 + n;
    }
    std::memset(out, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    av_buffer_unref(&packet->buf);
    packet->buf = buffer;
    packet->data = buffer->data;
    packet->size = int(total);
    return true;
}

std::vector<std::vector<uint8_t>> hvcCNALUnits(const uint8_t* record, int count)
{
    std::vector<std::vector<uint8_t>> units;
    if (!record || count < 24)
        return units;
    const size_t n = size_t(count);
    const int arrays = record[22];
    size_t p = 23;
    for (int a = 0; a < arrays; ++a) {
        if (p + 3 > n)
            break;
        const int numNalus = int(readBigEndian(record + p + 1, 2));
        p += 3;
        for (int u = 0; u < numNalus; ++u) {
            if (p + 2 > n)
                return units;
            const size_t length = readBigEndian(record + p, 2);
            p += 2;
            if (length == 0 || p + length > n)
                return units;
            units.emplace_back(record + p, record + p + length);
            p += length;
        }
    }
    return units;
}

std::vector<uint8_t> annexBParameterSetData(const uint8_t* extradata, int count, int /*nalLengthSize*/, bool annexB)
{
    if (!extradata || count <= 0)
        return {};
    if (annexB)
        return std::vector<uint8_t>(extradata, extradata + count);
    std::vector<uint8_t> out;
    for (const auto& unit : hvcCNALUnits(extradata, count)) {
        appendStartCode(out);
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

std::vector<uint8_t> annexBPacketData(const uint8_t* data, int size, int nalLengthSize, bool annexB)
{
    std::vector<uint8_t> out;
    if (!data || size <= 0)
        return out;
    const size_t length = size_t(size);
    if (annexB) {
        if (length < 3)
            return out;
        const std::vector<size_t> starts = startCodeEnds(data, length);
        for (size_t k = 0; k < starts.size(); ++k) {
            size_t unitEnd = length;
            if (k + 1 < starts.size()) {
                unitEnd = starts[k + 1] - 3;
                // One zero byte right before a start code belongs to that start code.
                if (unitEnd > starts[k] && data[unitEnd - 1] == 0)
                    --unitEnd;
            }
            appendStartCode(out);
            out.insert(out.end(), data + starts[k], data + unitEnd);
        }
        return out;
    }
    walkLengthPrefixedUnits({data, length}, nalLengthSize, [&](size_t offset, size_t unit) {
        appendStartCode(out);
        out.insert(out.end(), data + offset, data + offset + unit);
    });
    return out;
}

std::vector<uint8_t> annexBPacketData(const AVPacket* packet, int nalLengthSize, bool annexB)
{
    if (!packet)
        return {};
    return annexBPacketData(packet->data, packet->size, nalLengthSize, annexB);
}

} // namespace nimbra
