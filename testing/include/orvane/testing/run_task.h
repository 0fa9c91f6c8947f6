#pragma once
// Runs a QCoro task to completion inside a test by spinning a local event loop.
// A task that does not finish within the limit fails the test instead of hanging it.
#include <orvane/testing/wait_until.h>

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace orvane::testing {

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr failure;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        loop.quit();
    };
    auto running = wrapper();
    if (!result && !failure) {
        QTimer::singleShot(limit, &loop, [&] { loop.quit(); });
        loop.exec();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!result) {
        ADD_FAILURE() << "task did not complete within " << limit.count() << " ms";
        throw std::runtime_error("task timed out");
    }
    return std::move(*result);
}

inline void runTask(QCoro::Task<void> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    runTask<bool>(wrapped(std::move(task)), limit);
}

} // namespace orvane::testing
