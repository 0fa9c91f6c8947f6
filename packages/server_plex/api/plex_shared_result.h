#pragma once
// SharedResult: one pending or finished result that several coroutines may await (a shared
// list fetched once, a guide grid that concurrent guides share). Waiters resume in a later
// turn of the event loop.
#include <QTimer>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

template <typename T>
class SharedResult {
public:
    bool done() const { return done_; }

    void set(T value)
    {
        value_ = std::move(value);
        finish();
    }
    void fail(std::exception_ptr error)
    {
        error_ = std::move(error);
        finish();
    }

    struct Awaiter {
        std::shared_ptr<SharedResult> owner;
        bool await_ready() const noexcept { return owner->done_; }
        void await_suspend(std::coroutine_handle<> h) { owner->waiters_.push_back(h); }
        T await_resume() const
        {
            if (owner->error_)
                std::rethrow_exception(owner->error_);
            return *owner->value_;
        }
    };

private:
    void finish()
    {
        done_ = true;
        for (auto h : std::exchange(waiters_, {}))
            QTimer::singleShot(0, [h] { h.resume(); });
    }

    bool done_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
    std::vector<std::coroutine_handle<>> waiters_;
};

template <typename T>
typename SharedResult<T>::Awaiter operator co_await(const std::shared_ptr<SharedResult<T>>& shared)
{
    return {shared};
}

} // namespace orvane
