#include "hls/hls_carriage_probe.h"

#include "diagnostics/source_network_diagnostics.h"
#include "hls/hls_ingest_error.h"
#include "hls/hls_playlist.h"
#include "http1/bounded_fetch.h"
#include "http1/segment_head_probes.h"
#include "source/credential_scope.h"

#include <condition_variable>
#include <mutex>

namespace nimbra {

namespace {
using Verdict = HLSCarriageProbe::Verdict;
using Evidence = HLSCarriageProbe::PlaylistEvidence;

bool isValidUtf8(const std::vector<uint8_t>& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t b0 = bytes[i];
        std::size_t length;
        uint32_t cp;
        if (b0 < 0x80) {
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            length = 2;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4;
            cp = b0 & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        if ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

struct Fetched {
    HLSPlaylist playlist;
    std::string baseURL;
};

Fetched fetchPlaylist(const std::string& url, const std::string& credentialOrigin, const HttpHeaders& headers,
                      const std::shared_ptr<UrlSession>& session, const CancellationToken& token)
{
    const HttpHeaders scoped = CredentialScope::headers(url, headers, {credentialOrigin});
    const UrlRequest request = HLSCarriageProbe::makeRequest(url, scoped);
    BoundedFetch::Result result;
    try {
        result = BoundedFetch::run(request, session, HLSCarriageProbe::playlistBodyLimit,
                                   SourceNetworkDiagnostics::currentContext().get(), token);
    } catch (const BoundedFetch::Exceeded& exceeded) {
        throw HLSIngestError::playlistInvalid("playlist exceeds " + std::to_string(exceeded.limit) + " bytes");
    }
    if (!result.response)
        throw HLSIngestError::playlistUnreachable(-1);
    const int status = result.response->statusCode;
    if (status < 200 || status > 299)
        throw HLSIngestError::playlistUnreachable(status);
    if (!isValidUtf8(result.body))
        throw HLSIngestError::playlistInvalid("playlist is not bounded UTF-8");
    const std::string_view text(reinterpret_cast<const char*>(result.body.data()), result.body.size());
    HLSPlaylist playlist = HLSPlaylist::parse(text);
    return Fetched{std::move(playlist), result.response->url.empty() ? url : result.response->url};
}

Evidence mediaRule(const HLSMediaPlaylist& playlist, const std::string& baseURL, bool declaresHEVCClassCodec)
{
    if (playlist.hasMap)
        return Evidence::settled(Verdict::otherCarriage);
    if (playlist.segments.empty())
        return Evidence::settled(Verdict::inconclusive);
    if (declaresHEVCClassCodec)
        return Evidence::settled(playlist.hasUnsupportedEncryption ? Verdict::inconclusive : Verdict::hevcInMPEGTS);
    if (playlist.segments.front().crypt)
        return Evidence::settled(Verdict::inconclusive);
    if (playlist.hasUnsupportedEncryption)
        return Evidence::settled(Verdict::inconclusive);
    const auto url = resolveUrl(baseURL, playlist.segments.front().uri);
    if (!url)
        return Evidence::settled(Verdict::inconclusive);
    return Evidence::needsSegmentHead(*url);
}

// Streams the segment head and decides as soon as it can.
class SegmentHeadDelegate : public UrlSessionTaskDelegate {
public:
    explicit SegmentHeadDelegate(std::shared_ptr<SourceNetworkDiagnostics::Trace> trace) : _trace(std::move(trace))
    {
        _buffer.reserve(HLSCarriageProbe::checkStepBytes);
    }

    void didReceiveResponse(UrlSessionTask& task, const UrlResponse& response, ResponseCompletion completion) override
    {
        SourceNetworkDiagnostics::recordResponseHead(task, response, *_trace);
        std::lock_guard lock(_mutex);
        _responded = true;
        if (response.statusCode != 200 && response.statusCode != 206) {
            _failure = std::make_exception_ptr(HLSIngestError::playlistUnreachable(response.statusCode));
            completion(ResponseDisposition::cancel);
            return;
        }
        completion(ResponseDisposition::allow);
    }

    void didReceiveData(UrlSessionTask& task, std::vector<uint8_t> data) override
    {
        std::lock_guard lock(_mutex);
        std::size_t offset = 0;
        while (!_verdict && offset < data.size()) {
            const std::size_t take = std::min(_nextCheck - _buffer.size(), data.size() - offset);
            _buffer.insert(_buffer.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                           data.begin() + static_cast<std::ptrdiff_t>(offset + take));
            offset += take;
            if (_buffer.size() >= _nextCheck)
                check();
        }
        if (_verdict)
            task.cancel();
    }

    void didComplete(UrlSessionTask& task, const std::optional<UrlError>& error) override
    {
        {
            std::lock_guard lock(_mutex);
            if (!_verdict && !_failure) {
                if (error && !error->isCancellation())
                    _failure = std::make_exception_ptr(*error);
                else if (error)
                    _failure = std::make_exception_ptr(CancellationError());
                else if (_buffer.empty())
                    _failure = std::make_exception_ptr(HLSIngestError::unsupportedSegmentFormat());
                else
                    _verdict = MPEGTransportStreamCodecProbe::verdict(_buffer);
            }
        }
        if (_responded)
            SourceNetworkDiagnostics::recordCompletion(task, _verdict ? std::nullopt : error, "complete", *_trace);
        std::lock_guard lock(_mutex);
        _done = true;
        _finished.notify_all();
    }

    Verdict wait()
    {
        std::unique_lock lock(_mutex);
        _finished.wait(lock, [&] { return _done; });
        if (_verdict)
            return *_verdict;
        std::rethrow_exception(_failure);
    }

private:
    void check()
    {
        const uint8_t* bytes = _buffer.data();
        const std::size_t size = _buffer.size();
        if (sniffSegmentContainer(bytes, size) != HLSSegmentContainer::transportStream) {
            _verdict = Verdict::otherCarriage;
            return;
        }
        if (size >= MPEGTransportStreamCodecProbe::packetSize) {
            bool pmtSeen = false;
            for (std::size_t at = 0; at + MPEGTransportStreamCodecProbe::packetSize <= size;
                 at += MPEGTransportStreamCodecProbe::packetSize) {
                if (bytes[at] != 0x47) {
                    _verdict = Verdict::otherCarriage;
                    return;
                }
                const Verdict packet = MPEGTransportStreamCodecProbe::pmtVerdict(bytes, size, at);
                if (packet == Verdict::hevcInMPEGTS) {
                    _verdict = Verdict::hevcInMPEGTS;
                    return;
                }
                if (packet == Verdict::otherCarriage)
                    pmtSeen = true;
            }
            if (pmtSeen) {
                _verdict = Verdict::otherCarriage;
                return;
            }
        }
        if (size >= HLSCarriageProbe::segmentHeadBytes) {
            _verdict = MPEGTransportStreamCodecProbe::verdict(_buffer);
            return;
        }
        _nextCheck = std::min(size + HLSCarriageProbe::checkStepBytes, HLSCarriageProbe::segmentHeadBytes);
    }

    std::shared_ptr<SourceNetworkDiagnostics::Trace> _trace;
    std::mutex _mutex;
    std::condition_variable _finished;
    std::vector<uint8_t> _buffer;
    std::size_t _nextCheck = HLSCarriageProbe::checkStepBytes;
    std::optional<Verdict> _verdict;
    std::exception_ptr _failure;
    bool _responded = false;
    bool _done = false;
};
} // namespace

std::shared_ptr<UrlSession> HLSCarriageProbe::session()
{
    static const std::shared_ptr<UrlSession> shared = [] {
        UrlSessionConfiguration configuration;
        configuration.name = "nimbra.hlsprobe";
        configuration.requestTimeout = std::chrono::seconds(10);
        configuration.resourceTimeout = std::chrono::seconds(30);
        return UrlSession::create(configuration);
    }();
    return shared;
}

UrlRequest HLSCarriageProbe::makeRequest(const std::string& url, const HttpHeaders& headers)
{
    UrlRequest request(url);
    request.method = "GET";
    request.timeoutInterval = std::chrono::seconds(60);
    for (const auto& [name, value] : headers.fields())
        request.headers.set(name, value);
    return SourceNetworkDiagnostics::attach(std::move(request), SourceNetworkDiagnostics::currentContext().get());
}

HLSCarriageProbe::PlaylistEvidence HLSCarriageProbe::playlistEvidence(const std::string& playlistURL,
                                                                      const HttpHeaders& headers,
                                                                      bool declaresHEVCClassCodec,
                                                                      const std::shared_ptr<UrlSession>& session,
                                                                      const CancellationToken& token)
{
    Fetched first = fetchPlaylist(playlistURL, playlistURL, headers, session, token);
    if (const auto* media = first.playlist.media())
        return mediaRule(*media, first.baseURL, declaresHEVCClassCodec);
    const HLSMasterPlaylist& master = *first.playlist.master();
    if (master.variants.empty())
        return PlaylistEvidence::settled(Verdict::inconclusive);
    const HLSVariant* chosen = &master.variants.front();
    for (const auto& variant : master.variants) {
        if (variant.bandwidth > chosen->bandwidth)
            chosen = &variant;
    }
    const auto variantURL = resolveUrl(first.baseURL, chosen->uri);
    if (!variantURL)
        return PlaylistEvidence::settled(Verdict::inconclusive);
    Fetched second = fetchPlaylist(*variantURL, playlistURL, headers, session, token);
    if (const auto* media = second.playlist.media())
        return mediaRule(*media, second.baseURL, declaresHEVCClassCodec);
    return PlaylistEvidence::settled(Verdict::inconclusive);
}

HLSCarriageProbe::Verdict HLSCarriageProbe::segmentHeadVerdict(const std::string& segmentURL,
                                                               const HttpHeaders& headers,
                                                               const std::shared_ptr<UrlSession>& session,
                                                               const std::optional<SourceNetworkDiagnostics::Context>& context,
                                                               const CancellationToken& token)
{
    token.throwIfCancelled();
    UrlRequest request = SourceNetworkDiagnostics::attach(makeRequest(segmentURL, headers), context);
    request.headers.set("Range", "bytes=0-" + std::to_string(segmentHeadBytes - 1));
    auto trace = std::make_shared<SourceNetworkDiagnostics::Trace>(SourceNetworkDiagnostics::Role{"HLSSegment"},
                                                                   SourceNetworkDiagnostics::context(request));
    auto delegate = std::make_shared<SegmentHeadDelegate>(trace);
    auto task = session->dataTask(request, delegate);
    task->cancelWhen(token);
    task->resume();
    return delegate->wait();
}

} // namespace nimbra
