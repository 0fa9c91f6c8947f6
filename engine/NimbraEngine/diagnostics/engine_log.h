#pragma once

#include "platform/log_hook.h"

#include <functional>
#include <string>
#include <string_view>

namespace nimbra {

// The engine's single log. Every line is first cleaned of registered secrets (in each form
// they can take in a URL or a header) and of credential parameters and header values, then
// written to the system log (standard error) under its category; `verbose` lines go to the
// debug log only (written when the debug log is enabled) and reach no handler; `info` lines
// also go to the installed handlers, on the thread that logs. Never fails; callable from any
// thread.
class EngineLog {
public:
    using Category = LogCategory;
    using Level = LogLevel;

    struct Entry {
        Category category;
        Level level;
        std::string message; // masked
    };

    using Handler = std::function<void(const std::string&)>;
    using StructuredHandler = std::function<void(const Entry&)>;
    using SystemLogWriter = std::function<void(Category, Level, const std::string&)>;

    static void log(std::string_view message, Category category = Category::engine, Level level = Level::info);

    // The system-log name of a category ("engine", "hls.server", "sw.playback", ...).
    static std::string_view categoryName(Category category);
    static std::string_view levelName(Level level);

    // Replace the process-wide handlers (an empty function removes one), under the log's lock.
    static void setHandler(Handler handler);
    static void setStructuredHandler(StructuredHandler handler);
    // Replaces the system-log writer (tests capture lines with it); empty restores standard error.
    static void setSystemLogWriter(SystemLogWriter writer);
    static void setDebugLogEnabled(bool enabled);

    // Registers `secret` and the forms derived from it (percent-encoded with upper- and
    // lower-case hex, form-encoded). Registrations are counted per form, so several owners may
    // register the same text. False for an empty text.
    static bool registerSecret(std::string_view secret);
    // Drops one registration of each form of `secret`.
    static void unregisterSecret(std::string_view secret);
    // The text with registered secrets and credential values replaced by "<redacted>".
    static std::string redact(std::string_view text);

    // Points FFmpeg's process-wide log callback at this log (category ffmpeg; warnings and
    // worse at info, the rest verbose). libmpv replaces FFmpeg's callback when it starts: call
    // this again after starting it. Safe to call any number of times.
    static void installFFmpegLogCallback();
    static bool isFFmpegLogCallbackInstalled();
};

std::string_view toString(EngineLog::Category category);

} // namespace nimbra
