#include "reader/source_size_probes.h"

#include "platform/cancellation.h"
#include "prewarm/source_size_probe_scope.h"
#include "reader/reader_log_text.h"
#include "reader/reader_session_delegates.h"
#include "reader/reader_signal.h"
#include "source/range_requests.h"
#include "source/source_size_memo.h"
#include "types/probe_control.h"

#include <algorithm>
#include <thread>

namespace nimbra {

namespace {
// The session the size probes run on: no cache, a 20 s request time-out.
std::shared_ptr<UrlSession> sharedProbeSession()
{
    static std::shared_ptr<UrlSession> session = [] {
        UrlSessionConfiguration configuration;
        configuration.name = "nimbra.avio.callbacks";
        configuration.requestTimeout = std::chrono::seconds(20);
        return UrlSession::create(configuration);
    }();
    return session;
}
} // namespace

SourceSizeProbes::SourceSizeProbes(Settings settings)
    : _settings(std::move(settings))
{
    if (!_settings.clock)
        _settings.clock = EngineClock::shared();
    if (!_settings.budget)
        _settings.budget = &OriginRequestBudget::shared();
}

EngineClock::Duration SourceSizeProbes::duration(double s)
{
    if (s <= 0)
        return EngineClock::Duration::zero();
    return std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(std::min(s, 1e9)));
}

double SourceSizeProbes::seconds(EngineClock::Duration d)
{
    return std::chrono::duration<double>(d).count();
}

int64_t SourceSizeProbes::resolveKeepingSeekability(const std::shared_ptr<Host>& host)
{
    const int64_t size = resolve(host);
    if (size >= 1) {
        SourceSizeMemo::remember(size, _settings.url);
        return size;
    }
    if (auto remembered = SourceSizeMemo::lookup(_settings.url); remembered && *remembered > 0) {
        host->log("[AVIOReader] size probe empty; reusing cached " + std::to_string(*remembered)
            + " bytes to keep seekability (#112)");
        return *remembered;
    }
    return size;
}

int64_t SourceSizeProbes::resolve(const std::shared_ptr<Host>& host)
{
    if (_settings.probeControl) {
        if (auto size = rangeProbe(host, "bytes=0-"); size && *size >= 1)
            return *size;
        try {
            _settings.probeControl->checkpoint();
        } catch (...) {
            return -1;
        }
        if (auto size = headProbe(host); size >= 1)
            return size;
        try {
            _settings.probeControl->checkpoint();
        } catch (...) {
            return -1;
        }
        return rangeProbe(host, "bytes=0-1").value_or(-1);
    }
    auto scope = std::make_shared<SourceSizeProbeScope>(std::min(_settings.chunkRequestTimeout, _settings.sizeProbeTimeout),
                                                        _settings.clock);
    auto limit = _settings.budget->learnedLimit(host->effectiveURL());
    const bool serial = limit && *limit == 1;
    host->log("[SourceOpen] reader=" + _settings.openDiagnosticID + " phase=size-probes mode=" + (serial ? "serial" : "staggered")
        + " budget=" + ReaderLogText::decimal(_settings.sizeProbeTimeout) + "s");
    struct Entry {
        std::string method;
        std::optional<std::string> range;
    };
    static const std::vector<Entry> table = {{"GET", "bytes=0-"}, {"HEAD", std::nullopt}, {"GET", "bytes=0-1"}};
    std::weak_ptr<Host> weak = host;
    if (serial) {
        scope->addWorker();
        std::thread([this, weak, scope] {
            for (size_t i = 0; i < table.size(); ++i) {
                auto reader = weak.lock();
                if (!reader || scope->isStopped() || scope->pastDeadline() || reader->isClosed())
                    break;
                const double budget = scope->secondsLeft() / static_cast<double>(table.size() - i);
                const int64_t size = timedProbe(reader, table[i].method, table[i].range, scope, budget);
                if (size >= 1) {
                    scope->offer(size);
                    break;
                }
            }
            scope->workerEnded();
        }).detach();
    } else {
        for (size_t i = 0; i < table.size(); ++i) {
            scope->addWorker();
            std::thread([this, weak, scope, i] {
                if (i > 0)
                    scope->waitOnClock(std::chrono::milliseconds(750));
                auto reader = weak.lock();
                if (reader && !scope->isStopped() && !scope->pastDeadline() && !reader->isClosed()) {
                    const int64_t size = timedProbe(reader, table[i].method, table[i].range, scope, scope->secondsLeft());
                    scope->offer(size);
                }
                scope->workerEnded();
            }).detach();
        }
    }
    while (true) {
        if (host->isClosed() || scope->pastDeadline())
            scope->stop();
        if (scope->waitForWorkers(std::chrono::milliseconds(50)) == 0)
            break;
    }
    if (host->isClosed())
        return -1;
    const int64_t size = scope->size();
    if (size >= 1)
        return size;
    host->log("[SourceOpen] reader=" + _settings.openDiagnosticID + " phase=size-probes result=unresolved");
    return size;
}

int64_t SourceSizeProbes::timedProbe(const std::shared_ptr<Host>& host, const std::string& method, const std::optional<std::string>& range,
                                   const std::shared_ptr<SourceSizeProbeScope>& scope, double budget)
{
    const EngineClock::TimePoint started = _settings.clock->now();
    const EngineClock::TimePoint ownDeadline = started + duration(budget);
    auto timeLeft = [&] {
        const EngineClock::TimePoint limit = std::min(ownDeadline, scope->deadline());
        return limit <= _settings.clock->now() ? 0.0 : seconds(limit - _settings.clock->now());
    };
    UrlRequest request(host->effectiveURL());
    request.method = method;
    if (range)
        request.headers.set("Range", *range);
    host->applyRequestHeaders(request);
    const std::string rangeText = range.value_or("none");
    const std::string probeName = "method=" + method + " range=" + rangeText;
    host->log("[SourceOpen] reader=" + _settings.openDiagnosticID + " phase=size-probe-start " + probeName + " budget="
        + ReaderLogText::decimal(budget) + "s");
    std::optional<OriginRequestBudget::Ticket> ticket;
    const EngineClock::TimePoint slotStart = _settings.clock->now();
    try {
        std::weak_ptr<Host> weak = host;
        ticket = _settings.budget->acquire(request.url, _settings.label + "#" + _settings.openDiagnosticID + " size-" + method + "-" + rangeText,
                                 std::min(timeLeft(), 4.0), false, [weak, scope] {
                                     auto reader = weak.lock();
                                     return !reader || reader->isClosed() || scope->isStopped();
                                 });
        if (!ticket || !ticket->granted || host->isClosed() || timeLeft() <= 0) {
            _settings.budget->release(ticket);
            throw CancellationError();
        }
    } catch (...) {
        host->log("[SourceOpen] reader=" + _settings.openDiagnosticID + " phase=size-probe-stop " + probeName
            + " reason=slot-unavailable-or-cancelled");
        return -1;
    }
    const double slotMs = seconds(_settings.clock->now() - slotStart) * 1000;
    auto lease = std::make_shared<OriginRequestBudget::Lease>(*_settings.budget, ticket);
    if (scope->isStopped() || scope->pastDeadline() || host->isClosed() || timeLeft() <= 0)
        return -1;
    request.timeoutInterval = duration(std::max(timeLeft(), 0.001));
    auto delegate = std::make_shared<ProbeDelegate>(host->requestHeaders(request.url), _settings.diagnosticContext);
    auto done = std::make_shared<ReaderSignal>();
    std::weak_ptr<Host> weak = host;
    delegate->onCompletion = [weak, lease, done](const std::optional<UrlResponse>& response) {
        if (response && RangeRequests::isServiceRefusal(response->statusCode))
            if (auto reader = weak.lock())
                reader->recordOriginRefusal(response->statusCode, RangeRequests::retryAfterSeconds(*response), response->url);
        lease->release();
        done->fire();
    };
    delegate->onResolved = [weak, scope](const std::string& url) {
        if (scope->isStopped() || scope->pastDeadline())
            return;
        if (auto reader = weak.lock())
            reader->cacheResolvedURL(url);
    };
    auto task = sharedProbeSession()->dataTask(request, delegate);
    if (!scope->admit(task)) {
        task->cancel();
        return -1;
    }
    const EngineClock::TimePoint waitUntil = _settings.clock->now() + duration(timeLeft());
    std::string outcome = "timedOut";
    while (true) {
        if (scope->isStopped() || scope->pastDeadline() || host->isClosed()) {
            outcome = "aborted";
            break;
        }
        if (_settings.clock->now() >= waitUntil)
            break;
        const auto left = waitUntil - _settings.clock->now();
        if (done->waitSlice(std::clamp<EngineClock::Duration>(left, std::chrono::milliseconds(1), std::chrono::milliseconds(50)))) {
            outcome = "signaled";
            break;
        }
    }
    int64_t size = -1;
    int status = 0;
    if (outcome == "signaled") {
        size = delegate->totalSize.value_or(-1);
        status = delegate->statusCode;
        host->recordTransportSecurityFailure(delegate->error);
    } else {
        task->cancel();
    }
    host->log("[SourceOpen] reader=" + _settings.openDiagnosticID + " phase=size-probe " + probeName + " slot_ms="
        + std::to_string(static_cast<int64_t>(slotMs)) + " total_ms="
        + std::to_string(static_cast<int64_t>(seconds(_settings.clock->now() - started) * 1000)) + " status=" + std::to_string(status)
        + " size=" + std::to_string(size) + " outcome=" + outcome);
    scope->remove(task);
    lease->release();
    return size;
}

std::optional<int64_t> SourceSizeProbes::rangeProbe(const std::shared_ptr<Host>& host, const std::string& range)
{
    UrlRequest request(_settings.url);
    request.headers.set("Range", range);
    request.timeoutInterval = std::chrono::seconds(20);
    host->applyRequestHeaders(request);
    std::optional<OriginRequestBudget::Ticket> ticket;
    try {
        ticket = host->takeSlot(request.url, _settings.label + " size probe", 4);
    } catch (...) {
        return std::nullopt;
    }
    auto lease = std::make_shared<OriginRequestBudget::Lease>(*_settings.budget, ticket);
    auto delegate = std::make_shared<ProbeDelegate>(host->requestHeaders(request.url), _settings.diagnosticContext);
    auto done = std::make_shared<ReaderSignal>();
    std::weak_ptr<Host> weak = host;
    delegate->onCompletion = [done](const std::optional<UrlResponse>&) { done->fire(); };
    delegate->onResolved = [weak](const std::string& url) {
        if (auto reader = weak.lock())
            reader->cacheResolvedURL(url);
    };
    auto session = _settings.probeRequestSession ? _settings.probeRequestSession : sharedProbeSession();
    auto task = session->dataTask(request, delegate);
    task->resume();
    const EngineClock::TimePoint deadline = _settings.clock->now() + duration(std::min(_settings.chunkRequestTimeout, 25.0));
    while (!host->isClosed() && _settings.clock->now() < deadline) {
        const auto left = deadline - _settings.clock->now();
        if (done->waitSlice(std::clamp<EngineClock::Duration>(left, std::chrono::milliseconds(1), std::chrono::milliseconds(100)))) {
            lease->release();
            if (!delegate->totalSize)
                host->log("[AVIOReader] Range probe (" + range + ") didn't yield a size", true);
            return delegate->totalSize;
        }
    }
    task->cancel();
    host->drainCancelledProbeRequest([&](std::chrono::milliseconds slice) { return done->waitSlice(slice); });
    host->log("[AVIOReader] Range probe (" + range + ") timed out", true);
    lease->release();
    return std::nullopt;
}

int64_t SourceSizeProbes::headProbe(const std::shared_ptr<Host>& host)
{
    UrlRequest request(_settings.url);
    request.method = "HEAD";
    request.timeoutInterval = std::chrono::seconds(5);
    host->applyRequestHeaders(request);
    std::optional<UrlResponse> response;
    try {
        response = host->fetchOnce(request, "fetch", _settings.chunkRequestTimeout, 4);
    } catch (const std::exception& error) {
        host->log(std::string("[AVIOReader] HEAD probe failed: ") + error.what(), true);
        return -1;
    }
    const int status = response ? response->statusCode : -1;
    if (status >= 200 && status <= 299)
        return response->expectedContentLength();
    host->log("[AVIOReader] HEAD failed (HTTP " + std::to_string(status) + ")", true);
    return -1;
}

bool SourceSizeProbes::rangeIgnoredAfterAudit(const std::shared_ptr<Host>& host, int64_t contentLength)
{
    UrlRequest request(host->effectiveURL());
    request.headers.set("Range", "bytes=1-1");
    request.timeoutInterval = duration(std::min(_settings.chunkRequestTimeout, 10.0));
    host->applyRequestHeaders(request);
    std::optional<UrlResponse> response;
    try {
        response = host->fetchOnce(request, "fetch", _settings.chunkRequestTimeout, 4);
    } catch (...) {
        return true;
    }
    if (!response)
        return true;
    const auto verdict = RangeRequests::judgeRange(*response, 1, 1);
    if (verdict.kind == RangeAnswer::Kind::honoured) {
        host->log("[AVIOReader] " + _settings.label + " the origin answered the ranged open with a 200 (Content-Length "
            + std::to_string(contentLength)
            + ") but honours a one byte range; keeping the seekable path (audit DMX-101)");
        return false;
    }
    return verdict.kind != RangeAnswer::Kind::overWide;
}

} // namespace nimbra
