// The request handler of the local HLS server: one complete head in, one answer out, and
// whether the connection stays open.
#include "hls_server/hls_connection.h"
#include "hls_server/hls_local_server.h"
#include "hls_server/hls_origin_relay.h"
#include "hls_server/server_text.h"

#include "diagnostics/engine_log.h"
#include "platform/engine_clock.h"
#include "platform/url_types.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace nimbra {

namespace {

constexpr const char* kPlaylistType = "application/vnd.apple.mpegurl";
constexpr const char* kVideoType = "video/mp4";
const std::string kEmptyPlaylist = "#EXTM3U\n";

void logServer(const std::string& line, EngineLog::Level level = EngineLog::Level::info)
{
    EngineLog::log(line, EngineLog::Category::hlsServer, level);
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

std::optional<std::string> headerValue(const std::vector<std::string>& lines, const std::string& name)
{
    for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) {
        if (lines[i].size() > name.size() && lines[i][name.size()] == ':' &&
            toLower(lines[i].substr(0, name.size())) == name)
            return trimmedWhitespace(std::string_view(lines[i]).substr(name.size() + 1));
    }
    return std::nullopt;
}

// The header summary of the server's first request: names only, except a few harmless ones.
std::string headerSummary(const std::vector<std::string>& lines)
{
    static const std::vector<std::string> shown = {"accept", "host", "range", "user-agent", "x-playback-session-id"};
    std::string summary;
    for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) {
        std::string item;
        const auto colon = lines[i].find(':');
        if (colon == std::string::npos) {
            item = "?";
        } else {
            const std::string name = trimmedWhitespace(std::string_view(lines[i]).substr(0, colon));
            item = std::find(shown.begin(), shown.end(), toLower(name)) != shown.end() ? lines[i] : name;
        }
        if (!summary.empty())
            summary += " | ";
        summary += HLSLocalServer::escapeForLog(item, 256);
    }
    return summary;
}

// A non-negative decimal integer, all of the text.
std::optional<int> parseIndex(std::string_view text)
{
    int value = 0;
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool between(const std::string& path, std::string_view prefix, std::string_view suffix, std::string& inner)
{
    if (path.size() < prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    inner = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    return true;
}

std::vector<std::string> lastLines(const std::string& body, std::size_t count, bool fromEnd)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        auto end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        lines.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() <= count)
        return lines;
    return fromEnd ? std::vector<std::string>(lines.end() - count, lines.end())
                   : std::vector<std::string>(lines.begin(), lines.begin() + count);
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

} // namespace

bool HLSLocalServer::handleRequest(Connection& connection, const std::string& head)
{
    {
        std::lock_guard lock(_byteCounterLock);
        ++_requestCount;
    }
    const bool authenticated = connection.authenticated;
    if (!isValidUtf8(head)) {
        report("[HLSLocalServer] non-UTF8 request bytes (" + std::to_string(head.size()) + "B)", authenticated);
        return false;
    }
    const auto lines = splitLines(head);
    std::vector<std::string> parts;
    {
        std::size_t start = 0;
        const std::string& first = lines[0];
        while (start < first.size() && parts.size() < 3) {
            const auto space = first.find(' ', start);
            const auto end = (space == std::string::npos || parts.size() == 2) ? first.size() : space;
            if (end > start)
                parts.push_back(first.substr(start, end - start));
            start = end + 1;
        }
    }
    if (parts.size() < 2) {
        report("[HLSLocalServer] malformed request line: '" + escapeForLog(lines[0], 256) + "'", authenticated);
        return false;
    }
    const std::string& method = parts[0];
    const std::string& target = parts[1];
    const auto questionMark = target.find('?');
    const std::string path = target.substr(0, questionMark);
    const std::string query = questionMark == std::string::npos ? std::string() : target.substr(questionMark + 1);
    connection.headOnly = method == "HEAD";

    // The path token is checked on every request, also on an authenticated connection.
    const std::string tokenPrefix = "/" + _pathToken + "/";
    if (path.rfind(tokenPrefix, 0) != 0) {
        report("[HLSLocalServer] rejected request without a valid session token, -> 404: " +
                   escapeForLog(lines[0], 256),
               authenticated);
        write404(connection, "(no token)", "no session token");
        return false;
    }
    const std::string rest = path.substr(tokenPrefix.size() - 1);
    std::string routePath = rest;
    int generation = 0;
    {
        std::vector<std::string> pieces;
        std::size_t start = 1;
        const auto slash = rest.find('/', start);
        if (slash != std::string::npos) {
            pieces.push_back(rest.substr(start, slash - start));
            pieces.push_back(rest.substr(slash + 1));
            pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
        }
        std::string number;
        if (pieces.size() == 2 && pieces[0].rfind("live-", 0) == 0 && pieces[1].find('/') == std::string::npos) {
            const auto value = parseIndex(std::string_view(pieces[0]).substr(5));
            if (value && *value > 0) {
                routePath = "/" + pieces[1];
                generation = *value;
            }
        }
    }
    auto provider = _configuration.provider.lock();
    if (generation > (provider ? provider->livePlaylistEpoch() : 0))
        return write404(connection, rest, "unknown playlist generation");
    if (routePath == "/audio.m3u8")
        routePath = "/media.m3u8";

    std::string requestLine = method + " " + rest + (query.empty() ? "" : "?" + query);
    if (parts.size() > 2)
        requestLine += " " + parts[2];
    requestLine = escapeForLog(requestLine, 0);
    logServer("[HLSLocalServer] " + requestLine + " fd=" + std::to_string(connection.fd));
    bool newPeer = false;
    bool firstHeaders = false;
    {
        std::lock_guard lock(_stateLock);
        if (!connection.peer.empty())
            newPeer = _loggedPeers.insert(connection.peer).second;
        firstHeaders = !_loggedRequestHeaders;
        _loggedRequestHeaders = true;
    }
    if (newPeer)
        logServer("[HLSLocalServer] #227 client " + connection.peer + " first request: " + requestLine);
    if (firstHeaders)
        logServer("[HLSLocalServer] first request headers fd=" + std::to_string(connection.fd) + ": " +
                  headerSummary(lines));

    if (routePath == kRelayPath)
        return routeRelay(connection, routePath, query, head);
    if (routePath == "/master.m3u8" || routePath == "/master_hdr.m3u8") {
        const bool hdr = routePath == "/master_hdr.m3u8";
        if (!provider || !(provider->masterCodecs() || (!hdr && provider->masterPlaylistOverride())))
            return write404(connection, routePath, "no masterCodecs");
        std::optional<std::string> override = hdr ? std::nullopt : provider->masterPlaylistOverride();
        const std::string body = override ? *override : masterPlaylist(*provider, hdr);
        bool logBody = false;
        {
            std::lock_guard lock(_stateLock);
            bool& flag = hdr ? _loggedReducedMasterPlaylist : _loggedMasterPlaylist;
            logBody = !flag;
            flag = true;
        }
        if (logBody)
            logServer("[HLSLocalServer] " + std::string(hdr ? routePath + " body:\n" : "master.m3u8 body:\n") + body);
        return write200(connection, routePath, body, kPlaylistType);
    }
    if (routePath == "/media.m3u8")
        return routeMediaPlaylist(connection, routePath, query, generation);
    if (routePath.rfind("/subs_", 0) == 0) {
        const auto parsed = parseSubtitlePath(routePath);
        const bool playlist = routePath.size() > 5 && routePath.compare(routePath.size() - 5, 5, ".m3u8") == 0;
        if (playlist) {
            if (!parsed || parsed->second || !provider)
                return write404(connection, routePath, "unparseable subtitle playlist path");
            logServer("[HLSLocalServer] subtitle rendition selected: subs_" + std::to_string(parsed->first) +
                      ".m3u8 fetched");
            return write200(connection, routePath, subtitlePlaylist(*provider, parsed->first, generation),
                            kPlaylistType);
        }
        if (routePath.size() > 4 && routePath.compare(routePath.size() - 4, 4, ".vtt") == 0) {
            std::optional<std::string> text;
            if (parsed && parsed->second && provider)
                text = provider->subtitleSegmentText(parsed->first, *parsed->second);
            if (!text)
                return write404(connection, routePath, "no subtitle segment for " + routePath);
            std::size_t cues = 0;
            for (auto at = text->find("-->"); at != std::string::npos; at = text->find("-->", at + 3))
                ++cues;
            const std::string ord = std::to_string(parsed->first);
            const std::string seg = std::to_string(*parsed->second);
            if (cues == 0)
                logServer("[HLSLocalServer] served an EMPTY subtitle .vtt ord=" + ord + " seg=" + seg +
                          " bytes=" + std::to_string(text->size()) +
                          "; the receiver caches this segment as it is and never asks again");
            else
                logServer("[HLSLocalServer] served subtitle .vtt ord=" + ord + " seg=" + seg +
                              " bytes=" + std::to_string(text->size()) + " cues=" + std::to_string(cues),
                          EngineLog::Level::verbose);
            return write200(connection, routePath, *text, "text/vtt");
        }
    }
    if (routePath == "/iframe.m3u8")
        return routeIFramePlaylist(connection, routePath);
    if (routePath == "/iframe_init.mp4") {
        auto bytes = provider ? provider->iFrameInitSegment() : std::nullopt;
        if (!bytes || bytes->empty())
            return write404(connection, routePath, "I-frame init unavailable");
        return write200(connection, routePath, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                        kVideoType);
    }
    std::string inner;
    if (between(routePath, "/iframe", ".mp4", inner)) {
        const auto index = parseIFrameFragmentIndex(routePath);
        auto bytes = (index && provider) ? provider->iFrameSegment(*index) : std::nullopt;
        if (!bytes || bytes->empty())
            return write404(connection, routePath, "no I-frame for " + routePath);
        return write200(connection, routePath, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                        kVideoType);
    }
    if (routePath == "/init.mp4") {
        {
            std::lock_guard lock(_stateLock);
            _servedMediaBytes = true;
        }
        auto bytes = provider ? provider->initSegment() : std::nullopt;
        if (!bytes || bytes->empty())
            return write404(connection, routePath, "init.mp4 empty (provider not ready?)");
        return write200(connection, routePath, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                        kVideoType);
    }
    if (between(routePath, "/init", ".mp4", inner)) {
        const auto version = parseIndex(inner);
        if (version && *version > 0) {
            auto bytes = provider ? provider->initSegment(*version) : std::nullopt;
            if (!bytes || bytes->empty())
                return write404(connection, routePath, "init" + inner + ".mp4 not available");
            return write200(connection, routePath,
                            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), kVideoType);
        }
    }
    if (between(routePath, "/seg", ".mp4", inner))
        return deliverMediaSegment(connection, routePath);
    return write404(connection, routePath, "unknown path");
}

bool HLSLocalServer::routeRelay(Connection& connection, const std::string& routePath, const std::string& query,
                                const std::string& head)
{
    const auto& relay = _configuration.relay;
    if (!relay)
        return write404(connection, routePath, "no relay mounted");
    const std::uint16_t listening = port();
    const auto lines = splitLines(head);
    HLSOriginRelay::HeadWriter writeHead = [this, &connection, routePath](int status, const std::string& type,
                                                                         const std::optional<std::string>& range,
                                                                         std::int64_t length) {
        logServer("[HLSLocalServer] -> " + std::to_string(status) + " relay stream bytes=" + std::to_string(length) +
                      " type=" + type,
                  EngineLog::Level::verbose);
        return writeAll(connection, HLSOriginRelay::responseHead(status, type, range, length), routePath + " [header]");
    };
    HLSOriginRelay::BodyWriter writeBody = [this, &connection, routePath](std::string_view bytes) {
        if (connection.headOnly)
            return true;
        return writeAll(connection, bytes, routePath);
    };
    auto outcome = relay->handleRelayRequest(query, headerValue(lines, "host"), headerValue(lines, "range"), listening,
                                             _pathToken, writeHead, writeBody);
    if (!outcome)
        return write404(connection, routePath, "relay names no origin");
    if (auto* streamed = std::get_if<HLSOriginRelay::Streamed>(&*outcome))
        return streamed->ok;
    const auto& response = std::get<HLSOriginRelay::Response>(*outcome);
    logServer("[HLSLocalServer] -> " + std::to_string(response.status) +
                  " relay bytes=" + std::to_string(response.body.size()) + " type=" + response.contentType,
              EngineLog::Level::verbose);
    if (!writeAll(connection,
                  HLSOriginRelay::responseHead(response.status, response.contentType, response.contentRange,
                                               static_cast<std::int64_t>(response.body.size())),
                  routePath + " [header]"))
        return false;
    if (response.body.empty() || connection.headOnly)
        return true;
    return writeAll(connection, response.body, routePath);
}

bool HLSLocalServer::routeMediaPlaylist(Connection& connection, const std::string& routePath, const std::string& query,
                                        int epoch)
{
    auto provider = _configuration.provider.lock();
    std::optional<bool> listing;
    if (provider) {
        std::lock_guard lock(_stateLock);
        listing = provider->vodListingComplete();
    }
    const bool live = provider && !listing.has_value();
    if (live) {
        if (const auto msn = parseBlockingReloadMSN(query)) {
            if (provider->canBlockReload() && !provider->awaitMediaSequence(*msn, provider->blockingReloadTimeout()))
                return write503(connection, routePath, "blocking reload msn=" + std::to_string(*msn) + " unsatisfiable");
        } else {
            const auto floor = provider->liveHoldBackFloor();
            provider->awaitLiveStartup(std::max(floor ? *floor + 15 : 30.0, 30.0));
        }
    } else if (provider && listing == false) {
        provider->awaitFirstListedSegment(30);
    }
    const std::string body = provider ? mediaPlaylist(*provider, epoch, _configuration.subResourceBaseURL) : kEmptyPlaylist;
    bool logIt = false;
    {
        std::lock_guard lock(_stateLock);
        logIt = !_loggedMediaPlaylist;
        _loggedMediaPlaylist = true;
        ++_mediaPlaylistBuildCount;
        logIt = logIt || (live && _mediaPlaylistBuildCount % 10 == 0);
    }
    if (logIt) {
        logServer("[HLSLocalServer] media.m3u8 head:\n" + joinLines(lastLines(body, 8, false)), EngineLog::Level::verbose);
        logServer("[HLSLocalServer] media.m3u8 tail:\n" + joinLines(lastLines(body, 6, true)), EngineLog::Level::verbose);
    }
    return write200(connection, routePath, body, kPlaylistType);
}

bool HLSLocalServer::routeIFramePlaylist(Connection& connection, const std::string& routePath)
{
    auto provider = _configuration.provider.lock();
    if (!provider || !provider->hasIFrameRendition())
        return write404(connection, routePath, "no I-frame rendition");
    const auto format = provider->iFrameRenditionFormat();
    if (format && format->kind == IFrameRenditionFormat::Kind::jpeg) {
        // JPEG stills are offered only once the main rendition plays.
        const double until = nowSeconds() + 3;
        bool served = false;
        bool stopping = false;
        for (;;) {
            {
                std::lock_guard lock(_stateLock);
                served = _servedMediaBytes;
                stopping = _shouldStop;
            }
            if (served || stopping || nowSeconds() >= until)
                break;
            _clock->sleepFor(std::chrono::milliseconds(25));
        }
        if (!served) {
            if (!stopping) {
                std::lock_guard lock(_stateLock);
                _iFrameRenditionWithheld = true;
            }
            logServer("[HLSLocalServer] i-frame rendition withheld: no media segment requested within 3.0s, so the "
                      "HDR variant was refused");
            return write404(connection, routePath, "main variant not playing");
        }
    }
    return write200(connection, routePath, iFramePlaylist(*provider, _configuration.subResourceBaseURL), kPlaylistType);
}

} // namespace nimbra
