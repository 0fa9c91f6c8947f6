// The network byte reader's size probes (a ranged GET from byte 0, a HEAD, a two-byte range;
// staggered, or one after another for an origin down to one request) and its one-byte range
// audit of a 200 answer.
#include "reader/avio_reader.h"
#include "reader/reader_signal.h"

#include "diagnostics/engine_log.h"
#include "platform/cancellation.h"
#include "prewarm/source_size_probe_scope.h"
#include "reader/reader_log_text.h"
#include "source/range_requests.h"
#include "source/source_size_memo.h"
#include "types/probe_control.h"

#include <algorithm>
#include <thread>

namespace nimbra {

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


// --- size probes ---

int64_t AVIOReader::resolveSizeKeepingSeekability()
{
    const int64_t size = resolveSize();
    if (size >= 1) {
        SourceSizeMemo::remember(size, _url);
        return size;
    }
    if (auto remembered = SourceSizeMemo::lookup(_url); remembered && *remembered > 0) {
        log("[AVIOReader] size probe empty; reusing cached " + std::to_string(*remembered)
            + " bytes to keep seekability (#112)");
        return *remembered;
    }
    return size;
}

int64_t AVIOReader::resolveSize()
{
    if (_probeControl) {
        if (auto size = rangeSizeProbe("bytes=0-"); size && *size >= 1)
            return *size;
        try {
            _probeControl->checkpoint();
        } catch (...) {
            return -1;
        }
        if (auto size = headSizeProbe(); size >= 1)
            return size;
        try {
            _probeControl->checkpoint();
        } catch (...) {
            return -1;
        }
        return rangeSizeProbe("bytes=0-1").value_or(-1);
    }
    auto scope = std::make_shared<SourceSizeProbeScope>(std::min(_chunkRequestTimeout, _sourceOpenPolicy.sizeProbeTimeout),
                                                        _clock);
    auto limit = _budget.learnedLimit(effectiveURL());
    const bool serial = limit && *limit == 1;
    log("[SourceOpen] reader=" + _openDiagnosticID + " phase=size-probes mode=" + (serial ? "serial" : "staggered")
        + " budget=" + ReaderLogText::decimal(_sourceOpenPolicy.sizeProbeTimeout) + "s");
    struct Entry {
        std::string method;
        std::optional<std::string> range;
    };
    static const std::vector<Entry> table = {{"GET", "bytes=0-"}, {"HEAD", std::nullopt}, {"GET", "bytes=0-1"}};
    std::weak_ptr<AVIOReader> weak = weak_from_this();
    if (serial) {
        scope->addWorker();
        std::thread([weak, scope] {
            for (size_t i = 0; i < table.size(); ++i) {
                auto reader = weak.lock();
                if (!reader || scope->isStopped() || scope->pastDeadline() || reader->isClosed())
                    break;
                const double budget = scope->secondsLeft() / static_cast<double>(table.size() - i);
                const int64_t size = reader->timedSizeProbe(table[i].method, table[i].range, scope, budget);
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
            std::thread([weak, scope, i] {
                if (i > 0) {
                    const auto start = std::chrono::steady_clock::now();
                    while (!scope->isStopped() && !scope->pastDeadline()
                           && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(750))
                        scope->waitForWorkers(std::chrono::milliseconds(50));
                }
                auto reader = weak.lock();
                if (reader && !scope->isStopped() && !scope->pastDeadline() && !reader->isClosed()) {
                    const int64_t size = reader->timedSizeProbe(table[i].method, table[i].range, scope, scope->secondsLeft());
                    scope->offer(size);
                }
                scope->workerEnded();
            }).detach();
        }
    }
    while (true) {
        if (isClosed() || scope->pastDeadline())
            scope->stop();
        if (scope->waitForWorkers(std::chrono::milliseconds(50)) == 0)
            break;
    }
    if (isClosed())
        return -1;
    const int64_t size = scope->size();
    if (size >= 1)
        return size;
    log("[SourceOpen] reader=" + _openDiagnosticID + " phase=size-probes result=unresolved");
    return size;
}

int64_t AVIOReader::timedSizeProbe(const std::string& method, const std::optional<std::string>& range,
                                   const std::shared_ptr<SourceSizeProbeScope>& scope, double budget)
{
    const TimePoint started = now();
    const TimePoint ownDeadline = started + duration(budget);
    auto timeLeft = [&] {
        const TimePoint limit = std::min(ownDeadline, scope->deadline());
        return limit <= now() ? 0.0 : seconds(limit - now());
    };
    UrlRequest request(effectiveURL());
    request.method = method;
    if (range)
        request.headers.set("Range", *range);
    applyRequestHeaders(request);
    const std::string rangeText = range.value_or("none");
    const std::string probeName = "method=" + method + " range=" + rangeText;
    log("[SourceOpen] reader=" + _openDiagnosticID + " phase=size-probe-start " + probeName + " budget="
        + ReaderLogText::decimal(budget) + "s");
    std::optional<OriginRequestBudget::Ticket> ticket;
    const TimePoint slotStart = now();
    try {
        std::weak_ptr<AVIOReader> weak = weak_from_this();
        ticket = _budget.acquire(request.url, _label + "#" + _openDiagnosticID + " size-" + method + "-" + rangeText,
                                 std::min(timeLeft(), 4.0), false, [weak, scope] {
                                     auto reader = weak.lock();
                                     return !reader || reader->isClosed() || scope->isStopped();
                                 });
        if (!ticket || !ticket->granted || isClosed() || timeLeft() <= 0) {
            _budget.release(ticket);
            throw CancellationError();
        }
    } catch (...) {
        log("[SourceOpen] reader=" + _openDiagnosticID + " phase=size-probe-stop " + probeName
            + " reason=slot-unavailable-or-cancelled");
        return -1;
    }
    const double slotMs = seconds(now() - slotStart) * 1000;
    auto lease = std::make_shared<OriginRequestBudget::Lease>(_budget, ticket);
    if (scope->isStopped() || scope->pastDeadline() || isClosed() || timeLeft() <= 0)
        return -1;
    request.timeoutInterval = duration(std::max(timeLeft(), 0.001));
    auto delegate = std::make_shared<ProbeDelegate>(requestHeaders(request.url), _diagnosticContext);
    auto done = std::make_shared<ReaderSignal>();
    std::weak_ptr<AVIOReader> weak = weak_from_this();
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
    const TimePoint waitUntil = now() + duration(timeLeft());
    std::string outcome = "timedOut";
    while (true) {
        if (scope->isStopped() || scope->pastDeadline() || isClosed()) {
            outcome = "aborted";
            break;
        }
        if (now() >= waitUntil)
            break;
        const auto left = waitUntil - now();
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
        recordTransportSecurityFailure(delegate->error);
    } else {
        task->cancel();
    }
    log("[SourceOpen] reader=" + _openDiagnosticID + " phase=size-probe " + probeName + " slot_ms="
        + std::to_string(static_cast<int64_t>(slotMs)) + " total_ms="
        + std::to_string(static_cast<int64_t>(seconds(now() - started) * 1000)) + " status=" + std::to_string(status)
        + " size=" + std::to_string(size) + " outcome=" + outcome);
    scope->remove(task);
    lease->release();
    return size;
}

std::optional<int64_t> AVIOReader::rangeSizeProbe(const std::string& range)
{
    UrlRequest request(_url);
    request.headers.set("Range", range);
    request.timeoutInterval = std::chrono::seconds(20);
    applyRequestHeaders(request);
    std::optional<OriginRequestBudget::Ticket> ticket;
    try {
        ticket = takeSlot(request.url, _label + " size probe", 4, true);
    } catch (...) {
        return std::nullopt;
    }
    auto lease = std::make_shared<OriginRequestBudget::Lease>(_budget, ticket);
    auto delegate = std::make_shared<ProbeDelegate>(requestHeaders(request.url), _diagnosticContext);
    auto done = std::make_shared<ReaderSignal>();
    std::weak_ptr<AVIOReader> weak = weak_from_this();
    delegate->onCompletion = [done](const std::optional<UrlResponse>&) { done->fire(); };
    delegate->onResolved = [weak](const std::string& url) {
        if (auto reader = weak.lock())
            reader->cacheResolvedURL(url);
    };
    auto session = _probeRequestSession ? _probeRequestSession : sharedProbeSession();
    auto task = session->dataTask(request, delegate);
    task->resume();
    const TimePoint deadline = now() + duration(std::min(_chunkRequestTimeout, 25.0));
    while (!isClosed() && now() < deadline) {
        const auto left = deadline - now();
        if (done->waitSlice(std::clamp<EngineClock::Duration>(left, std::chrono::milliseconds(1), std::chrono::milliseconds(100)))) {
            lease->release();
            if (!delegate->totalSize)
                log("[AVIOReader] Range probe (" + range + ") didn't yield a size", true);
            return delegate->totalSize;
        }
    }
    task->cancel();
    drainCancelledProbeRequest([&](std::chrono::milliseconds slice) { return done->waitSlice(slice); });
    log("[AVIOReader] Range probe (" + range + ") timed out", true);
    lease->release();
    return std::nullopt;
}

int64_t AVIOReader::headSizeProbe()
{
    UrlRequest request(_url);
    request.method = "HEAD";
    request.timeoutInterval = std::chrono::seconds(5);
    applyRequestHeaders(request);
    FetchResult result;
    try {
        result = fetchOnce(request, "fetch", _chunkRequestTimeout, 4);
    } catch (const std::exception& error) {
        log(std::string("[AVIOReader] HEAD probe failed: ") + error.what(), true);
        return -1;
    }
    const int status = result.response ? result.response->statusCode : -1;
    if (status >= 200 && status <= 299)
        return result.response->expectedContentLength();
    log("[AVIOReader] HEAD failed (HTTP " + std::to_string(status) + ")", true);
    return -1;
}

bool AVIOReader::checkOneByteRange(int64_t contentLength)
{
    UrlRequest request(effectiveURL());
    request.headers.set("Range", "bytes=1-1");
    request.timeoutInterval = duration(std::min(_chunkRequestTimeout, 10.0));
    applyRequestHeaders(request);
    FetchResult result;
    try {
        result = fetchOnce(request, "fetch", _chunkRequestTimeout, 4);
    } catch (...) {
        return true;
    }
    if (!result.response)
        return true;
    const auto verdict = RangeRequests::judgeRange(*result.response, 1, 1);
    if (verdict.kind == RangeAnswer::Kind::honoured) {
        log("[AVIOReader] " + _label + " the origin answered the ranged open with a 200 (Content-Length "
            + std::to_string(contentLength)
            + ") but honours a one byte range; keeping the seekable path (audit DMX-101)");
        return false;
    }
    return verdict.kind != RangeAnswer::Kind::overWide;
}

} // namespace nimbra
