#include "hls/fuzz/playlist_fuzz_entry.h"

#include "hls/hls_ingest_error.h"
#include "hls/hls_playlist.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace nimbra::fuzz {

int playlistFuzzOne(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const HLSPlaylist playlist = HLSPlaylist::parse(text);
        if (const auto* media = playlist.media()) {
            if (media->segments.empty() || !std::isfinite(media->targetDuration)
                || media->targetDuration > HLSPlaylist::maximumDurationSeconds || media->mediaSequence < 0
                || media->mediaSequence >= HLSPlaylist::mediaSequenceLimit)
                std::abort();
            for (const auto& segment : media->segments) {
                if (segment.uri.empty() || segment.uri.front() == '#')
                    std::abort();
            }
        } else if (const auto* master = playlist.master()) {
            if (master->variants.empty())
                std::abort();
        }
    } catch (const HLSIngestError& error) {
        if (error.errorCase() != HLSIngestError::Case::playlistInvalid)
            std::abort();
    }
    // The attribute reader on the raw text as one line.
    (void)HLSPlaylist::attributeValue("URI", text);
    (void)HLSPlaylist::parseProgramDateTime(text);
    (void)HLSPlaylist::parseIV(text);
    return 0;
}

} // namespace nimbra::fuzz
