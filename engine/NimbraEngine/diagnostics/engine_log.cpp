#include "diagnostics/engine_log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace nimbra {
namespace {

constexpr std::string_view kMask = "<redacted>";

// Names whose values never reach a log line, in query strings and in headers.
constexpr std::array<std::string_view, 11> kCredentialQueryNames = {"api_key", "apikey", "access_token",
    "x-plex-token", "x-emby-token", "pw", "rawpw", "password", "token", "secret", "accesstoken"};
constexpr std::array<std::string_view, 8> kCredentialHeaderNames = {"authorization", "x-emby-authorization",
    "x-emby-token", "x-mediabrowser-token", "x-plex-token", "proxy-authorization", "cookie", "set-cookie"};

struct State {
    std::mutex mutex;
    EngineLog::Handler handler;
    EngineLog::StructuredHandler structuredHandler;
    EngineLog::SystemLogWriter systemWriter;
    bool debugEnabled = false;
    std::map<std::string, int> secretForms; // form -> registration count
    std::vector<std::string> formsLongestFirst;
    bool ffmpegInstalled = false;
};

State& state()
{
    static State* s = new State(); // never destroyed: threads may log during exit
    return *s;
}

void rebuildForms(State& s)
{
    s.formsLongestFirst.clear();
    for (const auto& [form, count] : s.secretForms)
        if (count > 0)
            s.formsLongestFirst.push_back(form);
    std::sort(s.formsLongestFirst.begin(), s.formsLongestFirst.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

bool unreserved(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string percentEncode(std::string_view text, bool lowerHex, bool spaceAsPlus)
{
    const char* hex = lowerHex ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ' && spaceAsPlus) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::vector<std::string> formsOf(std::string_view secret)
{
    std::vector<std::string> forms{std::string(secret), percentEncode(secret, false, false),
        percentEncode(secret, true, false), percentEncode(secret, false, true), percentEncode(secret, true, true)};
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

template <size_t N> bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names)
{
    for (auto n : names)
        if (equalsIgnoringCase(name, n))
            return true;
    return false;
}

bool nameChar(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '-';
}

bool startsWithIgnoringCase(std::string_view text, size_t at, std::string_view prefix)
{
    return text.size() >= at + prefix.size() && equalsIgnoringCase(text.substr(at, prefix.size()), prefix);
}

// The end of a query value starting at `k`: the next separator, plain or percent-encoded.
size_t queryValueEnd(std::string_view text, size_t k, bool encoded)
{
    while (k < text.size() && text[k] != '&' && text[k] != '#' && text[k] != '"' && text[k] != '\''
        && !std::isspace(static_cast<unsigned char>(text[k])) && !(encoded && startsWithIgnoringCase(text, k, "%26")))
        ++k;
    return k;
}

// "scheme://user:password@host": the user information goes.
size_t maskUserInfo(std::string_view text, size_t i, std::string& out)
{
    // `i` is at "://".
    size_t start = i + 3;
    size_t end = start;
    while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' && text[end] != '"'
        && text[end] != '\'' && !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    const size_t at = text.substr(start, end - start).rfind('@');
    out.append("://");
    if (at == std::string_view::npos || at == 0)
        return start;
    out.append(kMask).push_back('@');
    return start + at + 1;
}

// Replaces credential query values ("?api_key=...", "&X-Plex-Token=...", also percent-encoded
// inside a nested address: "%3Fapi_key%3D..."), credential header values ("Authorization: ...",
// "Cookie: ...", up to the end of the line, or a JSON-quoted "Authorization":"..."), and the
// user information of URLs ("//user:password@").
std::string maskCredentialValues(std::string text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 3, "://") == 0) {
            i = maskUserInfo(text, i, out);
            continue;
        }
        // A nested, percent-encoded address: "%3Fname%3Dvalue" or "%26name%3Dvalue".
        if (text[i] == '%' && (startsWithIgnoringCase(text, i, "%3F") || startsWithIgnoringCase(text, i, "%26"))) {
            size_t j = i + 3;
            while (j < text.size() && nameChar(static_cast<unsigned char>(text[j])))
                ++j;
            const std::string_view name(text.data() + i + 3, j - i - 3);
            if (!name.empty() && startsWithIgnoringCase(text, j, "%3D") && isOneOf(name, kCredentialQueryNames)) {
                const size_t k = queryValueEnd(text, j + 3, true);
                out.append(text, i, j + 3 - i);
                if (k > j + 3)
                    out.append(kMask);
                i = k;
                continue;
            }
        }
        const bool atNameStart = (i == 0 || !nameChar(static_cast<unsigned char>(text[i - 1])));
        if (atNameStart && nameChar(static_cast<unsigned char>(text[i]))) {
            size_t j = i;
            while (j < text.size() && nameChar(static_cast<unsigned char>(text[j])))
                ++j;
            const std::string_view name(text.data() + i, j - i);
            const char before = i > 0 ? text[i - 1] : '\0';
            if (j < text.size() && text[j] == '=' && (before == '?' || before == '&' || before == ';')
                && isOneOf(name, kCredentialQueryNames)) {
                const size_t k = queryValueEnd(text, j + 1, false);
                out.append(name).push_back('=');
                if (k > j + 1)
                    out.append(kMask);
                i = k;
                continue;
            }
            if (j < text.size() && text[j] == ':' && isOneOf(name, kCredentialHeaderNames)) {
                size_t k = j + 1;
                while (k < text.size() && text[k] == ' ')
                    ++k;
                size_t end = k;
                while (end < text.size() && text[end] != '\r' && text[end] != '\n')
                    ++end;
                out.append(text, i, k - i);
                if (end > k)
                    out.append(kMask);
                i = end;
                continue;
            }
            // A JSON member: "Authorization": "MediaBrowser ... Token=\"...\"".
            if (before == '"' && j < text.size() && text[j] == '"'
                && (isOneOf(name, kCredentialHeaderNames) || isOneOf(name, kCredentialQueryNames))) {
                size_t k = j + 1;
                while (k < text.size() && text[k] == ' ')
                    ++k;
                if (k < text.size() && text[k] == ':') {
                    ++k;
                    while (k < text.size() && text[k] == ' ')
                        ++k;
                    if (k < text.size() && text[k] == '"') {
                        size_t end = k + 1;
                        while (end < text.size() && text[end] != '"')
                            end += text[end] == '\\' ? 2 : 1;
                        end = std::min(end, text.size());
                        out.append(text, i, k + 1 - i);
                        if (end > k + 1)
                            out.append(kMask);
                        i = end;
                        continue;
                    }
                }
            }
            out.append(name);
            i = j;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::string maskRegistered(std::string text, const std::vector<std::string>& forms)
{
    for (const auto& form : forms) {
        size_t pos = 0;
        while ((pos = text.find(form, pos)) != std::string::npos) {
            text.replace(pos, form.size(), kMask);
            pos += kMask.size();
        }
    }
    return text;
}

void writeStandardError(EngineLog::Category category, EngineLog::Level, const std::string& line)
{
    std::fprintf(stderr, "[nimbra:%.*s] %s\n", static_cast<int>(EngineLog::categoryName(category).size()),
        EngineLog::categoryName(category).data(), line.c_str());
}

void ffmpegCallback(void* avcl, int level, const char* fmt, va_list args)
{
    if (level > av_log_get_level())
        return;
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char line[2048];
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(avcl, level, fmt, copy, line, sizeof line, &printPrefix);
    va_end(copy);
    pending += line;
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
        std::string message = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (!message.empty())
            EngineLog::log(message, EngineLog::Category::ffmpeg,
                level <= AV_LOG_WARNING ? EngineLog::Level::info : EngineLog::Level::verbose);
    }
    if (pending.size() > 8192) { // a line without end: flush what we have
        EngineLog::log(pending, EngineLog::Category::ffmpeg, EngineLog::Level::verbose);
        pending.clear();
    }
}

// The layers below the diagnostics log through the platform's hook; the log takes it over as
// soon as this file is part of the program (the diagnostics library makes sure it always is).
struct HookInstaller {
    HookInstaller()
    {
        LogHook::install([](std::string_view message, LogCategory category, LogLevel level) {
            EngineLog::log(message, category, level);
        });
    }
};
const HookInstaller hookInstaller;

} // namespace

// Referenced by the diagnostics library's link options, so the static library always brings
// this file (and the hook installer above) into a program that links it.
extern "C" const int nimbra_engine_log_hook_anchor = 0;

std::string_view EngineLog::categoryName(Category category)
{
    switch (category) {
    case Category::engine:
        return "engine";
    case Category::ffmpeg:
        return "ffmpeg";
    case Category::session:
        return "session";
    case Category::muxer:
        return "muxer";
    case Category::demux:
        return "demux";
    case Category::hlsServer:
        return "hls.server";
    case Category::audioBridge:
        return "audio.bridge";
    case Category::swPlayback:
        return "sw.playback";
    case Category::scrub:
        return "scrub";
    }
    return "engine";
}

std::string_view toString(EngineLog::Category category)
{
    static constexpr std::string_view names[]
        = {"engine", "ffmpeg", "session", "muxer", "demux", "hlsServer", "audioBridge", "swPlayback", "scrub"};
    return names[static_cast<int>(category)];
}

std::string_view EngineLog::levelName(Level level)
{
    return level == Level::info ? "info" : "verbose";
}

std::string EngineLog::redact(std::string_view text)
{
    std::vector<std::string> forms;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        forms = s.formsLongestFirst;
    }
    return maskCredentialValues(maskRegistered(std::string(text), forms));
}

void EngineLog::log(std::string_view message, Category category, Level level)
{
    try {
        State& s = state();
        std::vector<std::string> forms;
        Handler handler;
        StructuredHandler structured;
        SystemLogWriter writer;
        bool debug;
        {
            std::lock_guard lock(s.mutex);
            forms = s.formsLongestFirst;
            writer = s.systemWriter;
            debug = s.debugEnabled;
            if (level == Level::info) {
                handler = s.handler;
                structured = s.structuredHandler;
            }
        }
        const std::string masked = maskCredentialValues(maskRegistered(std::string(message), forms));
        if (level == Level::info || debug) {
            if (writer)
                writer(category, level, masked);
            else
                writeStandardError(category, level, masked);
        }
        if (handler)
            handler(masked);
        if (structured)
            structured(Entry{category, level, masked});
    } catch (...) {
        // Logging never fails its caller.
    }
}

void EngineLog::setHandler(Handler handler)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.handler = std::move(handler);
}

void EngineLog::setStructuredHandler(StructuredHandler handler)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.structuredHandler = std::move(handler);
}

void EngineLog::setSystemLogWriter(SystemLogWriter writer)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.systemWriter = std::move(writer);
}

void EngineLog::setDebugLogEnabled(bool enabled)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.debugEnabled = enabled;
}

bool EngineLog::registerSecret(std::string_view secret)
{
    if (secret.empty())
        return false;
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& form : formsOf(secret))
        ++s.secretForms[form];
    rebuildForms(s);
    return true;
}

void EngineLog::unregisterSecret(std::string_view secret)
{
    if (secret.empty())
        return;
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& form : formsOf(secret)) {
        auto it = s.secretForms.find(form);
        if (it != s.secretForms.end() && --it->second <= 0)
            s.secretForms.erase(it);
    }
    rebuildForms(s);
}

void EngineLog::installFFmpegLogCallback()
{
    av_log_set_callback(&ffmpegCallback);
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.ffmpegInstalled = true;
}

bool EngineLog::isFFmpegLogCallbackInstalled()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.ffmpegInstalled;
}

} // namespace nimbra
