#pragma once
// Captures the lines the engine log writes (the system log, where every line goes) while it
// lives. With `verbose`, the debug log is enabled too, so verbose lines are captured.
#include "diagnostics/engine_log.h"

#include <orvane/testing/log_lines.h>

namespace nimbra::testing {

class EngineLogCapture : public orvane::testing::LogLines {
public:
    enum class Lines { infoOnly, verbose };

    explicit EngineLogCapture(Lines lines = Lines::verbose)
    {
        EngineLog::setDebugLogEnabled(lines == Lines::verbose);
        EngineLog::setSystemLogWriter([this](EngineLog::Category, EngineLog::Level level, const std::string& line) {
            add(line, static_cast<int>(level));
        });
    }
    ~EngineLogCapture()
    {
        EngineLog::setSystemLogWriter(nullptr);
        EngineLog::setDebugLogEnabled(false);
    }
    EngineLogCapture(const EngineLogCapture&) = delete;
    EngineLogCapture& operator=(const EngineLogCapture&) = delete;

    std::size_t count(EngineLog::Level level) const { return LogLines::count(static_cast<int>(level)); }
};

} // namespace nimbra::testing
