#pragma once
// ServiceLocator: the one place where process-wide services are registered and found, keyed
// by type. A registration is a singleton (the instance is handed over), a lazy singleton (a
// factory run on the first lookup) or an asynchronous lazy singleton (a coroutine factory run
// on the first asynchronous lookup), each with an optional dispose action.
//
//   ServiceLocator& sl = ServiceLocator::instance();
//   sl.registerLazySingleton<SearchRepository>([&] { return std::make_shared<SearchRepository>(...); });
//   SearchRepository& search = sl.get<SearchRepository>();
//
// Registering a type twice is refused (ServiceAlreadyRegistered). unregister() runs the dispose
// action only on an instance that was built; a factory that never ran is simply dropped.
// Instances are shared: a holder of a dropped instance keeps it alive.
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace orvane {

class ServiceNotRegistered : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class ServiceAlreadyRegistered : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An asynchronous registration looked up with get() before getAsync() has built it.
class ServiceNotReady : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace detail {
QString demangledTypeName(const char* mangledName);

// Tells the waiters of one asynchronous build that it finished (or failed).
class AsyncBuildSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void finished();
};
} // namespace detail

class ServiceLocator {
public:
    enum class Kind { singleton, lazy, asyncLazy };

    ServiceLocator() = default;
    ~ServiceLocator();
    ServiceLocator(const ServiceLocator&) = delete;
    ServiceLocator& operator=(const ServiceLocator&) = delete;

    // The process-wide locator of the application.
    static ServiceLocator& instance();

    template <typename T>
    void registerSingleton(std::shared_ptr<T> instance, std::function<void(T&)> dispose = {})
    {
        Entry entry = makeEntry<T>(Kind::singleton, std::move(dispose));
        entry.instance = std::static_pointer_cast<void>(std::move(instance));
        add(typeid(T), std::move(entry));
    }

    template <typename T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> factory, std::function<void(T&)> dispose = {})
    {
        Entry entry = makeEntry<T>(Kind::lazy, std::move(dispose));
        entry.factory = [factory = std::move(factory)]() { return std::static_pointer_cast<void>(factory()); };
        add(typeid(T), std::move(entry));
    }

    template <typename T>
    void registerSingletonAsync(std::function<QCoro::Task<std::shared_ptr<T>>()> factory,
                                std::function<void(T&)> dispose = {})
    {
        Entry entry = makeEntry<T>(Kind::asyncLazy, std::move(dispose));
        entry.asyncFactory = [factory = std::move(factory)]() -> QCoro::Task<std::shared_ptr<void>> {
            std::shared_ptr<T> built = co_await factory();
            co_return std::static_pointer_cast<void>(std::move(built));
        };
        add(typeid(T), std::move(entry));
    }

    template <typename T>
    bool isRegistered() const
    {
        return entries_.count(std::type_index(typeid(T))) != 0;
    }

    // Whether the registration exists and its instance has been built.
    template <typename T>
    bool isBuilt() const
    {
        auto it = entries_.find(std::type_index(typeid(T)));
        return it != entries_.end() && it->second.instance != nullptr;
    }

    // The instance; a lazy one is built now. Throws ServiceNotRegistered, or ServiceNotReady
    // for an asynchronous registration not yet built. A throwing factory leaves it unbuilt.
    template <typename T>
    std::shared_ptr<T> getShared()
    {
        return std::static_pointer_cast<T>(resolve(std::type_index(typeid(T))));
    }
    template <typename T>
    T& get()
    {
        return *getShared<T>();
    }
    // The instance when the type is registered, else nullptr (a lazy one is built now).
    template <typename T>
    std::shared_ptr<T> tryGet()
    {
        return isRegistered<T>() ? getShared<T>() : nullptr;
    }

    // Any registration; an asynchronous one is built on the first call, and concurrent callers
    // share that one build.
    template <typename T>
    QCoro::Task<std::shared_ptr<T>> getAsync()
    {
        std::shared_ptr<void> built = co_await resolveAsync(typeid(T));
        co_return std::static_pointer_cast<T>(std::move(built));
    }

    // Removes the registration at once; its dispose action runs only on a built instance.
    // Answers whether there was a registration.
    template <typename T>
    bool unregister()
    {
        return remove(typeid(T));
    }

    // Removes every registration, newest first, disposing the built instances.
    void reset();

    // Names of the registered types in the order they were registered (each registration
    // once, also after it was removed), for diagnostics and tests.
    const std::vector<QString>& registrationLog() const { return log_; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Kind kind = Kind::singleton;
        QString name;
        std::uint64_t sequence = 0;
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
        std::function<QCoro::Task<std::shared_ptr<void>>()> asyncFactory;
        std::function<void(void*)> dispose;
        std::shared_ptr<detail::AsyncBuildSignal> building; // set while an asynchronous build runs
    };

    template <typename T>
    static Entry makeEntry(Kind kind, std::function<void(T&)> dispose)
    {
        Entry entry;
        entry.kind = kind;
        entry.name = detail::demangledTypeName(typeid(T).name());
        if (dispose)
            entry.dispose = [dispose = std::move(dispose)](void* p) { dispose(*static_cast<T*>(p)); };
        return entry;
    }

    void add(const std::type_info& type, Entry entry);
    std::shared_ptr<void> resolve(std::type_index type);
    QCoro::Task<std::shared_ptr<void>> resolveAsync(std::type_index type);
    bool remove(const std::type_info& type);
    static void disposeEntry(Entry& entry);

    std::map<std::type_index, Entry> entries_;
    std::vector<QString> log_;
    std::uint64_t nextSequence_ = 1;
};

} // namespace orvane
