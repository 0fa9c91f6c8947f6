#include "prewarm/source_prewarm.h"

#include "diagnostics/engine_log.h"
#include "source/credential_scope.h"
#include "prewarm/range_fetch.h"
#include "source/origin_key.h"

#include <algorithm>

namespace nimbra {

WarmQueue& WarmQueue::shared()
{
    // Never destroyed: a prewarm on a pool thread may still release it while the process exits.
    static WarmQueue* queue = new WarmQueue;
    return *queue;
}

void WarmQueue::acquire()
{
    std::unique_lock lock(_lock);
    if (!_busy && _waiting.empty()) {
        _busy = true;
        return;
    }
    const uint64_t ticket = _nextTicket++;
    _waiting.push_back(ticket);
    _changed.wait(lock, [&] { return !_busy && !_waiting.empty() && _waiting.front() == ticket; });
    _waiting.pop_front();
    _busy = true;
}

void WarmQueue::release()
{
    std::lock_guard lock(_lock);
    _busy = false;
    _changed.notify_all();
}

namespace SourcePrewarm {

SourcePrewarmReport prewarm(SourcePrewarmStore& store, const std::string& url,
                            const std::map<std::string, std::string>& headers, int64_t byteBudget,
                            const CancellationToken& token, OriginRequestBudget* budgetOrNone)
{
    OriginRequestBudget& budget = budgetOrNone ? *budgetOrNone : OriginRequestBudget::shared();
    if (byteBudget <= 0)
        return SourcePrewarmReport::decline(url, "byte budget is zero");
    if (auto limit = budget.learnedLimit(url); limit && *limit == 1)
        return SourcePrewarmReport::decline(url, "this origin is down to one request at a time (#377)");

    WarmQueue::shared().acquire();
    struct Release {
        ~Release() { WarmQueue::shared().release(); }
    } release;

    RangeFetch::Result head;
    try {
        head = RangeFetch::run(url, headers, 0, byteBudget, "prewarm head", RangeFetch::session(), token, &budget);
    } catch (const PrewarmDecline& decline) {
        return SourcePrewarmReport::decline(url, decline.reason);
    }
    if (token.isCancelled())
        return SourcePrewarmReport::decline(url, "cancelled");
    if (head.start != 0)
        return SourcePrewarmReport::decline(url, "the origin answered from " + std::to_string(head.start)
                                                     + " instead of byte zero");

    const std::string finalURL = head.respondedURL.value_or(url);
    const auto tailHeaders = CredentialScope::headersFor(url, finalURL, headers);
    const int64_t total = head.total;
    const int64_t headLength = static_cast<int64_t>(head.body.size());
    std::optional<std::pair<int64_t, int64_t>> tailRange;
    const auto plan = SourcePrewarmStore::trailingObjectPlan(head.body, total);
    if (plan.kind == TrailingObjectPlan::Kind::offset && total - plan.offset > 0)
        tailRange = std::make_pair(plan.offset, total - plan.offset);
    else if (plan.kind == TrailingObjectPlan::Kind::standardTail
             && headLength + SourcePrewarmStore::kStandardTailLength < total)
        tailRange = std::make_pair(total - SourcePrewarmStore::kStandardTailLength, SourcePrewarmStore::kStandardTailLength);

    std::optional<ResidentSpan> tail;
    if (tailRange) {
        auto [start, bytes] = RangeFetch::fetchTail(finalURL, tailHeaders, url, tailRange->first, tailRange->second,
                                                    token, &budget);
        if (bytes)
            tail = ResidentSpan{start, std::move(*bytes)};
    }
    if (token.isCancelled())
        return SourcePrewarmReport::decline(url, "cancelled");

    PrewarmedSource source;
    source.head = ResidentSpan{0, std::move(head.body)};
    source.tail = std::move(tail);
    source.contentLength = total;
    source.requestHeaders = headers;
    source.resolvedURL = head.respondedURL;
    source.contentType = head.contentType;
    const int64_t byteCount = source.byteCount();
    const int64_t tailBytes = source.tail ? static_cast<int64_t>(source.tail->data.size()) : 0;
    const std::string tailStart = source.tail ? std::to_string(source.tail->start) : "-";
    const auto resolved = source.resolvedURL;
    if (!store.store(std::move(source), url))
        return SourcePrewarmReport::decline(url, std::to_string(byteCount) + " bytes exceed the prewarm store's cap");
    std::string line = "[SourcePrewarm] warmed " + lastPathComponent(url) + ": head=" + std::to_string(headLength)
        + "B tail=" + std::to_string(tailBytes) + "B at " + tailStart + " of " + std::to_string(total) + "B";
    if (resolved)
        line += ", resolved to host=" + urlHostAsWritten(*resolved).value_or("?");
    EngineLog::log(line + " (#551)", EngineLog::Category::demux);
    SourcePrewarmReport report;
    report.retainedBytes = byteCount;
    report.contentLength = total;
    return report;
}

SourcePrewarmReport prewarm(const std::string& url, const std::map<std::string, std::string>& headers,
                            std::optional<int64_t> byteBudget, const CancellationToken& token)
{
    return prewarm(SourcePrewarmStore::shared(), url, headers, byteBudget.value_or(kDefaultByteBudget), token);
}

bool isPrewarmed(const std::string& url) { return SourcePrewarmStore::shared().contains(url); }

void discardPrewarmedSources() { SourcePrewarmStore::shared().removeAll(); }

} // namespace SourcePrewarm

} // namespace nimbra
