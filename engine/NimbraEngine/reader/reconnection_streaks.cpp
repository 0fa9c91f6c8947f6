#include "reader/reconnection_streaks.h"

#include "source/range_requests.h"

#include <algorithm>
#include <chrono>

namespace nimbra {

ReconnectionStreaks::ReconnectionStreaks(bool isLive, double liveRefusalRetryBudgetSeconds)
    : _isLive(isLive)
    , _liveRefusalRetryBudgetSeconds(liveRefusalRetryBudgetSeconds)
{
}

ReconnectionStreaks::Verdict ReconnectionStreaks::countEnd(int status, int64_t fetched, TimePoint now,
                                                           std::optional<uint64_t> headerRevision)
{
    if (status == 401 || status == 403) {
        const bool exhausted = credentialRefusalsExhausted(headerRevision);
        return {Kind::credentialRefusal, exhausted, _credentialRefusalStreak};
    }
    if (RangeRequests::isServiceRefusal(status)) {
        const bool exhausted = rateLimitExhausted(now);
        return {Kind::rateLimited, exhausted, _rateLimitStreak};
    }
    const bool exhausted = unproductiveExhausted(status, fetched);
    return {Kind::unproductive, exhausted, _unproductiveReconnects};
}

bool ReconnectionStreaks::unproductiveExhausted(int status, int64_t fetched)
{
    const int64_t progress = fetched - _bytesAtLastReconnect;
    if (progress < 524288)
        ++_unproductiveReconnects;
    else
        _unproductiveReconnects = 0;
    _bytesAtLastReconnect = fetched;
    if (status < 400)
        return _unproductiveReconnects > (fetched > 0 ? 12 : 4);
    if (fetched > 0)
        return _unproductiveReconnects > 12;
    return _unproductiveReconnects >= 2;
}

bool ReconnectionStreaks::rateLimitExhausted(TimePoint now)
{
    ++_rateLimitStreak;
    if (!_isLive)
        return _rateLimitStreak >= 7;
    if (!_rateLimitStreakStartedAt)
        _rateLimitStreakStartedAt = now;
    return std::chrono::duration<double>(now - *_rateLimitStreakStartedAt).count() > _liveRefusalRetryBudgetSeconds;
}

bool ReconnectionStreaks::credentialRefusalsExhausted(std::optional<uint64_t> headerRevision)
{
    if (headerRevision) {
        if (_credentialStreakRevision != headerRevision) {
            _credentialRefusalStreak = 0;
            _credentialStreakRevision = headerRevision;
        }
    } else if (_credentialStreakRevision) {
        _credentialStreakRevision.reset();
        _credentialRefusalStreak = 0;
    }
    ++_credentialRefusalStreak;
    return _credentialRefusalStreak >= 3;
}

void ReconnectionStreaks::noteProgress(bool credentialsToo)
{
    _unproductiveReconnects = 0;
    _rateLimitStreak = 0;
    if (credentialsToo)
        _credentialRefusalStreak = 0;
    _rateLimitStreakStartedAt.reset();
}

void ReconnectionStreaks::restart(int64_t fetched)
{
    _unproductiveReconnects = 0;
    _bytesAtLastReconnect = fetched;
}

double ReconnectionStreaks::backoffDelay(int streak, bool rateLimited, double retryAfter, bool isLive)
{
    if (rateLimited && isLive)
        return retryAfter >= 1 ? std::min(retryAfter, 5.0) : 1.0;
    if (streak <= 0)
        return std::clamp(retryAfter, 0.0, 15.0);
    const double base = static_cast<double>(1 << (std::min(streak, 4) - 1));
    return std::min(std::max(base, retryAfter), 15.0);
}

std::string_view ReconnectionStreaks::describe(Kind kind)
{
    switch (kind) {
    case Kind::credentialRefusal:
        return "consecutive credential refusals";
    case Kind::rateLimited:
        return "consecutive rate-limited";
    case Kind::unproductive:
        return "unproductive";
    }
    return "unproductive";
}

} // namespace nimbra
