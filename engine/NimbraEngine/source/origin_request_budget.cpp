#include "source/origin_request_budget.h"

#include "diagnostics/engine_log.h"
#include "source/origin_key.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>

namespace nimbra {

namespace {

using Seconds = std::chrono::duration<double>;

EngineClock::Duration toDuration(double seconds)
{
    return std::chrono::duration_cast<EngineClock::Duration>(Seconds(seconds));
}

double secondsBetween(EngineClock::TimePoint from, EngineClock::TimePoint to)
{
    return std::chrono::duration_cast<Seconds>(to - from).count();
}

int64_t wholeMs(double seconds) { return static_cast<int64_t>(seconds * 1000.0); }

void log(const std::string& line, EngineLog::Level level = EngineLog::Level::info)
{
    EngineLog::log(line, EngineLog::Category::demux, level);
}

} // namespace

struct OriginRequestBudget::Waiter {
    std::mutex mutex;
    std::condition_variable condition;
    bool signalled = false;
    bool timerFired = false;

    void signal()
    {
        std::lock_guard lock(mutex);
        signalled = true;
        condition.notify_all();
    }
};

std::string OriginRequestBudget::Snapshot::text() const
{
    std::string out = "origin=" + std::to_string(inflight) + "inflight/" + std::to_string(peakInflight) + "peak"
                      + " limit=" + (limit ? std::to_string(*limit) : std::string("none"));
    if (refusals >= 1)
        out += " refusals=" + std::to_string(refusals) + "total";
    return out;
}

OriginRequestBudget::Lease::Lease(OriginRequestBudget& budget, std::optional<Ticket> ticket)
    : _budget(budget), _ticket(std::move(ticket))
{
}

OriginRequestBudget::Lease::~Lease() { release(); }

std::optional<OriginRequestBudget::Ticket> OriginRequestBudget::Lease::ticket() const
{
    std::lock_guard lock(_lock);
    return _ticket;
}

void OriginRequestBudget::Lease::release()
{
    std::optional<Ticket> ticket;
    {
        std::lock_guard lock(_lock);
        ticket.swap(_ticket);
    }
    if (ticket)
        _budget.release(ticket);
}

void OriginRequestBudget::OriginState::settle(TimePoint t)
{
    if (quietUntil && lastRefusalAt && secondsBetween(*lastRefusalAt, t) >= 60.0) {
        tokens = 0;
        lastRefillAt.reset();
        quietUntil.reset();
        refusalStreak = 0;
    }
}

void OriginRequestBudget::OriginState::refill(TimePoint t)
{
    if (lastRefillAt)
        tokens = std::min(tokens + 0.5 * std::max(0.0, secondsBetween(*lastRefillAt, t)), 2.0);
    lastRefillAt = t;
}

OriginRequestBudget& OriginRequestBudget::shared()
{
    static OriginRequestBudget* budget = new OriginRequestBudget(); // lives for the process
    return *budget;
}

OriginRequestBudget::OriginRequestBudget() : _clock(EngineClock::shared()) {}
OriginRequestBudget::~OriginRequestBudget() = default;

void OriginRequestBudget::setClock(std::shared_ptr<EngineClock> clock)
{
    std::lock_guard lock(_lock);
    _clock = clock ? std::move(clock) : EngineClock::shared();
}

std::shared_ptr<EngineClock> OriginRequestBudget::clock() const
{
    std::lock_guard lock(_lock);
    return _clock;
}

void OriginRequestBudget::setQuietPeriodCapForTesting(std::optional<double> seconds)
{
    std::lock_guard lock(_lock);
    _quietPeriodCapForTesting = seconds;
}

void OriginRequestBudget::resetForTesting()
{
    std::lock_guard lock(_lock);
    _origins.clear();
    _chainHead.clear();
    _quietPeriodCapForTesting.reset();
}

OriginRequestBudget::TimePoint OriginRequestBudget::now() const { return clock()->now(); }

std::string OriginRequestBudget::headLocked(const std::string& key) const
{
    std::string current = key;
    for (int moves = 0; moves < 8; ++moves) {
        auto it = _chainHead.find(current);
        if (it == _chainHead.end() || it->second == current)
            break;
        current = it->second;
    }
    return current;
}

std::string OriginRequestBudget::lookupOrigin(const std::string& key)
{
    std::lock_guard lock(_lock);
    return headLocked(key);
}

OriginRequestBudget::OriginState OriginRequestBudget::loadLocked(const std::string& head) const
{
    auto it = _origins.find(head);
    return it == _origins.end() ? OriginState{} : it->second;
}

bool OriginRequestBudget::waitOn(const std::shared_ptr<Waiter>& waiter, TimePoint until)
{
    std::weak_ptr<Waiter> weak = waiter;
    TimerHandle timer = clock()->scheduleAt(until, [weak] {
        if (auto w = weak.lock()) {
            std::lock_guard lock(w->mutex);
            w->timerFired = true;
            w->condition.notify_all();
        }
    });
    std::unique_lock lock(waiter->mutex);
    waiter->condition.wait(lock, [&] { return waiter->signalled || waiter->timerFired; });
    waiter->timerFired = false;
    const bool signalled = waiter->signalled;
    lock.unlock();
    timer.cancel();
    return signalled;
}

OriginRequestBudget::PacingResult OriginRequestBudget::waitOutPacer(const std::string& key, const std::string& label,
                                                                    TimePoint start, double maximumWait,
                                                                    const std::function<bool()>& isCancelled,
                                                                    double& pacedMs)
{
    auto sleeper = std::make_shared<Waiter>(); // never signalled: a timed sleep on the clock
    std::optional<TimePoint> pacedSince;
    pacedMs = 0;
    for (;;) {
        if (isCancelled && isCancelled())
            return PacingResult::cancelled;
        const TimePoint t = now();
        double needed = 0;
        {
            std::lock_guard lock(_lock);
            const std::string head = headLocked(key);
            OriginState state = loadLocked(head);
            state.settle(t);
            if (!state.quietUntil) {
                _origins[head] = state;
                break;
            }
            if (t < *state.quietUntil) {
                needed = secondsBetween(t, *state.quietUntil);
            } else {
                state.refill(t);
                if (state.tokens >= 1) {
                    state.tokens -= 1;
                    _origins[head] = state;
                    break;
                }
                needed = (1 - state.tokens) * 2;
            }
            _origins[head] = state;
        }
        const double remaining = maximumWait - secondsBetween(start, now());
        if (remaining <= 0) {
            if (pacedSince) {
                pacedMs = static_cast<double>(wholeMs(secondsBetween(*pacedSince, now())));
                log("[OriginBudget] " + label + " paced " + std::to_string(wholeMs(secondsBetween(*pacedSince, now())))
                        + "ms, budget spent",
                    EngineLog::Level::verbose);
            }
            return PacingResult::spent;
        }
        if (!pacedSince)
            pacedSince = now();
        const double sleep = std::min(std::max(std::min(needed, 0.25), 0.001), remaining);
        waitOn(sleeper, now() + toDuration(sleep));
    }
    if (pacedSince) {
        const int64_t ms = wholeMs(secondsBetween(*pacedSince, now()));
        pacedMs = static_cast<double>(ms);
        log("[OriginBudget] " + label + " paced " + std::to_string(ms) + "ms", EngineLog::Level::verbose);
    }
    return PacingResult::passed;
}

std::optional<OriginRequestBudget::Ticket> OriginRequestBudget::acquire(const std::string& url, const std::string& label,
                                                                        double maximumWaitSeconds,
                                                                        bool proceedWithoutSlot,
                                                                        std::function<bool()> isCancelled)
{
    const auto key = originKey(url);
    if (!key)
        return std::nullopt;
    const TimePoint start = now();
    double pacedMs = 0;
    const PacingResult pacing = waitOutPacer(*key, label, start, maximumWaitSeconds, isCancelled, pacedMs);
    if (pacing == PacingResult::cancelled)
        return std::nullopt;
    if (pacing == PacingResult::spent) {
        if (!proceedWithoutSlot)
            return std::nullopt;
        {
            std::lock_guard lock(_lock);
            const std::string head = headLocked(*key);
            OriginState state = loadLocked(head);
            state.inflight += 1;
            state.peakInflight = std::max(state.peakInflight, state.inflight);
            _origins[head] = state;
        }
        const int64_t ms = wholeMs(secondsBetween(start, now()));
        log("[OriginBudget] " + label + " proceeded without waiting the pacer out after " + std::to_string(ms) + "ms");
        return Ticket{*key, label, static_cast<double>(ms), false};
    }

    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(_lock);
        const std::string head = headLocked(*key);
        OriginState state = loadLocked(head);
        if (!state.limit || state.inflight < *state.limit) {
            state.inflight += 1;
            state.peakInflight = std::max(state.peakInflight, state.inflight);
            _origins[head] = state;
            return Ticket{*key, label, pacedMs, true};
        }
        state.waiters.push_back(waiter);
        _origins[head] = state;
    }
    const double remaining = std::max(maximumWaitSeconds - secondsBetween(start, now()), 0.0);
    const TimePoint deadline = now() + toDuration(remaining);
    enum class End { signalled, cancelled, timedOut } end = End::timedOut;
    if (!isCancelled) {
        end = waitOn(waiter, deadline) ? End::signalled : End::timedOut;
    } else {
        for (;;) {
            const TimePoint sliceEnd = std::min(deadline, now() + toDuration(0.25));
            if (waitOn(waiter, sliceEnd)) {
                end = End::signalled;
                break;
            }
            if (isCancelled()) {
                end = End::cancelled;
                break;
            }
            if (now() >= deadline) {
                end = End::timedOut;
                break;
            }
        }
    }
    const double waited = static_cast<double>(wholeMs(secondsBetween(start, now())));
    if (end == End::signalled)
        return Ticket{*key, label, waited, true};

    std::unique_lock lock(_lock);
    const std::string head = headLocked(*key);
    OriginState state = loadLocked(head);
    auto found = std::find(state.waiters.begin(), state.waiters.end(), waiter);
    if (end == End::cancelled) {
        if (found != state.waiters.end()) {
            state.waiters.erase(found);
            _origins[head] = state;
            return std::nullopt;
        }
        lock.unlock();
        release(Ticket{*key, label, waited, true}); // the slot handed over meanwhile goes on
        return std::nullopt;
    }
    if (found != state.waiters.end()) {
        state.waiters.erase(found);
        if (!proceedWithoutSlot) {
            _origins[head] = state;
            return std::nullopt;
        }
        state.inflight += 1;
    } else if (!proceedWithoutSlot) {
        return Ticket{*key, label, waited, true};
    }
    state.peakInflight = std::max(state.peakInflight, state.inflight);
    const std::optional<int64_t> limit = state.limit;
    _origins[head] = state;
    lock.unlock();
    log("[OriginBudget] " + label + " proceeded without a slot after " + std::to_string(static_cast<int64_t>(waited))
            + "ms (limit " + (limit ? std::to_string(*limit) : std::string("none")) + ")",
        EngineLog::Level::verbose);
    return Ticket{*key, label, waited, false};
}

std::optional<OriginRequestBudget::Ticket> OriginRequestBudget::tryAcquire(const std::string& url, const std::string& label)
{
    const auto key = originKey(url);
    if (!key)
        return std::nullopt;
    const TimePoint t = now();
    std::lock_guard lock(_lock);
    const std::string head = headLocked(*key);
    OriginState state = loadLocked(head);
    state.settle(t);
    bool allowed = !state.limit || state.inflight < *state.limit;
    if (allowed && state.quietUntil) {
        allowed = false;
        if (t >= *state.quietUntil) {
            state.refill(t);
            if (state.tokens >= 1) {
                state.tokens -= 1;
                allowed = true;
            }
        }
    }
    if (allowed) {
        state.inflight += 1;
        state.peakInflight = std::max(state.peakInflight, state.inflight);
    }
    _origins[head] = state;
    if (!allowed)
        return std::nullopt;
    return Ticket{*key, label, 0, true};
}

void OriginRequestBudget::release(const std::optional<Ticket>& ticket)
{
    if (!ticket)
        return;
    std::shared_ptr<Waiter> handOver;
    {
        std::lock_guard lock(_lock);
        const std::string head = headLocked(ticket->key);
        auto it = _origins.find(head);
        if (it == _origins.end())
            return;
        OriginState& state = it->second;
        const int64_t n = state.inflight;
        state.inflight = std::max<int64_t>(n - 1, 0);
        if (!state.waiters.empty() && (!state.limit || state.inflight < *state.limit)) {
            handOver = state.waiters.front();
            state.waiters.erase(state.waiters.begin());
            state.inflight = std::max<int64_t>(n, 1);
        }
    }
    if (handOver)
        handOver->signal();
}

std::optional<int64_t> OriginRequestBudget::recordAnswer(const std::string& url, int status, std::optional<double> retryAfter)
{
    const auto key = originKey(url);
    if (!key)
        return std::nullopt;
    const TimePoint t = now();
    std::optional<int64_t> oldLimit;
    std::optional<int64_t> newLimit;
    int64_t peak = 0;
    std::string head;
    {
        std::lock_guard lock(_lock);
        head = headLocked(*key);
        OriginState state = loadLocked(head);
        state.settle(t);
        state.refusals += 1;
        state.lastRefusalAt = t;
        const int64_t streak = state.refusalStreak;
        state.refusalStreak = streak + 1;
        if (!(_quietPeriodCapForTesting && *_quietPeriodCapForTesting == 0)) {
            state.tokens = 0;
            state.lastRefillAt = t;
            double quiet = retryAfter ? std::max(*retryAfter, 0.0)
                                      : std::min(2.0 * std::pow(2.0, static_cast<double>(std::min<int64_t>(streak, 3))), 15.0);
            if (_quietPeriodCapForTesting)
                quiet = std::min(*_quietPeriodCapForTesting, quiet);
            state.quietUntil = t + toDuration(quiet);
        }
        oldLimit = state.limit;
        if (state.hostLimit) {
            state.limit = state.hostLimit;
        } else {
            int64_t base = state.limit ? *state.limit : state.peakInflight;
            if (base <= 0)
                base = 1;
            state.limit = base < 2 ? 1 : base / 2;
        }
        newLimit = state.limit;
        peak = state.peakInflight;
        _origins[head] = state;
    }
    if (!oldLimit || oldLimit != newLimit) {
        log("[OriginBudget] " + head + " answered " + std::to_string(status) + "; concurrency budget "
            + (oldLimit ? std::to_string(*oldLimit) : std::string("uncapped")) + " -> " + std::to_string(*newLimit)
            + " (peak was " + std::to_string(peak) + ")");
    }
    return newLimit;
}

void OriginRequestBudget::stampRefusal(const std::string& url)
{
    const auto key = originKey(url);
    if (!key)
        return;
    const TimePoint t = now();
    std::lock_guard lock(_lock);
    const std::string head = headLocked(*key);
    OriginState state = loadLocked(head);
    state.lastRefusalAt = t;
    _origins[head] = state;
}

bool OriginRequestBudget::isPacing(const std::string& url)
{
    const auto key = originKey(url);
    if (!key)
        return false;
    const TimePoint t = now();
    std::lock_guard lock(_lock);
    const std::string head = headLocked(*key);
    auto it = _origins.find(head);
    if (it == _origins.end())
        return false;
    it->second.settle(t);
    return it->second.quietUntil.has_value();
}

std::optional<int64_t> OriginRequestBudget::learnedLimit(const std::string& url)
{
    const auto key = originKey(url);
    if (!key)
        return std::nullopt;
    std::lock_guard lock(_lock);
    auto it = _origins.find(headLocked(*key));
    if (it == _origins.end())
        return std::nullopt;
    return it->second.limit;
}

OriginRequestBudget::Snapshot OriginRequestBudget::snapshotOf(const OriginState& state, TimePoint t) const
{
    Snapshot snapshot;
    snapshot.inflight = state.inflight;
    snapshot.peakInflight = state.peakInflight;
    snapshot.limit = state.limit;
    snapshot.quiet = state.quietUntil.has_value();
    snapshot.refusals = state.refusals;
    if (state.lastRefusalAt)
        snapshot.sinceLastRefusal = std::max(0.0, secondsBetween(*state.lastRefusalAt, t));
    snapshot.waiting = static_cast<int64_t>(state.waiters.size());
    return snapshot;
}

std::optional<OriginRequestBudget::Snapshot> OriginRequestBudget::snapshot(const std::string& url)
{
    const auto key = originKey(url);
    if (!key)
        return std::nullopt;
    const TimePoint t = now();
    std::lock_guard lock(_lock);
    auto it = _origins.find(headLocked(*key));
    if (it == _origins.end())
        return std::nullopt;
    it->second.settle(t);
    return snapshotOf(it->second, t);
}

bool OriginRequestBudget::refusedRecently(const std::string& url, double withinSeconds)
{
    const auto key = originKey(url);
    if (!key)
        return false;
    const TimePoint t = now();
    std::lock_guard lock(_lock);
    auto it = _origins.find(headLocked(*key));
    if (it == _origins.end() || !it->second.lastRefusalAt)
        return false;
    return std::max(0.0, secondsBetween(*it->second.lastRefusalAt, t)) <= withinSeconds;
}

void OriginRequestBudget::setHostLimit(std::optional<int64_t> limit, const std::string& url)
{
    const auto key = originKey(url);
    if (!key)
        return;
    std::lock_guard lock(_lock);
    OriginState& state = _origins[headLocked(*key)];
    if (!limit) {
        state.hostLimit.reset();
    } else {
        state.limit = std::max<int64_t>(1, *limit);
        state.hostLimit = state.limit;
    }
}

void OriginRequestBudget::foldTarget(const std::string& headURL, const std::string& targetURL)
{
    const auto headKey = originKey(headURL);
    const auto targetKey = originKey(targetURL);
    if (!headKey || !targetKey)
        return;
    std::optional<int64_t> mergedLimit;
    std::string h;
    {
        std::lock_guard lock(_lock);
        h = headLocked(*headKey);
        const std::string u = headLocked(*targetKey);
        if (h == u || u != *targetKey)
            return;
        OriginState g = loadLocked(h);
        auto fIt = _origins.find(u);
        if (fIt != _origins.end()) {
            const OriginState& f = fIt->second;
            g.inflight += f.inflight;
            g.peakInflight = std::max({g.peakInflight, f.peakInflight, g.inflight});
            g.refusals += f.refusals;
            auto smaller = [](std::optional<int64_t> a, std::optional<int64_t> b) -> std::optional<int64_t> {
                if (a && b)
                    return std::min(*a, *b);
                return a ? a : b;
            };
            g.limit = smaller(g.limit, f.limit);
            g.hostLimit = smaller(g.hostLimit, f.hostLimit);
            if (g.hostLimit)
                g.limit = g.limit ? std::min(*g.limit, *g.hostLimit) : *g.hostLimit;
            if (f.lastRefusalAt && (!g.lastRefusalAt || *f.lastRefusalAt > *g.lastRefusalAt))
                g.lastRefusalAt = f.lastRefusalAt;
            if (f.quietUntil) {
                if (!g.quietUntil) {
                    g.tokens = f.tokens;
                    g.lastRefillAt = f.lastRefillAt;
                    g.quietUntil = f.quietUntil;
                    g.refusalStreak = f.refusalStreak;
                } else {
                    g.tokens = std::min(g.tokens, f.tokens);
                    if (f.lastRefillAt && (!g.lastRefillAt || *f.lastRefillAt > *g.lastRefillAt))
                        g.lastRefillAt = f.lastRefillAt;
                    g.quietUntil = std::max(*g.quietUntil, *f.quietUntil);
                    g.refusalStreak = std::max(g.refusalStreak, f.refusalStreak);
                }
            }
            g.droppedTargets.insert(f.droppedTargets.begin(), f.droppedTargets.end());
            g.waiters.insert(g.waiters.end(), f.waiters.begin(), f.waiters.end());
            _origins.erase(fIt);
        }
        _chainHead[u] = h;
        mergedLimit = g.limit;
        _origins[h] = g;
    }
    log("[OriginBudget] " + *targetKey + " is served through " + h + "; one request budget for both"
        + (mergedLimit ? " (limit " + std::to_string(*mergedLimit) + ")" : std::string()) + ". First fold of this target "
        + "this process, later hops through it are silent, so an absent line is not an absent hop.");
}

void OriginRequestBudget::markDropped(const std::string& targetURL, const std::string& headURL)
{
    const auto targetKey = originKey(targetURL);
    const auto headKey = originKey(headURL);
    if (!targetKey || !headKey)
        return;
    std::lock_guard lock(_lock);
    _origins[headLocked(*headKey)].droppedTargets.insert(*targetKey);
}

void OriginRequestBudget::clearDropped(const std::string& url)
{
    const auto key = originKey(url);
    if (!key)
        return;
    std::lock_guard lock(_lock);
    auto it = _origins.find(headLocked(*key));
    if (it != _origins.end())
        it->second.droppedTargets.erase(*key);
}

std::set<std::string> OriginRequestBudget::droppedTargets(const std::string& url)
{
    const auto key = originKey(url);
    if (!key)
        return {};
    std::lock_guard lock(_lock);
    auto it = _origins.find(headLocked(*key));
    return it == _origins.end() ? std::set<std::string>{} : it->second.droppedTargets;
}

std::optional<std::string> OriginRequestBudget::booksNote(const std::string& url)
{
    auto snap = snapshot(url);
    if (!snap || snap->refusals < 1)
        return std::nullopt;
    const std::set<std::string> dropped = droppedTargets(url);
    std::vector<std::string> parts{"peak " + std::to_string(snap->peakInflight) + " in flight",
                                   std::to_string(snap->refusals) + " refusals"};
    if (!dropped.empty()) {
        std::string keys;
        for (const auto& k : dropped)
            keys += (keys.empty() ? "" : ", ") + k;
        parts.push_back(std::to_string(dropped.size()) + " target" + (dropped.size() == 1 ? "" : "s")
                        + " dropped for refusals and not seen answering since (" + keys + ")");
    }
    std::string note = " Books for this origin: ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        note += (i ? ", " : "") + parts[i];
    note += ".";
    if (snap->peakInflight < 2 && !dropped.empty())
        note += " One request at a time cannot exceed a concurrency ceiling, so what refused is that target, not our "
                "concurrency.";
    return note;
}

} // namespace nimbra
