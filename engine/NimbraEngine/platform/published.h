#pragma once

#include "platform/executor.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace nimbra {

// Ends a subscription when destroyed or when cancel() is called. After cancel() returns, the
// subscriber is not being called and will not be called again (except when cancel() is called
// from inside its own callback, which then finishes normally).
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : _cancel(std::move(other._cancel)) { other._cancel = nullptr; }
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            _cancel = std::move(other._cancel);
            other._cancel = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto cancel = std::move(_cancel)) {
            _cancel = nullptr;
            cancel();
        }
    }
    bool isActive() const { return static_cast<bool>(_cancel); }

private:
    std::function<void()> _cancel;
};

// An observable value. A new subscriber receives the current value first, then every value
// set afterwards, in order; values a subscriber has not yet received when a newer one is
// delivered are skipped, never delivered out of order. Thread-safe; subscribers are called
// outside the value's lock, on the thread that sets the value (or subscribes), unless they
// subscribed with an executor.
template <typename T>
class Published {
public:
    using Callback = std::function<void(const T&)>;

    explicit Published(T initial = T{}) : _core(std::make_shared<Core>(std::move(initial))) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    T value() const
    {
        std::lock_guard lock(_core->mutex);
        return _core->value;
    }

    void set(T value)
    {
        std::vector<std::shared_ptr<Subscriber>> targets;
        std::uint64_t version;
        std::shared_ptr<const T> snapshot;
        {
            std::lock_guard lock(_core->mutex);
            _core->value = std::move(value);
            version = ++_core->version;
            snapshot = std::make_shared<const T>(_core->value);
            targets = _core->subscribers;
        }
        for (auto& subscriber : targets)
            subscriber->offer(version, snapshot);
    }

    Published& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    [[nodiscard]] Subscription subscribe(Callback callback) { return subscribe(nullptr, std::move(callback)); }

    // Delivers on `executor` when one is given.
    [[nodiscard]] Subscription subscribe(std::shared_ptr<Executor> executor, Callback callback)
    {
        auto subscriber = std::make_shared<Subscriber>(std::move(executor), std::move(callback));
        std::uint64_t version;
        std::shared_ptr<const T> snapshot;
        {
            std::lock_guard lock(_core->mutex);
            _core->subscribers.push_back(subscriber);
            version = _core->version;
            snapshot = std::make_shared<const T>(_core->value);
        }
        subscriber->offer(version, snapshot);
        std::weak_ptr<Core> weakCore = _core;
        std::weak_ptr<Subscriber> weakSubscriber = subscriber;
        return Subscription([weakCore, weakSubscriber] {
            auto subscriber = weakSubscriber.lock();
            if (!subscriber)
                return;
            subscriber->deactivate();
            if (auto core = weakCore.lock()) {
                std::lock_guard lock(core->mutex);
                auto& list = core->subscribers;
                list.erase(std::remove(list.begin(), list.end(), subscriber), list.end());
            }
        });
    }

    std::size_t subscriberCount() const
    {
        std::lock_guard lock(_core->mutex);
        return _core->subscribers.size();
    }

private:
    class Subscriber : public std::enable_shared_from_this<Subscriber> {
    public:
        Subscriber(std::shared_ptr<Executor> executor, Callback callback)
            : _executor(std::move(executor)), _callback(std::move(callback))
        {
        }

        void offer(std::uint64_t version, std::shared_ptr<const T> snapshot)
        {
            if (_executor) {
                _executor->post([self = this->shared_from_this(), version, snapshot] { self->deliver(version, *snapshot); });
                return;
            }
            deliver(version, *snapshot);
        }

        void deliver(std::uint64_t version, const T& value)
        {
            std::lock_guard lock(_mutex);
            if (!_active || (_delivered && version <= _lastVersion))
                return;
            _delivered = true;
            _lastVersion = version;
            _callback(value);
        }

        void deactivate()
        {
            std::lock_guard lock(_mutex);
            _active = false;
        }

    private:
        std::shared_ptr<Executor> _executor;
        Callback _callback;
        std::recursive_mutex _mutex;
        bool _active = true;
        bool _delivered = false;
        std::uint64_t _lastVersion = 0;
    };

    struct Core {
        explicit Core(T initial) : value(std::move(initial)) {}
        mutable std::mutex mutex;
        T value;
        std::uint64_t version = 0;
        std::vector<std::shared_ptr<Subscriber>> subscribers;
    };

    std::shared_ptr<Core> _core;
};

} // namespace nimbra
