#pragma once

#include "platform/cancellation.h"
#include "platform/executor.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace nimbra {

// Task-local values bound on the running thread: a map from TaskLocal key to value,
// shared copy-on-write with child tasks.
using TaskLocalValues = std::map<const void*, std::shared_ptr<const void>>;

// What a running task knows about itself: its cancellation and its task-local values.
struct TaskContext {
    CancellationToken token;
    std::shared_ptr<const TaskLocalValues> locals;

    // The context of the task running on this thread (an empty one outside any task).
    static const TaskContext& current();
    static bool isCancelled() { return current().token.isCancelled(); }
    // Throws CancellationError when the current task is cancelled.
    static void checkCancellation() { current().token.throwIfCancelled(); }

    // Installs a context as the current one for the lifetime of the scope.
    class Scope;
};

class TaskContext::Scope {
public:
    explicit Scope(TaskContext context);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    const TaskContext* _previous;
    TaskContext _context;
};

// A value that a task sees and that its child tasks inherit, like a thread-local that
// follows the work instead of the thread.
template <typename T>
class TaskLocal {
public:
    explicit TaskLocal(T defaultValue = T{}) : _default(std::move(defaultValue)) {}
    TaskLocal(const TaskLocal&) = delete;
    TaskLocal& operator=(const TaskLocal&) = delete;

    T get() const
    {
        const auto& locals = TaskContext::current().locals;
        if (locals) {
            auto it = locals->find(this);
            if (it != locals->end())
                return *static_cast<const T*>(it->second.get());
        }
        return _default;
    }

    // Runs `body` with this value bound to `value`; tasks spawned inside inherit it.
    template <typename F>
    decltype(auto) withValue(T value, F&& body) const
    {
        const TaskContext& current = TaskContext::current();
        auto locals = current.locals ? std::make_shared<TaskLocalValues>(*current.locals)
                                     : std::make_shared<TaskLocalValues>();
        (*locals)[this] = std::make_shared<const T>(std::move(value));
        TaskContext::Scope scope(TaskContext{current.token, std::move(locals)});
        return body();
    }

private:
    T _default;
};

namespace detail {
template <typename T>
struct TaskShared {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Value> value;
    std::exception_ptr error;
    bool finished = false;
    std::vector<std::pair<std::shared_ptr<Executor>, std::function<void()>>> continuations;

    void finish()
    {
        std::vector<std::pair<std::shared_ptr<Executor>, std::function<void()>>> pending;
        {
            std::lock_guard lock(mutex);
            finished = true;
            pending.swap(continuations);
        }
        done.notify_all();
        for (auto& [executor, work] : pending)
            executor->post(std::move(work));
    }
};
} // namespace detail

// A unit of asynchronous work on an executor with its own cancellation. Tasks are structured:
// a task spawned while another runs is cancelled with it and inherits its task-local values.
// The body receives its cancellation token and should pass it to every blocking wait.
template <typename T>
class EngineTask {
public:
    using Body = std::function<T(const CancellationToken&)>;

    EngineTask() = default;

    // A child of the task running on this thread (if any).
    static EngineTask spawn(const std::shared_ptr<Executor>& executor, Body body)
    {
        return start(executor, std::move(body), TaskContext::current(), true);
    }
    // Not linked to the current task's cancellation (task-local values are still inherited).
    static EngineTask detached(const std::shared_ptr<Executor>& executor, Body body)
    {
        return start(executor, std::move(body), TaskContext::current(), false);
    }

    bool isValid() const { return static_cast<bool>(_shared); }
    void cancel() const
    {
        if (_source)
            _source->cancel();
    }
    bool isCancelled() const { return _source && _source->isCancelled(); }
    CancellationToken token() const { return _source ? _source->token() : CancellationToken(); }

    bool isFinished() const
    {
        std::lock_guard lock(_shared->mutex);
        return _shared->finished;
    }
    // Waits in real time; meant for tests and shutdown paths.
    bool waitFor(std::chrono::milliseconds limit) const
    {
        std::unique_lock lock(_shared->mutex);
        return _shared->done.wait_for(lock, limit, [&] { return _shared->finished; });
    }
    // Blocks until the task has finished; answers its value or rethrows its exception
    // (CancellationError when it gave up because it was cancelled). Never call it from the
    // serial queue the task runs on.
    T get() const
    {
        std::unique_lock lock(_shared->mutex);
        _shared->done.wait(lock, [&] { return _shared->finished; });
        if (_shared->error)
            std::rethrow_exception(_shared->error);
        if constexpr (!std::is_void_v<T>)
            return *_shared->value;
    }
    // Posts `continuation` to `executor` once the task has finished (at once if it has).
    void onFinished(const std::shared_ptr<Executor>& executor, std::function<void()> continuation) const
    {
        {
            std::lock_guard lock(_shared->mutex);
            if (!_shared->finished) {
                _shared->continuations.emplace_back(executor, std::move(continuation));
                return;
            }
        }
        executor->post(std::move(continuation));
    }

private:
    static EngineTask start(const std::shared_ptr<Executor>& executor, Body body, const TaskContext& parent, bool linked)
    {
        EngineTask task;
        task._shared = std::make_shared<detail::TaskShared<T>>();
        task._source = std::make_shared<CancellationSource>(linked ? CancellationSource(parent.token) : CancellationSource());
        TaskContext context{task._source->token(), parent.locals};
        executor->post([shared = task._shared, source = task._source, context = std::move(context),
                        body = std::move(body)]() mutable {
            {
                TaskContext::Scope scope(context);
                try {
                    if constexpr (std::is_void_v<T>) {
                        body(context.token);
                        shared->value.emplace();
                    } else {
                        shared->value.emplace(body(context.token));
                    }
                } catch (...) {
                    shared->error = std::current_exception();
                }
            }
            shared->finish();
        });
        return task;
    }

    std::shared_ptr<detail::TaskShared<T>> _shared;
    std::shared_ptr<CancellationSource> _source;
};

} // namespace nimbra
