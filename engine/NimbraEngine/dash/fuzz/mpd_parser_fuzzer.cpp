// libFuzzer entry: any bytes through the MPD recogniser, the parser and the representation
// choice. Only DASHSourceError may leave them, and what they build must hold together.
#include "dash/dash_manifest.h"
#include "dash/dash_source_error.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    (void)nimbra::DASHManifest::looksLikeMPD(bytes);
    try {
        const auto manifest = nimbra::DASHManifest::parse(bytes, "http://127.0.0.1/media/manifest.mpd");
        for (const auto& set : manifest.adaptationSets)
            for (const auto& r : set.representations) {
                if (r.segmentBase.has_value() == r.unplayable.has_value() || r.url.empty())
                    std::abort();
                if (r.segmentBase && (r.segmentBase->initialization.first < 0
                                      || r.segmentBase->initialization.last < r.segmentBase->initialization.first
                                      || r.segmentBase->index.last < r.segmentBase->index.first))
                    std::abort();
            }
        const auto chosen = manifest.playableSelection();
        if (chosen.empty())
            std::abort();
        for (const auto& r : chosen)
            if (r.unplayable || !r.segmentBase)
                std::abort();
    } catch (const nimbra::DASHSourceError&) {
    }
    return 0;
}
