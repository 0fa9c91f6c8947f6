#pragma once
// Small coroutine helpers of the library data: one shared request in flight that concurrent
// callers join, and a time limit on a task measured on an injectable clock.
#include <QCoroTask>

#include <orvane_core/clock.h>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvane {

// The failure of a task that ran out of its time limit.
class TimeLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    void finish()
    {
        done = true;
        auto pending = std::move(waiters);
        waiters.clear();
        for (auto handle : pending)
            handle.resume();
    }
};

// Await it as a named local: GCC 12 may destroy a temporary awaiter of a co_await expression
// twice, which would release its reference twice.
template <typename T>
struct OutcomeAwaiter {
    std::shared_ptr<Outcome<T>> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

template <typename T>
QCoro::Task<void> driveOutcome(std::shared_ptr<Outcome<T>> state, QCoro::Task<T> task)
{
    try {
        T value = co_await std::move(task);
        if (!state->done)
            state->value.emplace(std::move(value));
    } catch (...) {
        if (!state->done)
            state->error = std::current_exception();
    }
    if (!state->done)
        state->finish();
}

} // namespace detail

// A request started once; any number of callers wait for the same outcome.
template <typename T>
class SharedRequest {
public:
    explicit SharedRequest(QCoro::Task<T> task) : state_(std::make_shared<detail::Outcome<T>>())
    {
        detail::driveOutcome<T>(state_, std::move(task)); // runs on, detached
    }

    bool isDone() const { return state_->done; }

    QCoro::Task<T> wait() const
    {
        auto state = state_;
        detail::OutcomeAwaiter<T> awaiter{state};
        co_await awaiter;
        if (state->error)
            std::rethrow_exception(state->error);
        // A copy: QCoro moves from a non-const lvalue given to co_return, and every waiter
        // needs the value.
        co_return T(*state->value);
    }

private:
    std::shared_ptr<detail::Outcome<T>> state_;
};

// The task's result, or TimeLimitError once `limit` has passed on `clock` first. The task runs
// on after a time-out; its late result is dropped.
template <typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> task, Clock& clock, std::chrono::milliseconds limit)
{
    auto state = std::make_shared<detail::Outcome<T>>();
    auto timedOut = std::make_shared<bool>(false);
    // The timer resumes the waiting coroutine from inside its own callback, so it is left to
    // finish on its own after a time-out and cancelled only when the task won.
    TimerHandle timer = clock.schedule(limit, [state, timedOut] {
        if (state->done)
            return;
        *timedOut = true;
        state->error = std::make_exception_ptr(TimeLimitError("time limit reached"));
        state->finish();
    });
    detail::driveOutcome<T>(state, std::move(task));
    detail::OutcomeAwaiter<T> awaiter{state};
    co_await awaiter;
    if (!*timedOut)
        timer.cancel();
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(*state->value);
}

} // namespace orvane
