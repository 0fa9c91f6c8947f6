#pragma once

#include "platform/engine_clock.h"
#include "platform/url_session.h"
#include "source/origin_request_budget.h"
#include "types/source_network_context.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nimbra {

class ProbeControl;
class SourceSizeProbeScope;

// Finds a network source's size when its first answer did not tell it: a ranged GET from
// byte 0, a HEAD and a two-byte range, staggered by 750 ms within the open policy's size-probe
// budget (one after another for an origin down to one request at a time; in order, each with
// its own slot, for a probe reader). A size found once is remembered for the URL, and a
// remembered size stands in when every probe comes back empty, so the source stays seekable.
// Also audits an origin that answered a ranged open with a 200: does it honour a one-byte
// range after all?
class SourceSizeProbes {
public:
    // What the probes need of the reader they serve; called from the probes' own threads too.
    class Host {
    public:
        virtual ~Host() = default;
        virtual std::string effectiveURL() const = 0;
        virtual void applyRequestHeaders(UrlRequest& request) const = 0;
        virtual std::map<std::string, std::string> requestHeaders(const std::optional<std::string>& url) const = 0;
        virtual bool isClosed() const = 0;
        virtual void cacheResolvedURL(const std::optional<std::string>& url) = 0;
        virtual void recordOriginRefusal(int status, double retryAfter, const std::optional<std::string>& url) = 0;
        virtual void recordTransportSecurityFailure(const std::optional<UrlError>& error) = 0;
        virtual void log(const std::string& message, bool verbose = false) const = 0;
        // One request with an origin slot (waiting at most `slotWait` seconds for it): its
        // answer, none without one; throws when the request fails.
        virtual std::optional<UrlResponse> fetchOnce(UrlRequest request, const std::string& label, double timeout,
                                                     double slotWait) = 0;
        // An origin slot, proceeding without one after `wait` seconds; throws when the reader
        // is closed or its probe is cancelled.
        virtual std::optional<OriginRequestBudget::Ticket> takeSlot(const std::string& url, const std::string& label,
                                                                    double wait) = 0;
        // Waits until a cancelled request of a probe reader has `finished`; nothing otherwise.
        virtual void drainCancelledProbeRequest(const std::function<bool(std::chrono::milliseconds)>& finished) = 0;
    };

    struct Settings {
        std::string url;
        std::string label;
        std::string openDiagnosticID;
        double chunkRequestTimeout = 35;
        double sizeProbeTimeout = 25;
        std::shared_ptr<ProbeControl> probeControl;
        std::optional<SourceNetworkDiagnostics::Context> diagnosticContext;
        // None: the shared probe session.
        std::shared_ptr<UrlSession> probeRequestSession;
        // None: the shared clock and origin request budget.
        std::shared_ptr<EngineClock> clock;
        OriginRequestBudget* budget = nullptr;
    };

    explicit SourceSizeProbes(Settings settings);

    // The size (at least 1), a remembered one when the probes find none, else -1. The host is
    // held weakly by the probes' threads; it must outlive this call.
    int64_t resolveKeepingSeekability(const std::shared_ptr<Host>& host);
    int64_t resolve(const std::shared_ptr<Host>& host);
    // Whether the origin really ignores ranges: false when it honours "bytes=1-1" (the open's
    // 200 of `contentLength` bytes is then not taken as a refusal of ranges).
    bool rangeIgnoredAfterAudit(const std::shared_ptr<Host>& host, int64_t contentLength);

private:
    int64_t timedProbe(const std::shared_ptr<Host>& host, const std::string& method,
                       const std::optional<std::string>& range, const std::shared_ptr<SourceSizeProbeScope>& scope,
                       double budget);
    std::optional<int64_t> rangeProbe(const std::shared_ptr<Host>& host, const std::string& range);
    int64_t headProbe(const std::shared_ptr<Host>& host);
    static EngineClock::Duration duration(double s);
    static double seconds(EngineClock::Duration d);

    Settings _settings;
};

} // namespace nimbra
