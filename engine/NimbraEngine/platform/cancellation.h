#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace nimbra {

class CancellationState;

// Thrown by code that checks a token and finds it cancelled.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("cancelled") {}
};

// Keeps a cancellation callback registered; destroying or resetting it removes the
// callback. Once reset() returns, the callback is not running and will not run
// (unless reset() is called from inside that callback).
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::shared_ptr<CancellationState> state, std::uint64_t id);
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();

    void reset();

private:
    std::shared_ptr<CancellationState> _state;
    std::uint64_t _id = 0;
};

// The observing side of a cancellation. A default token is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;
    explicit CancellationToken(std::shared_ptr<CancellationState> state);

    bool isCancelled() const;
    bool canBeCancelled() const { return static_cast<bool>(_state); }
    // Throws CancellationError when cancelled.
    void throwIfCancelled() const;

    // Runs `callback` once when the token is cancelled: at once, on this thread, when it
    // already is; otherwise on the thread that cancels. Callbacks must be short and must
    // not block (they typically wake a waiting transfer or socket).
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

private:
    std::shared_ptr<CancellationState> _state;
};

// The cancelling side. A source made with a parent token is cancelled with its parent.
class CancellationSource {
public:
    CancellationSource();
    explicit CancellationSource(const CancellationToken& parent);
    CancellationSource(CancellationSource&&) noexcept = default;
    CancellationSource& operator=(CancellationSource&&) noexcept = default;
    CancellationSource(const CancellationSource&) = default;
    CancellationSource& operator=(const CancellationSource&) = default;

    CancellationToken token() const;
    // Cancels once; later calls do nothing. Returns true for the call that cancelled.
    bool cancel();
    bool isCancelled() const;

private:
    std::shared_ptr<CancellationState> _state;
    std::shared_ptr<CancellationRegistration> _parentLink;
};

class CancellationState {
public:
    bool isCancelled() const { return _cancelled.load(std::memory_order_acquire); }
    bool cancel();
    // Returns 0 when the callback ran at once because the state is already cancelled.
    std::uint64_t add(std::function<void()> callback);
    void remove(std::uint64_t id);

private:
    struct Entry {
        std::uint64_t id;
        std::function<void()> callback;
    };
    std::mutex _mutex;
    std::atomic<bool> _cancelled{false};
    std::vector<Entry> _entries;
    std::uint64_t _nextId = 1;
    // The callback running during cancel(), so remove() can wait for it.
    std::uint64_t _runningId = 0;
    std::thread::id _cancellingThread;
    std::condition_variable _runningDone;
};

} // namespace nimbra
