#pragma once

#include "platform/engine_clock.h"
#include "platform/url_session.h"
#include "reader/reader_session_delegates.h"
#include "source/origin_request_budget.h"
#include "types/source_network_context.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nimbra {

// The tail prefetch of a network reader: one suffix-range GET of the source's last 64 KiB,
// issued at open beside the data connection, so that the demuxer's look at a trailing index
// is served from memory instead of a second connection. It is skipped for an origin down to
// one request at a time, for an origin that declined suffix ranges earlier this session (or
// failed them twice), and when no origin request slot is free. Thread-safe.
class TailPrefetch {
public:
    static constexpr int64_t kLength = 65536;

    struct Hooks {
        // Settles an outcome under the owner's lock (installing the span when it is one);
        // answers whether the span was installed. Called for every outcome, span or not.
        std::function<bool(const TailPrefetchDelegate::Outcome&)> settle;
        // Bytes that arrived from the source.
        std::function<void(int64_t bytes)> delivered;
        std::function<void(const std::string& line)> log;
    };

    TailPrefetch(std::shared_ptr<EngineClock> clock, OriginRequestBudget& budget, std::string label, Hooks hooks);

    // Issues `request` (the suffix-range GET of the last kLength bytes, see suffixRequest,
    // with the source's headers applied) unless one of the reasons above holds; answers whether
    // it was issued. `owner` is the object this prefetch belongs to: an outcome arriving after
    // it is gone only gives back its origin slot.
    bool issue(UrlRequest request, std::map<std::string, std::string> extraHeaders,
               const std::optional<SourceNetworkDiagnostics::Context>& context, bool singleConnectionOrigin,
               const std::shared_ptr<UrlSession>& session, const std::weak_ptr<void>& owner);

    // The suffix-range GET of `url`'s last kLength bytes.
    static UrlRequest suffixRequest(const std::string& url, EngineClock::Duration timeout);

    bool inFlight() const;
    EngineClock::TimePoint startedAt() const;
    // Forgets the running prefetch and hands back its task, for the caller to cancel once it
    // holds no lock of its own.
    std::shared_ptr<UrlSessionTask> abandon();

private:
    void accept(const TailPrefetchDelegate::Outcome& outcome, const std::optional<OriginRequestBudget::Ticket>& ticket,
                const std::string& target);

    const std::shared_ptr<EngineClock> _clock;
    OriginRequestBudget& _budget;
    const std::string _label;
    const Hooks _hooks;
    mutable std::mutex _mutex;
    std::shared_ptr<UrlSessionTask> _task;
    bool _inFlight = false;
    EngineClock::TimePoint _startedAt;
};

} // namespace nimbra
