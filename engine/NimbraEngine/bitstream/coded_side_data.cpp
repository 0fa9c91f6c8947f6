#include "bitstream/coded_side_data.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace nimbra {

std::vector<CodedSideData> codedSideDataOf(const AVStream* stream)
{
    std::vector<CodedSideData> entries;
    if (!stream)
        return entries;
    for (int i = 0; i < stream->nb_side_data; ++i) {
        const AVPacketSideData& sd = stream->side_data[i];
        CodedSideData entry;
        entry.type = int(sd.type);
        if (sd.data && sd.size > 0)
            entry.data.assign(sd.data, sd.data + sd.size);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace nimbra
