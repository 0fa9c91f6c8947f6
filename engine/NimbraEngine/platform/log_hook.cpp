#include "platform/log_hook.h"

#include <atomic>
#include <cstdio>

namespace nimbra::LogHook {
namespace {
std::atomic<Writer>& installed()
{
    static std::atomic<Writer> writer{nullptr};
    return writer;
}
} // namespace

void install(Writer writer)
{
    installed().store(writer, std::memory_order_release);
}

void log(std::string_view message, LogCategory category, LogLevel level)
{
    if (Writer writer = installed().load(std::memory_order_acquire)) {
        writer(message, category, level);
        return;
    }
    if (level == LogLevel::info)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

} // namespace nimbra::LogHook
