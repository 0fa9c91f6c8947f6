// libFuzzer entry: arbitrary bytes through the custom I/O bridge into the demuxer. Every input
// must end in packets, the end of the source or a DemuxerError.
#include "demux/data_io_reader.h"
#include "demux/demuxer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    nimbra::DemuxerOpenProfile profile = nimbra::DemuxerOpenProfile::playback();
    profile.probesize = 1 << 20;
    profile.maxAnalyzeDuration = 5000000;
    nimbra::Demuxer demuxer;
    try {
        demuxer.openReader(std::make_shared<nimbra::DataIOReader>(std::vector<uint8_t>(data, data + size)), std::nullopt,
                           profile);
        demuxer.audioTracks();
        demuxer.subtitleTracks();
        demuxer.chapters();
        demuxer.fontAttachments();
        demuxer.mediaMetadata();
        for (int i = 0; i < 500 && demuxer.nextPacket(); ++i) {
            if (i == 10)
                demuxer.seek(0.5);
        }
    } catch (const nimbra::DemuxerError&) {
    }
    demuxer.close();
    return 0;
}
