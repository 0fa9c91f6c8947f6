#pragma once

#include "diagnostics/engine_log.h"
#include "http1/persistent_http1_transport.h"

#include <fake_http/fake_http_server.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace nimbra::testing {

// Captures engine log lines (info and verbose) for the lifetime of the object.
class LogCapture {
public:
    LogCapture()
    {
        EngineLog::setDebugLogEnabled(true);
        EngineLog::setSystemLogWriter([this](EngineLog::Category, EngineLog::Level, const std::string& line) {
            std::lock_guard lock(_mutex);
            _lines.push_back(line);
        });
    }
    ~LogCapture()
    {
        EngineLog::setSystemLogWriter(nullptr);
        EngineLog::setDebugLogEnabled(false);
    }
    bool contains(const std::string& text) const
    {
        std::lock_guard lock(_mutex);
        return std::any_of(_lines.begin(), _lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::string all() const
    {
        std::lock_guard lock(_mutex);
        std::string text;
        for (const auto& line : _lines)
            text += line + "\n";
        return text;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

// Reads a body to its end.
inline std::string readAll(PersistentHTTP1Transport::Body& body, const CancellationToken& token = {})
{
    std::string text;
    while (auto piece = body.read(token))
        text.append(piece->begin(), piece->end());
    return text;
}

} // namespace nimbra::testing
