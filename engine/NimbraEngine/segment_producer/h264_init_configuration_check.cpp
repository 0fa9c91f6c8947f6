#include "segment_producer/h264_init_configuration_check.h"

#include "bitstream/h264_parameter_sets.h"
#include "bitstream/nal_framing.h"

#include <algorithm>

namespace nimbra {

namespace {
std::vector<uint8_t> trimmed(std::span<const uint8_t> unit)
{
    size_t end = unit.size();
    while (end > 1 && unit[end - 1] == 0)
        --end;
    return {unit.begin(), unit.begin() + std::ptrdiff_t(end)};
}

std::string pictureSize(std::span<const uint8_t> sps)
{
    const auto size = h264SPSPictureSize(sps);
    return size ? std::to_string(size->width) + "x" + std::to_string(size->height) : std::string("?x?");
}
} // namespace

std::optional<H264InitConfigurationCheck> H264InitConfigurationCheck::fromRecord(std::span<const uint8_t> record)
{
    if (record.size() < 7 || record[0] != 1)
        return std::nullopt;
    H264InitConfigurationCheck check;
    check._lengthSize = (record[4] & 0x03) + 1;
    size_t at = 5;
    auto readUnits = [&](int count, std::vector<std::vector<uint8_t>>& into) {
        for (int i = 0; i < count; ++i) {
            if (at + 2 > record.size())
                return false;
            const size_t length = (size_t(record[at]) << 8) | record[at + 1];
            at += 2;
            if (at + length > record.size())
                return false;
            into.push_back(trimmed(record.subspan(at, length)));
            at += length;
        }
        return true;
    };
    if (!readUnits(record[at++] & 0x1F, check._sps) || at >= record.size() || !readUnits(record[at++], check._pps))
        return std::nullopt;
    if (check._sps.empty())
        return std::nullopt;
    return check;
}

std::optional<std::string> H264InitConfigurationCheck::observe(std::span<const uint8_t> packet)
{
    std::optional<std::string> summary;
    walkLengthPrefixedUnits(packet, _lengthSize, [&](size_t start, size_t length) {
        if (summary || length == 0)
            return;
        const std::span<const uint8_t> unit = packet.subspan(start, length);
        const int type = unit[0] & 0x1F;
        if (type != 7 && type != 8)
            return;
        const std::vector<uint8_t> bytes = trimmed(unit);
        const auto& known = type == 7 ? _sps : _pps;
        if (std::find(known.begin(), known.end(), bytes) != known.end())
            return;
        if (type == 7)
            summary = "H264 active SPS/PPS differs from native init: SPS " + pictureSize(bytes) + " (" +
                      std::to_string(bytes.size()) + " B) vs init " + pictureSize(_sps.front()) + " (" +
                      std::to_string(_sps.front().size()) + " B)";
        else
            summary = "H264 active SPS/PPS differs from native init: PPS (" + std::to_string(bytes.size()) +
                      " B) is not one of the init's " + std::to_string(_pps.size());
    });
    return summary;
}

} // namespace nimbra
