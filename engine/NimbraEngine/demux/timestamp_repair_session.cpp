#include "demux/timestamp_repair_session.h"

#include <mutex>

namespace nimbra {

namespace {
std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}
TimestampRepairSessionFactory& factoryStore()
{
    static TimestampRepairSessionFactory factory;
    return factory;
}
} // namespace

void setTimestampRepairSessionFactory(TimestampRepairSessionFactory factory)
{
    std::lock_guard lock(factoryLock());
    factoryStore() = std::move(factory);
}

TimestampRepairSessionFactory timestampRepairSessionFactory()
{
    std::lock_guard lock(factoryLock());
    return factoryStore();
}

} // namespace nimbra
