#pragma once

#include "types/source_network_context.h"
#include "types/load_options.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace nimbra {

class RequestHeaderStore;

// The options of one demuxer open. Callers copy one of the shared profiles and change fields.
struct DemuxerOpenProfile {
    int64_t probesize = 52428800;
    int64_t maxAnalyzeDuration = 60000000;
    bool avioPrefetch = true;
    int avioChunkSize = 4194304;
    double avioRequestTimeout = 35.0;
    int avioMaxRetries = 3;
    bool skipStreamInfo = false;
    std::optional<int64_t> boundedInitialFetch;
    bool avioSequentialOnly = false;
    bool avioHeldConnection = false;
    std::optional<double> declaredDurationSeconds;
    std::string readerLabel = "pump";
    SourceOpenPolicy sourceOpenPolicy;
    std::optional<SourceNetworkDiagnostics::Context> diagnosticContext;
    std::shared_ptr<RequestHeaderStore> requestHeaders;
    bool auditsRecordlessDolbyVision = true;

    static const DemuxerOpenProfile& playback();
    static const DemuxerOpenProfile& restartReopen();
    static const DemuxerOpenProfile& stillExtraction();
    static const DemuxerOpenProfile& iframeExtraction();
    // The labels of the two extraction profiles ("extract", "iframe").
    static const std::set<std::string>& extractionLabels();
};

} // namespace nimbra
