#pragma once

#include <mutex>
#include <optional>

namespace nimbra {

// Lock-protected value holders: single reads and single writes only.
template <typename T>
class LockedValue {
public:
    explicit LockedValue(T value) : _value(std::move(value)) {}
    T load() const
    {
        std::lock_guard l(_lock);
        return _value;
    }
    void store(T value)
    {
        std::lock_guard l(_lock);
        _value = std::move(value);
    }

private:
    mutable std::mutex _lock;
    T _value;
};

using AtomicDouble = LockedValue<double>;
using AtomicOptionalDouble = LockedValue<std::optional<double>>;
using AtomicBool = LockedValue<bool>;

// Of racing completions of one seek, only the first resumes it. Main thread only.
class SeekResumeGuard {
public:
    // True for the first caller: it resumes the waiting seek.
    bool claim()
    {
        if (_claimed)
            return false;
        _claimed = true;
        return true;
    }
    bool claimed() const { return _claimed; }

private:
    bool _claimed = false;
};

// A bounded budget of revive attempts; a refused attempt still counts.
struct MuxerFailureReviveGate {
    int maxAttempts = 0;
    int attempts = 0;

    explicit MuxerFailureReviveGate(int max) : maxAttempts(max) {}
    bool admit()
    {
        ++attempts;
        return attempts <= maxAttempts;
    }
};

} // namespace nimbra
