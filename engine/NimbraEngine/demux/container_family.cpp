#include "demux/container_family.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace nimbra {

bool formatNameListContains(const std::string& formatName, const std::string& name)
{
    std::size_t start = 0;
    while (start <= formatName.size()) {
        const auto comma = formatName.find(',', start);
        const std::string entry = formatName.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!entry.empty() && entry == name)
            return true;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return false;
}

bool isMatroskaFamily(const std::string& formatName)
{
    return formatNameListContains(formatName, "matroska") || formatNameListContains(formatName, "webm");
}

bool isAVIFamily(const std::string& formatName) { return formatNameListContains(formatName, "avi"); }

const std::set<int>& fourCCTimestampExemptCodecs()
{
    // Symbols, never numbers: the AV1 identifier differs between FFmpeg releases.
    static const std::set<int> codecs{AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_AV1};
    return codecs;
}

} // namespace nimbra
