#include "demux/demuxer_open_profile.h"

namespace nimbra {

const DemuxerOpenProfile& DemuxerOpenProfile::playback()
{
    static const DemuxerOpenProfile profile;
    return profile;
}

const DemuxerOpenProfile& DemuxerOpenProfile::restartReopen()
{
    static const DemuxerOpenProfile profile = [] {
        DemuxerOpenProfile p;
        p.probesize = 4194304;
        p.maxAnalyzeDuration = 5000000;
        p.boundedInitialFetch = 8388608;
        return p;
    }();
    return profile;
}

const DemuxerOpenProfile& DemuxerOpenProfile::stillExtraction()
{
    static const DemuxerOpenProfile profile = [] {
        DemuxerOpenProfile p;
        p.probesize = 2097152;
        p.maxAnalyzeDuration = 2000000;
        p.avioPrefetch = false;
        p.avioChunkSize = 1048576;
        p.avioRequestTimeout = 8.0;
        p.avioMaxRetries = 1;
        p.readerLabel = "extract";
        p.auditsRecordlessDolbyVision = false;
        return p;
    }();
    return profile;
}

const DemuxerOpenProfile& DemuxerOpenProfile::iframeExtraction()
{
    static const DemuxerOpenProfile profile = [] {
        DemuxerOpenProfile p = stillExtraction();
        p.readerLabel = "iframe";
        return p;
    }();
    return profile;
}

const std::set<std::string>& DemuxerOpenProfile::extractionLabels()
{
    static const std::set<std::string> labels{"extract", "iframe"};
    return labels;
}

} // namespace nimbra
