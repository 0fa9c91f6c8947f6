// What the local HLS server writes on a connection: response heads, chunked framing, and the
// delivery of media segments from a finished file, whole bytes, or a segment still being cut.
#include "hls_server/hls_connection.h"
#include "hls_server/hls_local_server.h"

#include "diagnostics/engine_log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace nimbra {

namespace {

constexpr const char* kVideoType = "video/mp4";

void logServer(const std::string& line, EngineLog::Level level = EngineLog::Level::info)
{
    EngineLog::log(line, EngineLog::Category::hlsServer, level);
}

// Waits until the socket takes more bytes (the network thread keeps sockets non-blocking).
bool waitWritable(int fd)
{
    pollfd entry{fd, POLLOUT, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, -1);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Repeats `attempt` (one send call) until `done` answers true, retrying interrupted calls and
// waiting while the socket's buffer is full. 1 on success, else the failing call's answer (0,
// or -1 with errno set).
template <class Attempt, class Done>
ssize_t sendUntil(int fd, Attempt attempt, Done done)
{
    while (!done()) {
        const ssize_t n = attempt();
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable(fd))
            continue;
        return n;
    }
    return 1;
}

std::string chunkedHead(const std::string& contentType)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
           "\r\nTransfer-Encoding: chunked\r\nAccess-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\n"
           "Connection: keep-alive\r\n\r\n";
}

std::string_view asText(const SharedBytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.bytes.data()), bytes.bytes.size()};
}

// Which of the connection thread and the provider's slow-serve timer writes the chunked head of
// one media segment. The head is written while holding the lock, so the body never overtakes it.
struct EarlyHeaderState {
    std::mutex lock;
    bool sent = false;
    bool requestEnded = false;
};

} // namespace

void HLSLocalServer::countBytes(std::int64_t bytes, bool fromFile)
{
    std::lock_guard lock(_byteCounterLock);
    _lifetimeBytesSent += bytes;
    if (fromFile)
        _lifetimeSendfileBytes += bytes;
}

bool HLSLocalServer::writeAll(Connection& connection, std::string_view bytes, const std::string& tag)
{
    std::lock_guard writing(connection.writeLock);
    std::size_t sent = 0;
    const ssize_t result = sendUntil(
        connection.fd,
        [&] {
            const ssize_t n = ::send(connection.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            return n;
        },
        [&] { return sent >= bytes.size(); });
    if (result <= 0) {
        if (result == 0)
            logServer("[HLSLocalServer] send returned 0 for " + tag);
        else
            logServer("[HLSLocalServer] send failed for " + tag + ": errno=" + std::to_string(errno));
        return false;
    }
    countBytes(static_cast<std::int64_t>(bytes.size()), false);
    return true;
}

bool HLSLocalServer::write200(Connection& connection, const std::string& routePath, std::string_view body,
                              const std::string& contentType)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                             "\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nAccess-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n";
    logServer("[HLSLocalServer] -> 200 " + routePath + " bytes=" + std::to_string(body.size()) + " type=" + contentType,
              EngineLog::Level::verbose);
    if (!writeAll(connection, head, routePath + " [header]"))
        return false;
    if (body.empty() || connection.headOnly)
        return true;
    return writeAll(connection, body, routePath);
}

bool HLSLocalServer::write404(Connection& connection, const std::string& routePath, const std::string& reason)
{
    logServer("[HLSLocalServer] -> 404 " + routePath + " reason=" + reason);
    return writeAll(connection, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n",
                    routePath + " [header]");
}

bool HLSLocalServer::write503(Connection& connection, const std::string& routePath, const std::string& reason)
{
    logServer("[HLSLocalServer] -> 503 " + routePath + " reason=" + reason);
    return writeAll(connection,
                    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\n"
                    "Cache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n",
                    routePath + " [header]");
}

bool HLSLocalServer::writeChunk(Connection& connection, const std::string& routePath, std::string_view bytes)
{
    char size[24];
    const auto [end, error] = std::to_chars(size, size + sizeof size - 2, bytes.size(), 16);
    std::string sizeLine(size, end);
    sizeLine += "\r\n";
    return writeAll(connection, sizeLine, routePath + " [chunk size]") && writeAll(connection, bytes, routePath) &&
           writeAll(connection, "\r\n", routePath + " [chunk trailer]");
}

bool HLSLocalServer::writeFinalChunk(Connection& connection, const std::string& routePath)
{
    return writeAll(connection, "0\r\n\r\n", routePath + " [chunk final]");
}

bool HLSLocalServer::deliverMediaSegment(Connection& connection, const std::string& routePath)
{
    {
        std::lock_guard lock(_stateLock);
        _servedMediaBytes = true;
    }
    const std::string text = routePath.substr(4, routePath.size() - 8);
    int index = -1;
    {
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
        if (!digits || error != std::errc() || end != text.data() + text.size())
            return write404(connection, routePath, "unparseable seg index '" + text + "'");
    }
    auto provider = _configuration.provider.lock();
    const std::string n = std::to_string(index);

    if (provider) {
        if (auto file = provider->segmentFileURL(index)) {
            int status = 0;
            const bool keep = answerFromFile(connection, routePath, index, file->string(), status);
            if (status == 200)
                provider->segmentServed(index, keep);
            else if (status == 404)
                provider->segmentServed(index, false);
            return keep;
        }
    }

    auto state = std::make_shared<EarlyHeaderState>();
    SegmentFetch fetch;
    if (provider) {
        std::weak_ptr<HLSLocalServer> weak = weak_from_this();
        Connection* target = &connection;
        fetch = provider->fetchSegment(index, [weak, state, target, n] {
            auto self = weak.lock();
            if (!self)
                return;
            std::lock_guard lock(state->lock);
            if (state->sent || state->requestEnded)
                return;
            state->sent = true;
            logServer("[HLSLocalServer] seg" + n + ": slow serve, sending early chunked header");
            self->writeAll(*target, chunkedHead(kVideoType), " [early header]");
        });
    }
    std::unique_lock stateLock(state->lock);
    state->requestEnded = true;
    const bool headSent = state->sent;
    state->sent = true;
    stateLock.unlock();

    if (auto* progressive = std::get_if<std::shared_ptr<ProgressiveSegmentSource>>(&fetch)) {
        if (!headSent && !writeAll(connection, chunkedHead(kVideoType), " [progressive header]")) {
            provider->segmentServed(index, false);
            return false;
        }
        if (connection.headOnly) {
            provider->segmentServed(index, false);
            return true;
        }
        const bool delivered = streamProgressive(connection, routePath, **progressive);
        provider->segmentServed(index, delivered);
        return delivered;
    }
    const SharedBytes* bytes = std::get_if<SharedBytes>(&fetch);
    const bool hasBytes = bytes && !bytes->empty();
    if (headSent) {
        if (!hasBytes) {
            logServer("[HLSLocalServer] seg" + n + ": early-header serve missed; closing connection for AVPlayer retry");
            provider->segmentServed(index, false);
            return false;
        }
        logServer("[HLSLocalServer] -> 200 " + routePath + " bytes=" + std::to_string(bytes->size()) +
                      " type=video/mp4 [chunked, early header]",
                  EngineLog::Level::verbose);
        const bool ok = connection.headOnly ||
                        (writeChunk(connection, routePath, asText(*bytes)) && writeFinalChunk(connection, routePath));
        provider->segmentServed(index, ok);
        return ok;
    }
    if (hasBytes) {
        const bool ok = write200(connection, routePath, asText(*bytes), kVideoType);
        provider->segmentServed(index, ok);
        return ok;
    }
    const int count = provider ? provider->segmentCount() : -1;
    const std::string reason = "segment[" + n + "] empty (segmentCount=" + std::to_string(count) + ")";
    if (count > 0 && index < count)
        return write503(connection, routePath, reason);
    const bool ok = write404(connection, routePath, reason);
    if (provider)
        provider->segmentServed(index, false);
    return ok;
}

bool HLSLocalServer::answerFromFile(Connection& connection, const std::string& routePath, int index,
                                    const std::string& file, int& status)
{
    struct stat info {};
    const int fileFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fileFd < 0 || ::fstat(fileFd, &info) != 0 || info.st_size <= 0) {
        if (fileFd >= 0)
            ::close(fileFd);
        const std::string reason = "file " + file.substr(file.rfind('/') + 1) + " missing or empty";
        auto provider = _configuration.provider.lock();
        const int count = provider ? provider->segmentCount() : -1;
        if (count > 0 && index >= 0 && index < count) {
            status = 503;
            return write503(connection, routePath, reason);
        }
        status = 404;
        return write404(connection, routePath, reason);
    }
    status = 200;
    const auto size = static_cast<std::int64_t>(info.st_size);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + std::to_string(size) +
                             "\r\nAccess-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n";
    logServer("[HLSLocalServer] -> 200 " + routePath + " bytes=" + std::to_string(size) + " type=video/mp4 [filestream]",
              EngineLog::Level::verbose);
    if (!writeAll(connection, head, routePath + " [header]") || connection.headOnly) {
        ::close(fileFd);
        return connection.headOnly;
    }
    // The kernel copies the file straight to the socket, at most one chunk per call.
    std::lock_guard writing(connection.writeLock);
    off_t offset = 0;
    const ssize_t result = sendUntil(
        connection.fd,
        [&] {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, kFileCopyChunk));
            return ::sendfile(connection.fd, fileFd, &offset, want);
        },
        [&] { return offset >= size; });
    const bool ok = result > 0;
    if (result == 0)
        logServer("[HLSLocalServer] short file " + routePath + ": sent=" + std::to_string(offset) +
                  " expected=" + std::to_string(size));
    else if (result < 0)
        logServer("[HLSLocalServer] send failed " + routePath + ": errno=" + std::to_string(errno) +
                  " sent=" + std::to_string(offset));
    ::close(fileFd);
    if (ok)
        countBytes(size, true);
    return ok;
}

bool HLSLocalServer::streamProgressive(Connection& connection, const std::string& routePath,
                                       ProgressiveSegmentSource& source)
{
    std::int64_t total = 0;
    for (;;) {
        ProgressiveRead read = source.read(kFileCopyChunk, 0.02, 60);
        switch (read.kind) {
        case ProgressiveRead::Kind::chunk: {
            if (read.bytes.empty())
                continue;
            if (!writeChunk(connection, routePath,
                            std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size())))
                return false;
            total += static_cast<std::int64_t>(read.bytes.size());
            if (auto provider = _configuration.provider.lock())
                provider->noteProgressiveChunkServed(source.index());
            break;
        }
        case ProgressiveRead::Kind::finished:
            logServer("[HLSLocalServer] -> 200 " + routePath + " bytes=" + std::to_string(total) +
                          " type=video/mp4 [progressive]",
                      EngineLog::Level::verbose);
            return writeFinalChunk(connection, routePath);
        case ProgressiveRead::Kind::abandoned:
            logServer("[HLSLocalServer] " + routePath + ": the producer abandoned this segment after " +
                      std::to_string(total) + " B sent; closing so AVPlayer asks for it again");
            return false;
        }
    }
}

} // namespace nimbra
