#include "bitstream/h264_parameter_sets.h"

#include <algorithm>
#include <array>

namespace nimbra {

namespace {

constexpr std::array<int, 13> kHighProfiles = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};

// Annex B units as (start, end) offsets: four-byte start codes tested first, then three-byte.
template <typename F>
void forEachAnnexBUnit(const uint8_t* data, size_t n, F&& visit)
{
    auto startCodeAt = [&](size_t q) -> size_t {
        if (q + 3 < n && data[q] == 0 && data[q + 1] == 0 && data[q + 2] == 0 && data[q + 3] == 1)
            return 4;
        if (q + 2 < n && data[q] == 0 && data[q + 1] == 0 && data[q + 2] == 1)
            return 3;
        return 0;
    };
    size_t p = 0;
    while (p < n) {
        const size_t code = startCodeAt(p);
        if (!code) {
            ++p;
            continue;
        }
        const size_t s = p + code;
        if (s >= n)
            return;
        size_t q = s;
        while (q < n && !startCodeAt(q))
            ++q;
        if (!visit(s, q))
            return;
        p = q;
    }
}

} // namespace

std::optional<uint64_t> RBSPBitReader::readBits(int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        const size_t index = bitPosition / 8;
        if (index >= bytes.size())
            return std::nullopt;
        const int bit = (bytes[index] >> (7 - bitPosition % 8)) & 1;
        value = value * 2 + uint64_t(bit);
        ++bitPosition;
    }
    return value;
}

std::optional<uint32_t> RBSPBitReader::readUE()
{
    int zeros = 0;
    while (true) {
        auto bit = readBits(1);
        if (!bit)
            return std::nullopt;
        if (*bit == 1)
            break;
        if (++zeros == 32)
            return std::nullopt;
    }
    if (zeros == 0)
        return 0;
    auto rest = readBits(zeros);
    if (!rest)
        return std::nullopt;
    return uint32_t((uint64_t(1) << zeros) - 1 + *rest);
}

std::optional<int64_t> RBSPBitReader::readSE()
{
    auto code = readUE();
    if (!code)
        return std::nullopt;
    const int64_t c = *code;
    return (c & 1) ? (c + 1) / 2 : -(c / 2);
}

std::vector<uint8_t> unescapeRBSP(std::span<const uint8_t> body)
{
    std::vector<uint8_t> out;
    out.reserve(body.size());
    int zeros = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        const uint8_t byte = body[i];
        if (byte == 0x03 && zeros >= 2 && i + 1 < body.size()) {
            if (body[i + 1] > 0x03) {
                out.push_back(byte);
                zeros = 0;
                continue;
            }
            const uint8_t next = body[i + 1];
            out.push_back(next);
            ++i;
            zeros = next == 0 ? 1 : 0;
            continue;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

std::optional<H264ConfigurationTracker::ParameterSets> H264ConfigurationTracker::parameterSets(const uint8_t* data,
                                                                                                 size_t length)
{
    if (!data || length == 0)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> sps;
    std::optional<std::vector<uint8_t>> pps;
    forEachAnnexBUnit(data, length, [&](size_t s, size_t e) {
        const int type = data[s] & 0x1F;
        if (type == 7 && !sps)
            sps.emplace(data + s, data + e);
        else if (type == 8 && !pps)
            pps.emplace(data + s, data + e);
        return !(sps && pps);
    });
    if (!sps || !pps)
        return std::nullopt;
    return ParameterSets{std::move(*sps), std::move(*pps)};
}

std::optional<std::vector<uint8_t>> h264FirstSPS(std::span<const uint8_t> extradata)
{
    if (extradata.size() < 2)
        return std::nullopt;
    if (extradata[0] != 1) {
        auto sets = H264ConfigurationTracker::parameterSets(extradata.data(), extradata.size());
        if (!sets)
            return std::nullopt;
        return std::move(sets->sps);
    }
    if (extradata.size() <= 8 || (extradata[5] & 0x1F) == 0)
        return std::nullopt;
    const size_t length = (size_t(extradata[6]) << 8) | extradata[7];
    if (length == 0 || 8 + length > extradata.size())
        return std::nullopt;
    if ((extradata[8] & 0x1F) != 7)
        return std::nullopt;
    return std::vector<uint8_t>(extradata.begin() + 8, extradata.begin() + 8 + std::ptrdiff_t(length));
}

std::optional<H264SPSPictureSize> h264SPSPictureSize(std::span<const uint8_t> sps)
{
    if (sps.size() < 2 || (sps[0] & 0x1F) != 7)
        return std::nullopt;
    std::vector<uint8_t> rbsp = unescapeRBSP(sps.subspan(1));
    if (rbsp.empty())
        return std::nullopt;
    const int profileIdc = rbsp[0];
    RBSPBitReader r(rbsp, std::min<size_t>(3, rbsp.size()) * 8);
    if (!r.readUE())
        return std::nullopt;
    const size_t signatureStart = r.bitPosition;
    uint32_t chromaFormatIdc = 1;
    if (std::find(kHighProfiles.begin(), kHighProfiles.end(), profileIdc) != kHighProfiles.end()) {
        auto chroma = r.readUE();
        if (!chroma)
            return std::nullopt;
        chromaFormatIdc = *chroma;
        if (chromaFormatIdc == 3)
            r.readBits(1);
        if (!r.readUE() || !r.readUE())
            return std::nullopt;
        if (r.bitAvailable())
            r.readBits(1);
        const bool scaling = r.bitAvailable() ? r.readBits(1).value_or(0) == 1 : false;
        if (scaling) {
            const int lists = chromaFormatIdc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                auto present = r.readBits(1);
                if (!present || *present == 0)
                    continue;
                const int entries = i < 6 ? 16 : 64;
                int lastScale = 8;
                int nextScale = 8;
                for (int j = 0; j < entries && nextScale != 0; ++j) {
                    auto delta = r.readSE();
                    if (!delta)
                        break;
                    nextScale = int((lastScale + *delta + 256) % 256);
                    if (nextScale != 0)
                        lastScale = nextScale;
                }
            }
        }
    }
    if (!r.readUE())
        return std::nullopt;
    auto pocType = r.readUE();
    if (!pocType)
        return std::nullopt;
    if (*pocType == 0) {
        if (!r.readUE())
            return std::nullopt;
    } else if (*pocType == 1) {
        if (!r.readBits(1) || !r.readSE() || !r.readSE())
            return std::nullopt;
        auto cycle = r.readUE();
        if (!cycle)
            return std::nullopt;
        for (uint32_t i = 0; i < *cycle; ++i)
            if (!r.readSE())
                return std::nullopt;
    }
    if (!r.readUE())
        return std::nullopt;
    r.readBits(1);
    auto widthMbs = r.readUE();
    auto heightUnits = widthMbs ? r.readUE() : std::nullopt;
    if (!widthMbs || !heightUnits)
        return std::nullopt;
    if (!r.bitAvailable())
        return std::nullopt;
    const int frameMbsOnly = int(*r.readBits(1));
    if (!frameMbsOnly && r.bitAvailable())
        r.readBits(1);
    if (r.bitAvailable())
        r.readBits(1);
    int64_t width = (int64_t(*widthMbs) + 1) * 16;
    int64_t height = (int64_t(*heightUnits) + 1) * (2 - frameMbsOnly) * 16;
    const bool cropping = r.bitAvailable() ? r.readBits(1).value_or(0) == 1 : false;
    if (cropping) {
        auto left = r.readUE();
        auto right = left ? r.readUE() : std::nullopt;
        auto top = right ? r.readUE() : std::nullopt;
        auto bottom = top ? r.readUE() : std::nullopt;
        if (!bottom)
            return std::nullopt;
        int unitX = 1;
        int unitY = 1;
        if (chromaFormatIdc == 1) {
            unitX = 2;
            unitY = 2;
        } else if (chromaFormatIdc == 2) {
            unitX = 2;
        }
        unitY *= 2 - frameMbsOnly;
        width -= int64_t(unitX) * (int64_t(*left) + *right);
        height -= int64_t(unitY) * (int64_t(*top) + *bottom);
    }
    const size_t signatureEnd = r.bitPosition;
    if (width <= 0 || height <= 0)
        return std::nullopt;
    H264SPSPictureSize result;
    result.width = int(width);
    result.height = int(height);
    result.frameMbsOnly = frameMbsOnly == 1;
    result.signature.push_back(uint8_t(profileIdc));
    RBSPBitReader copy(rbsp, signatureStart);
    uint8_t current = 0;
    int filled = 0;
    for (size_t bit = signatureStart; bit < signatureEnd; ++bit) {
        current = uint8_t((current << 1) | *copy.readBits(1));
        if (++filled == 8) {
            result.signature.push_back(current);
            current = 0;
            filled = 0;
        }
    }
    if (filled)
        result.signature.push_back(uint8_t(current << (8 - filled)));
    return result;
}

std::optional<uint32_t> h264RecoveryFrameCount(std::span<const uint8_t> sei)
{
    const size_t n = sei.size();
    size_t i = 0;
    while (true) {
        if (i >= n || sei[i] == 0x80)
            return std::nullopt;
        auto field = [&]() -> std::optional<size_t> {
            size_t value = 0;
            while (i < n) {
                const uint8_t byte = sei[i++];
                value += byte;
                if (byte != 0xFF)
                    return value;
            }
            return std::nullopt;
        };
        auto type = field();
        if (!type)
            return std::nullopt;
        auto size = field();
        if (!size || *size > n - i)
            return std::nullopt;
        if (*type == 6) {
            RBSPBitReader r(std::vector<uint8_t>(sei.begin() + std::ptrdiff_t(i), sei.begin() + std::ptrdiff_t(i + *size)));
            return r.readUE();
        }
        i += *size;
    }
}

bool h264AnnexBRandomAccess(const uint8_t* data, size_t length)
{
    if (!data || length == 0)
        return false;
    bool allIntra = true;
    bool sawSlice = false;
    bool sawRecoveryPoint = false;
    bool answer = false;
    bool decided = false;
    forEachAnnexBUnit(data, length, [&](size_t s, size_t e) {
        const int type = data[s] & 0x1F;
        if (type == 5) {
            answer = true;
            decided = true;
            return false;
        }
        if (type == 6) {
            auto count = h264RecoveryFrameCount(unescapeRBSP({data + s + 1, e - s - 1}));
            if (count && *count == 0)
                sawRecoveryPoint = true;
        } else if (type == 1) {
            const size_t take = std::min<size_t>(16, e - s - 1);
            RBSPBitReader r(unescapeRBSP({data + s + 1, take}));
            auto firstMb = r.readUE();
            auto sliceType = firstMb ? r.readUE() : std::nullopt;
            if (!sliceType) {
                answer = false;
                decided = true;
                return false;
            }
            if (*sliceType % 5 != 2 && *sliceType % 5 != 4)
                allIntra = false;
            sawSlice = true;
        }
        return true;
    });
    if (decided)
        return answer;
    return sawSlice && sawRecoveryPoint && allIntra;
}

} // namespace nimbra
