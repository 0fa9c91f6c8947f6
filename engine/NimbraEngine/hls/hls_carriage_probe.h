#pragma once

#include "types/source_network_context.h"
#include "hls/mpeg_ts_codec_probe.h"
#include "platform/cancellation.h"
#include "platform/engine_task.h"
#include "platform/url_session.h"
#include "platform/url_types.h"

#include <memory>
#include <optional>
#include <string>

namespace nimbra {

// Whether a remote HLS stream carries HEVC inside MPEG-TS segments: first from the playlists
// alone, and only when they cannot settle it, from the head of the first media segment.
class HLSCarriageProbe {
public:
    using Verdict = MPEGTransportStreamCodecProbe::Verdict;

    struct PlaylistEvidence {
        enum class Kind { settled, needsSegmentHead };
        Kind kind = Kind::settled;
        Verdict verdict = Verdict::inconclusive; // settled
        std::string segmentURL;                  // needsSegmentHead: absolute URL

        static PlaylistEvidence settled(Verdict verdict) { return {Kind::settled, verdict, {}}; }
        static PlaylistEvidence needsSegmentHead(std::string url) { return {Kind::needsSegmentHead, Verdict::inconclusive, std::move(url)}; }
        bool operator==(const PlaylistEvidence& other) const
        {
            return kind == other.kind && (kind == Kind::settled ? verdict == other.verdict : segmentURL == other.segmentURL);
        }
    };

    static constexpr int64_t playlistBodyLimit = 2097152;
    static constexpr std::size_t segmentHeadBytes = 131072;
    static constexpr std::size_t checkStepBytes = 6016;

    // The process-wide probe session (request time-out 10 s, resource time-out 30 s, the
    // engine's TLS policy), created on first use.
    static std::shared_ptr<UrlSession> session();

    // Reads the playlist (and, behind a master playlist, its highest-bandwidth variant). The
    // credentials in `headers` go only to the origin of `playlistURL`. Throws HLSIngestError
    // for refused statuses and bad playlists, UrlError for transport failures.
    static PlaylistEvidence playlistEvidence(const std::string& playlistURL, const HttpHeaders& headers,
                                             bool declaresHEVCClassCodec, const std::shared_ptr<UrlSession>& session,
                                             const CancellationToken& token = TaskContext::current().token);

    // Reads at most the first 131,072 bytes of a segment and stops at the first verdict.
    static Verdict segmentHeadVerdict(const std::string& segmentURL, const HttpHeaders& headers,
                                      const std::shared_ptr<UrlSession>& session,
                                      const std::optional<SourceNetworkDiagnostics::Context>& context,
                                      const CancellationToken& token = TaskContext::current().token);

    // A GET of `url` with a 60 s time-out, every header set once and the calling task's
    // diagnostics context attached (none attached outside a traced task).
    static UrlRequest makeRequest(const std::string& url, const HttpHeaders& headers);
};

} // namespace nimbra
