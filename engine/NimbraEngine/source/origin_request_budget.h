#pragma once

#include "platform/engine_clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nimbra {

// The process-wide books of every media origin the engine talks to: requests open against
// it, its concurrency ceiling, its refusals and the pacing that follows them, and the origins
// it serves through redirects. Every request for source bytes takes a ticket first and
// releases it afterwards. Never fails; every operation answers from the books under one lock.
class OriginRequestBudget {
public:
    using Clock = EngineClock;
    using TimePoint = EngineClock::TimePoint;

    struct Ticket {
        std::string key;
        std::string label;
        double waitedMs = 0;
        bool granted = true;
        bool operator==(const Ticket&) const = default;
    };

    // Owns one ticket and releases it once when destroyed.
    class Lease {
    public:
        Lease(OriginRequestBudget& budget, std::optional<Ticket> ticket);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        std::optional<Ticket> ticket() const;
        void release();

    private:
        mutable std::mutex _lock;
        OriginRequestBudget& _budget;
        std::optional<Ticket> _ticket;
    };

    struct Snapshot {
        int64_t inflight = 0;
        int64_t peakInflight = 0;
        std::optional<int64_t> limit;
        bool quiet = false;
        int64_t refusals = 0;
        std::optional<double> sinceLastRefusal;
        int64_t waiting = 0;
        // "origin=2inflight/4peak limit=2 refusals=3total"
        std::string text() const;
    };

    static OriginRequestBudget& shared();

    OriginRequestBudget();
    ~OriginRequestBudget();

    // The clock the books compare times on (refills, quiet periods, refusal ages) and that
    // every wait and sleep runs on. Tests install a VirtualEngineClock.
    void setClock(std::shared_ptr<EngineClock> clock);
    std::shared_ptr<EngineClock> clock() const;
    // Caps every later quiet period; 0 disables quiet periods. None removes the cap.
    void setQuietPeriodCapForTesting(std::optional<double> seconds);
    // Forgets every origin (tests).
    void resetForTesting();

    std::optional<Ticket> acquire(const std::string& url, const std::string& label, double maximumWaitSeconds,
                                  bool proceedWithoutSlot, std::function<bool()> isCancelled = {});
    std::optional<Ticket> tryAcquire(const std::string& url, const std::string& label);
    void release(const std::optional<Ticket>& ticket);
    // Records one refusal (429, 503, 509) and answers the origin's new ceiling.
    std::optional<int64_t> recordAnswer(const std::string& url, int status, std::optional<double> retryAfter);
    void stampRefusal(const std::string& url);
    bool isPacing(const std::string& url);
    std::optional<int64_t> learnedLimit(const std::string& url);
    std::optional<Snapshot> snapshot(const std::string& url);
    bool refusedRecently(const std::string& url, double withinSeconds);
    void setHostLimit(std::optional<int64_t> limit, const std::string& url);
    void foldTarget(const std::string& headURL, const std::string& targetURL);
    void markDropped(const std::string& targetURL, const std::string& headURL);
    void clearDropped(const std::string& url);
    std::set<std::string> droppedTargets(const std::string& url);
    std::optional<std::string> booksNote(const std::string& url);
    std::string lookupOrigin(const std::string& key);

private:
    struct Waiter;
    struct OriginState {
        int64_t inflight = 0;
        int64_t peakInflight = 0;
        std::optional<int64_t> limit;
        std::optional<int64_t> hostLimit;
        int64_t refusals = 0;
        std::optional<TimePoint> lastRefusalAt;
        double tokens = 0;
        std::optional<TimePoint> lastRefillAt;
        std::optional<TimePoint> quietUntil;
        int64_t refusalStreak = 0;
        std::vector<std::shared_ptr<Waiter>> waiters;
        std::set<std::string> droppedTargets;

        void settle(TimePoint t);
        void refill(TimePoint t);
    };
    enum class PacingResult { passed, cancelled, spent };

    std::string headLocked(const std::string& key) const;
    OriginState loadLocked(const std::string& head) const;
    PacingResult waitOutPacer(const std::string& key, const std::string& label, TimePoint start, double maximumWait,
                              const std::function<bool()>& isCancelled, double& pacedMs);
    // Waits on `waiter` until signalled or `until` passes on the clock. True when signalled.
    bool waitOn(const std::shared_ptr<Waiter>& waiter, TimePoint until);
    TimePoint now() const;
    Snapshot snapshotOf(const OriginState& state, TimePoint t) const;

    mutable std::mutex _lock;
    std::optional<double> _quietPeriodCapForTesting;
    std::map<std::string, OriginState> _origins;
    std::map<std::string, std::string> _chainHead;
    std::shared_ptr<EngineClock> _clock;
};

} // namespace nimbra
