#pragma once
// Retry with back-off for writes to a server that may fail transiently.
#include <QCoroTask>
#include <QCoroTimer>
#include <chrono>
#include <functional>
#include <vector>

#include "app/util/network_errors.h"

namespace orvane {

using Sleeper = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

inline std::vector<std::chrono::milliseconds> defaultSettingsSaveBackoff()
{
    using namespace std::chrono_literals;
    return {250ms, 1000ms, 3000ms};
}

// Runs the action; on a transient HTTP failure waits the next back-off entry and runs it
// again. Non-transient failures and the last transient one reach the caller unchanged.
// `sleep` waits between runs (a timer on the event loop unless a test injects its own).
template <typename T>
QCoro::Task<T> retryOnTransientFailure(std::function<QCoro::Task<T>()> action,
                                       std::vector<std::chrono::milliseconds> backoff = defaultSettingsSaveBackoff(),
                                       Sleeper sleep = {})
{
    if (!sleep)
        sleep = [](std::chrono::milliseconds d) -> QCoro::Task<void> { co_await QCoro::sleepFor(d); };
    for (std::size_t attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await action();
                co_return;
            } else {
                co_return co_await action();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt >= backoff.size() || !isTransientHttpFailure(failure))
            std::rethrow_exception(failure);
        co_await sleep(backoff[attempt]);
    }
}

} // namespace orvane
