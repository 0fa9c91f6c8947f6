#include "reader/tail_prefetch.h"

#include "reader/suffix_range_support.h"
#include "source/range_requests.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace nimbra {

TailPrefetch::TailPrefetch(std::shared_ptr<EngineClock> clock, OriginRequestBudget& budget, std::string label,
                           Hooks hooks)
    : _clock(std::move(clock))
    , _budget(budget)
    , _label(std::move(label))
    , _hooks(std::move(hooks))
    , _startedAt(_clock->now())
{
}

bool TailPrefetch::issue(UrlRequest request, std::map<std::string, std::string> extraHeaders,
                         const std::optional<SourceNetworkDiagnostics::Context>& context, bool singleConnectionOrigin,
                         const std::shared_ptr<UrlSession>& session, const std::weak_ptr<void>& owner)
{
    const std::string target = request.url;
    if (singleConnectionOrigin) {
        _hooks.log("[AVIOReader] " + _label + " tail prefetch skipped: this origin is down to one request at a time (#377)");
        return false;
    }
    if (auto reason = SuffixRangeSupport::shared().deniedReason(target)) {
        _hooks.log("[AVIOReader] " + _label
                   + " tail prefetch skipped: this origin declined suffix ranges earlier this session (" + *reason + ")");
        return false;
    }
    auto ticket = _budget.tryAcquire(target, _label + " tail prefetch");
    if (!ticket) {
        _hooks.log("[AVIOReader] " + _label + " tail prefetch skipped: no origin request slot free (#377)");
        return false;
    }
    auto delegate = std::make_shared<TailPrefetchDelegate>(kLength, std::move(extraHeaders), context);
    OriginRequestBudget* budget = &_budget;
    delegate->onOutcome = [owner, this, ticket, target, budget](TailPrefetchDelegate::Outcome outcome) {
        auto alive = owner.lock();
        if (!alive) {
            budget->release(ticket);
            return;
        }
        accept(outcome, ticket, target);
    };
    auto task = session->dataTask(request, delegate);
    {
        std::lock_guard lock(_mutex);
        _task = task;
        _inFlight = true;
        _startedAt = _clock->now();
    }
    task->resume();
    _hooks.log("[AVIOReader] " + _label + " tail prefetch issued bytes=-" + std::to_string(kLength));
    return true;
}

UrlRequest TailPrefetch::suffixRequest(const std::string& url, EngineClock::Duration timeout)
{
    UrlRequest request(url);
    request.headers.set("Range", RangeRequests::suffixRange(kLength));
    request.timeoutInterval = timeout;
    return request;
}

bool TailPrefetch::inFlight() const
{
    std::lock_guard lock(_mutex);
    return _inFlight;
}

EngineClock::TimePoint TailPrefetch::startedAt() const
{
    std::lock_guard lock(_mutex);
    return _startedAt;
}

std::shared_ptr<UrlSessionTask> TailPrefetch::abandon()
{
    std::lock_guard lock(_mutex);
    _inFlight = false;
    return std::exchange(_task, nullptr);
}

void TailPrefetch::accept(const TailPrefetchDelegate::Outcome& outcome,
                          const std::optional<OriginRequestBudget::Ticket>& ticket, const std::string& target)
{
    _budget.release(ticket);
    int64_t elapsedMs = 0;
    {
        std::lock_guard lock(_mutex);
        elapsedMs = static_cast<int64_t>(std::chrono::duration<double>(_clock->now() - _startedAt).count() * 1000);
        _inFlight = false;
        _task.reset();
    }
    const bool installed = _hooks.settle(outcome);
    if (!outcome.isSpan) {
        bool denied = false;
        if (outcome.verdict == TailPrefetchDelegate::Verdict::transportFailure) {
            denied = SuffixRangeSupport::shared().recordTransportFailure(target, outcome.reason);
        } else if (outcome.verdict == TailPrefetchDelegate::Verdict::declinedByOrigin) {
            SuffixRangeSupport::shared().deny(target, outcome.reason);
            denied = true;
        }
        _hooks.log("[AVIOReader] " + _label + " tail prefetch rejected after " + std::to_string(elapsedMs) + "ms: "
                   + outcome.reason + (denied ? "; not asking this origin again this session" : ""));
        return;
    }
    SuffixRangeSupport::shared().clearTransportFailures(target);
    _hooks.delivered(static_cast<int64_t>(outcome.data.size()));
    _hooks.log("[AVIOReader] " + _label + " tail prefetch " + (installed ? "installed" : "dropped") + " "
               + std::to_string(outcome.data.size()) + "B at " + std::to_string(outcome.start) + " after "
               + std::to_string(elapsedMs) + "ms");
}

} // namespace nimbra
