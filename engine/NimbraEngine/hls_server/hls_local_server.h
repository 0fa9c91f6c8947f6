#pragma once

#include "hls_server/log_throttle.h"
#include "hls_server/segment_provider.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace nimbra {

class EngineClock;
class Executor;
class HLSOriginRelay;

// A start failure of the local server, with the errno of the failing call.
class HLSLocalServerError : public std::runtime_error {
public:
    enum class Kind { socketCreate, bind, listen, getsockname };
    HLSLocalServerError(Kind kind, int errnoValue);
    Kind kind() const { return _kind; }
    int errnoValue() const { return _errno; }

private:
    Kind _kind;
    int _errno;
};

// The engine's own HTTP/1.1 server for a local HLS presentation: playlists, initialisation and
// media segments, subtitle and I-frame renditions, and the origin relay. It listens on an
// ephemeral loopback port; every served path begins with a random 32-hex path token, and a
// request without it gets an empty 404 and a closed connection.
//
// Sockets are read on the engine's HLS network thread (request heads under deadlines on the
// injectable clock); each complete head is answered on the blocking pool, because answers may
// wait in the provider. Bytes after a head are kept as the start of the next request.
class HLSLocalServer : public std::enable_shared_from_this<HLSLocalServer> {
public:
    struct Configuration {
        std::weak_ptr<HLSSegmentProvider> provider;
        // Base of the segment URIs written into playlists; none: relative to the playlist.
        std::optional<std::string> subResourceBaseURL;
        std::shared_ptr<HLSOriginRelay> relay;
        // Time from accept within which the first request head must be complete.
        double unauthenticatedHeadDeadline = 10;
        // None: the shared engine clock.
        std::shared_ptr<EngineClock> clock;
        // Where answers run (they may block in the provider); none: the shared blocking pool.
        std::shared_ptr<Executor> answerExecutor;
    };

    static constexpr int kConnectionSlots = 32;
    static constexpr int kNonLoopbackConnectionSlots = 24;
    static constexpr std::size_t kMaximumHeadBytes = 8192;
    static constexpr std::size_t kFileCopyChunk = 262144;
    static inline constexpr std::string_view kRelayPath = "/nimbra-origin-relay";

    static std::shared_ptr<HLSLocalServer> create(Configuration configuration);
    ~HLSLocalServer();
    HLSLocalServer(const HLSLocalServer&) = delete;
    HLSLocalServer& operator=(const HLSLocalServer&) = delete;

    // Opens, binds (127.0.0.1, port 0) and listens; throws HLSLocalServerError.
    void start();
    // Stops listening and shuts every open connection down; start may follow again.
    void stop();

    const std::string& pathToken() const { return _pathToken; }
    std::uint16_t port() const;
    std::optional<std::string> playbackURL() const;
    std::optional<std::string> mediaPlaylistURL() const;
    std::optional<std::string> hdrMasterPlaylistURL() const;
    // The relay URL of an origin URL; admits the origin. None without a relay, when not
    // listening or when the URL cannot be sealed.
    std::optional<std::string> relayURL(const std::string& originUrl) const;
    // "live-<epoch>/" or empty.
    std::string livePathPrefix() const;
    // A URL of this server moved into the current live generation; none when it does not apply.
    std::optional<std::string> currentLiveGenerationURL(const std::string& url) const;

    // 16 bytes of the system's secure random source as 32 lower-case hex characters.
    static std::string makePathToken();

    std::int64_t lifetimeBytesSent() const;
    std::int64_t requestCount() const;
    std::int64_t lifetimeSendfileBytes() const;
    bool iFrameRenditionWithheld() const;
    bool servedMediaBytes() const;
    std::size_t connectionCount() const;

    // Playlist writers (pure functions of the provider's answers; see hls_playlists.cpp).
    static std::string videoCodecTags(const std::string& codecs);
    static std::string masterPlaylist(HLSSegmentProvider& provider, bool hdrVariant);
    static std::string mediaPlaylist(HLSSegmentProvider& provider, int epoch,
                                     const std::optional<std::string>& subResourceBaseURL);
    static std::string subtitlePlaylist(HLSSegmentProvider& provider, int ordinal, int epoch);
    static std::string iFramePlaylist(HLSSegmentProvider& provider,
                                      const std::optional<std::string>& subResourceBaseURL);
    static std::optional<int> parseBlockingReloadMSN(std::string_view query);
    static std::optional<std::pair<int, std::optional<int>>> parseSubtitlePath(std::string_view path);
    static std::optional<int> parseIFrameFragmentIndex(std::string_view path);

    // A peer's text for a log line: control characters as "\xNN", cut after `limit` characters
    // (0: no limit) with "...".
    static std::string escapeForLog(std::string_view text, std::size_t limit);

    struct Connection;

private:
    explicit HLSLocalServer(Configuration configuration);

    // Connection flow (hls_local_server.cpp).
    void acceptNext(std::uint64_t generation);
    void admit(std::shared_ptr<Connection> connection);
    void readHead(const std::shared_ptr<Connection>& connection, double deadline);
    void continueReading(const std::shared_ptr<Connection>& connection);
    void failHead(const std::shared_ptr<Connection>& connection, const std::string& line, bool levelFollowsAuth);
    void dispatch(const std::shared_ptr<Connection>& connection, std::string head);
    void closeConnection(const std::shared_ptr<Connection>& connection);
    // Logs at info when authenticated, else through the stranger throttle.
    void report(const std::string& line, bool authenticated);
    double nowSeconds() const;

    // Routing (hls_request_router.cpp).
    bool handleRequest(Connection& connection, const std::string& head);
    bool routeRelay(Connection& connection, const std::string& routePath, const std::string& query,
                    const std::string& head);
    bool routeMediaPlaylist(Connection& connection, const std::string& routePath, const std::string& query,
                            int epoch);
    bool routeIFramePlaylist(Connection& connection, const std::string& routePath);

    // Writers and segment delivery (hls_response_writer.cpp).
    bool writeAll(Connection& connection, std::string_view bytes, const std::string& tag);
    bool write200(Connection& connection, const std::string& routePath, std::string_view body,
                  const std::string& contentType);
    bool write404(Connection& connection, const std::string& routePath, const std::string& reason);
    bool write503(Connection& connection, const std::string& routePath, const std::string& reason);
    bool writeChunk(Connection& connection, const std::string& routePath, std::string_view bytes);
    bool writeFinalChunk(Connection& connection, const std::string& routePath);
    bool deliverMediaSegment(Connection& connection, const std::string& routePath);
    bool answerFromFile(Connection& connection, const std::string& routePath, int index,
                        const std::string& file, int& status);
    bool streamProgressive(Connection& connection, const std::string& routePath, ProgressiveSegmentSource& source);
    void countBytes(std::int64_t bytes, bool fromFile);

    const std::string _pathToken;
    const Configuration _configuration;
    std::shared_ptr<EngineClock> _clock;
    std::shared_ptr<Executor> _answers;
    struct Listener;

    mutable std::mutex _byteCounterLock;
    std::int64_t _lifetimeBytesSent = 0;
    std::int64_t _requestCount = 0;
    std::int64_t _lifetimeSendfileBytes = 0;

    mutable std::mutex _stateLock;
    std::uint16_t _port = 0;
    std::shared_ptr<Listener> _listener;
    bool _shouldStop = false;
    std::uint64_t _listenGeneration = 0;
    std::set<std::shared_ptr<Connection>> _connections;
    bool _tokenRegistered = false;
    bool _loggedMasterPlaylist = false;
    bool _servedMediaBytes = false;
    bool _iFrameRenditionWithheld = false;
    bool _loggedReducedMasterPlaylist = false;
    bool _loggedMediaPlaylist = false;
    bool _loggedRequestHeaders = false;
    std::set<std::string> _loggedPeers;
    int _mediaPlaylistBuildCount = 0;
    int _liveConnections = 0;
    int _liveNonLoopbackConnections = 0;
    LogThrottle _acceptFailureLog;
    LogThrottle _refusalLog;
    LogThrottle _strangerLog;
};

} // namespace nimbra
