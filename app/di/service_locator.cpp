#include "app/di/service_locator.h"

#include <QCoroSignal>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace orvane {

namespace detail {
QString demangledTypeName(const char* mangled)
{
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString out = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(mangled);
    std::free(name);
    if (out.startsWith(QLatin1String("orvane::")))
        out.remove(0, 8);
    return out;
}
} // namespace detail

ServiceLocator::~ServiceLocator()
{
    reset();
}

ServiceLocator& ServiceLocator::instance()
{
    // Never destroyed: services may still be reached while the process exits.
    static ServiceLocator* locator = new ServiceLocator();
    return *locator;
}

void ServiceLocator::add(const std::type_info& type, Entry entry)
{
    const std::type_index key(type);
    if (entries_.count(key) != 0)
        throw ServiceAlreadyRegistered("ServiceLocator: " + entry.name.toStdString() + " is already registered");
    entry.sequence = nextSequence_++;
    log_.push_back(entry.name);
    entries_.emplace(key, std::move(entry));
}

std::shared_ptr<void> ServiceLocator::resolve(std::type_index type)
{
    auto it = entries_.find(type);
    if (it == entries_.end())
        throw ServiceNotRegistered("ServiceLocator: " + detail::demangledTypeName(type.name()).toStdString() +
                                   " is not registered");
    Entry& entry = it->second;
    if (entry.instance)
        return entry.instance;
    if (entry.kind == Kind::asyncLazy)
        throw ServiceNotReady("ServiceLocator: " + entry.name.toStdString() +
                              " is asynchronous; look it up with getAsync first");
    // The factory may register or look up other services, so the entry is found again after it.
    auto factory = entry.factory;
    std::shared_ptr<void> built = factory();
    auto again = entries_.find(type);
    if (again != entries_.end() && !again->second.instance)
        again->second.instance = built;
    return built;
}

QCoro::Task<std::shared_ptr<void>> ServiceLocator::resolveAsync(std::type_index key)
{
    for (int round = 0;; ++round) {
        auto it = entries_.find(key);
        if (it == entries_.end())
            throw ServiceNotRegistered("ServiceLocator: " + detail::demangledTypeName(key.name()).toStdString() +
                                       " is not registered");
        if (it->second.instance) {
            // A copy: co_return may move from what it is given.
            std::shared_ptr<void> found = it->second.instance;
            co_return found;
        }
        if (it->second.kind != Kind::asyncLazy)
            co_return resolve(key);
        if (!it->second.building)
            break;
        // Another caller is building it: wait for that build, then look again.
        std::shared_ptr<detail::AsyncBuildSignal> building = it->second.building;
        co_await qCoro(building.get(), &detail::AsyncBuildSignal::finished);
    }
    Entry& entry = entries_.at(key);
    const std::uint64_t sequence = entry.sequence;
    auto building = std::make_shared<detail::AsyncBuildSignal>();
    entry.building = building;
    auto factory = entry.asyncFactory;
    std::shared_ptr<void> built;
    std::exception_ptr failure;
    try {
        built = co_await factory();
    } catch (...) {
        failure = std::current_exception();
    }
    auto again = entries_.find(key);
    const bool same = again != entries_.end() && again->second.sequence == sequence;
    if (same) {
        again->second.building.reset();
        if (!failure && !again->second.instance)
            again->second.instance = built;
        if (!failure)
            built = again->second.instance;
    }
    emit building->finished();
    if (failure)
        std::rethrow_exception(failure);
    co_return built;
}

void ServiceLocator::disposeEntry(Entry& entry)
{
    if (entry.instance && entry.dispose) {
        try {
            entry.dispose(entry.instance.get());
        } catch (...) {
            // A failing dispose action never stops a removal.
        }
    }
}

bool ServiceLocator::remove(const std::type_info& type)
{
    auto it = entries_.find(std::type_index(type));
    if (it == entries_.end())
        return false;
    Entry entry = std::move(it->second);
    entries_.erase(it);
    disposeEntry(entry);
    return true;
}

void ServiceLocator::reset()
{
    std::vector<std::pair<std::uint64_t, std::type_index>> order;
    for (const auto& [key, entry] : entries_)
        order.emplace_back(entry.sequence, key);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [sequence, key] : order) {
        auto it = entries_.find(key);
        if (it == entries_.end())
            continue;
        Entry entry = std::move(it->second);
        entries_.erase(it);
        disposeEntry(entry);
    }
}

} // namespace orvane
