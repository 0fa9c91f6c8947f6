#pragma once

#include <string_view>

namespace nimbra {

// The categories and levels of the engine log. They are declared here, below the log, so that
// the platform and the engine types can write log lines without linking the diagnostics.
enum class LogCategory { engine, ffmpeg, session, muxer, demux, hlsServer, audioBridge, swPlayback, scrub };
enum class LogLevel { info, verbose };

// The hook through which the layers below the diagnostics write to the engine log. The engine
// log installs itself here when its library is linked; until a writer is installed, lines go to
// standard error. Callable from any thread.
namespace LogHook {
using Writer = void (*)(std::string_view message, LogCategory category, LogLevel level);

// Replaces the writer; null restores standard error.
void install(Writer writer);
void log(std::string_view message, LogCategory category = LogCategory::engine, LogLevel level = LogLevel::info);
} // namespace LogHook

} // namespace nimbra
