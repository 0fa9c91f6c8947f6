// One connection of the fake server: TLS handshake, request parsing, scripted response writing.
#include "fake_http_internal.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

namespace orvane::testing::detail {

namespace {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 512u * 1024 * 1024;

// A blocking byte stream over a socket, optionally through TLS.
class Stream {
public:
    Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

    // >0 bytes read, 0 end of stream, <0 error.
    long readSome(char* data, std::size_t size)
    {
        if (ssl_) {
            const int n = SSL_read(ssl_, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
            if (n > 0)
                return n;
            return SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
        for (;;) {
            const ssize_t n = ::recv(fd_, data, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            return static_cast<long>(n);
        }
    }

    bool writeAll(std::string_view bytes)
    {
        while (!bytes.empty()) {
            long n;
            if (ssl_) {
                n = SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30)));
            } else {
                n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
            }
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_;
};

// Buffered reading of lines and exact byte counts.
class Reader {
public:
    explicit Reader(Stream& stream) : stream_(stream) {}

    bool fill()
    {
        char chunk[16 * 1024];
        const long n = stream_.readSome(chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    // The head up to and including the blank line; nullopt on end of stream or oversize
    // (`tooLarge` tells which).
    std::optional<std::string> readHead(bool& tooLarge)
    {
        tooLarge = false;
        for (;;) {
            // Tolerate stray blank lines between pipelined requests.
            while (buffer_.starts_with("\r\n"))
                buffer_.erase(0, 2);
            const auto end = buffer_.find("\r\n\r\n");
            if (end != std::string::npos && end + 4 > kMaxHeadBytes) {
                tooLarge = true;
                return std::nullopt;
            }
            if (end != std::string::npos) {
                std::string head = buffer_.substr(0, end + 4);
                buffer_.erase(0, end + 4);
                return head;
            }
            if (buffer_.size() > kMaxHeadBytes) {
                tooLarge = true;
                return std::nullopt;
            }
            if (!fill())
                return std::nullopt;
        }
    }

    std::optional<std::string> readLine()
    {
        for (;;) {
            const auto end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return line;
            }
            if (buffer_.size() > kMaxHeadBytes || !fill())
                return std::nullopt;
        }
    }

    bool readExact(std::size_t count, std::string& out)
    {
        while (buffer_.size() < count) {
            if (!fill())
                return false;
        }
        out.append(buffer_, 0, count);
        buffer_.erase(0, count);
        return true;
    }

private:
    Stream& stream_;
    std::string buffer_;
};

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool parseHead(const std::string& head, RecordedRequest& request)
{
    std::string_view rest = head;
    auto nextLine = [&]() -> std::string_view {
        const auto end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        return line;
    };
    const std::string_view requestLine = nextLine();
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = requestLine.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1)
        return false;
    request.method = std::string(requestLine.substr(0, sp1));
    request.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    request.httpVersion = std::string(requestLine.substr(sp2 + 1));
    if (request.method.empty() || request.target.empty() || !request.httpVersion.starts_with("HTTP/1."))
        return false;
    for (;;) {
        const std::string_view line = nextLine();
        if (line.empty())
            break;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return false;
        request.headers.add(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
    }
    // An absolute-form target ("http://host/path") is reduced to its path for routing.
    if (!request.target.starts_with("/")) {
        const auto scheme = request.target.find("://");
        if (scheme != std::string::npos) {
            const auto slash = request.target.find('/', scheme + 3);
            request.target = slash == std::string::npos ? "/" : request.target.substr(slash);
        }
    }
    splitTarget(request);
    return true;
}

bool readChunkedBody(Reader& reader, std::string& body)
{
    for (;;) {
        auto line = reader.readLine();
        if (!line)
            return false;
        const std::string_view sizeText = trim(std::string_view(*line).substr(0, line->find(';')));
        std::size_t size = 0;
        const auto [ptr, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
        if (ec != std::errc() || ptr != sizeText.data() + sizeText.size() || body.size() + size > kMaxBodyBytes)
            return false;
        if (size == 0)
            break;
        std::string crlf;
        if (!reader.readExact(size, body) || !reader.readExact(2, crlf) || crlf != "\r\n")
            return false;
    }
    // Trailers are read and dropped.
    for (;;) {
        auto line = reader.readLine();
        if (!line)
            return false;
        if (line->empty())
            return true;
    }
}

std::string clientSubject(SSL* ssl)
{
    X509* cert = SSL_get0_peer_certificate(ssl);
    return cert ? subjectText(cert) : std::string();
}

bool bodyAllowed(int status, const std::string& method)
{
    return method != "HEAD" && status >= 200 && status != 204 && status != 304;
}

enum class After { KeepAlive, Close, Reset };

} // namespace

// Writes one scripted response. Returns what to do with the connection afterwards.
static After writeResponse(ServerCore& core, Stream& stream, const RecordedRequest& request,
                           const Response& response, bool clientWantsClose)
{
    if (response.stallBeforeHead && !core.holdStall())
        return After::Close;
    if (response.headDelay.count() > 0 && !core.pause(response.headDelay))
        return After::Close;

    const bool withBody = bodyAllowed(response.statusCode, request.method);
    const bool chunked = response.isChunked && withBody;
    const bool close = clientWantsClose || response.closeAfterResponse || response.endByClose;

    std::string head = request.httpVersion == "HTTP/1.0" ? "HTTP/1.0 " : "HTTP/1.1 ";
    head += std::to_string(response.statusCode) + " "
        + (response.reason.empty() ? standardReason(response.statusCode) : response.reason) + "\r\n";
    for (const auto& h : response.headers)
        head += h.name + ": " + h.value + "\r\n";
    const bool lengthAllowed = response.statusCode >= 200 && response.statusCode != 204 && response.statusCode != 304;
    if (!chunked && !response.endByClose && !response.omitContentLength && lengthAllowed
        && !response.headers.has("Content-Length"))
        head += "Content-Length: " + std::to_string(response.bodyBytes.size()) + "\r\n";
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    if (close && !response.headers.has("Connection"))
        head += "Connection: close\r\n";
    head += "\r\n";
    if (!stream.writeAll(head))
        return After::Close;
    if (!withBody)
        return close ? After::Close : After::KeepAlive;

    const std::string& body = response.bodyBytes;
    if (chunked && response.neverEnds && !body.empty()) {
        char hex[32];
        auto [p, ec] = std::to_chars(hex, hex + sizeof hex, body.size(), 16);
        (void)ec;
        const std::string chunk = std::string(hex, p) + "\r\n" + body + "\r\n";
        while (stream.writeAll(chunk)) {
            if (response.chunkDelay.count() > 0 && !core.pause(response.chunkDelay))
                break;
        }
        return After::Close;
    }
    std::optional<std::size_t> cut;
    for (auto limit : {response.resetAfterBytes, response.closeAfterBytes, response.stallAfterBytes}) {
        if (limit)
            cut = std::min(cut.value_or(*limit), *limit);
    }

    // Writes payload bytes, honouring the throttle; framing is written separately.
    auto writePayload = [&](std::string_view bytes) -> bool {
        if (response.bytesPerSecond == 0)
            return stream.writeAll(bytes);
        const std::size_t slice = std::max<std::size_t>(1, response.bytesPerSecond / 50);
        while (!bytes.empty()) {
            const std::size_t n = std::min(slice, bytes.size());
            if (!stream.writeAll(bytes.substr(0, n)))
                return false;
            bytes.remove_prefix(n);
            const auto wait = std::chrono::nanoseconds(static_cast<long long>(n * 1'000'000'000ull / response.bytesPerSecond));
            if (!core.pause(wait))
                return false;
        }
        return true;
    };

    std::size_t sent = 0;
    std::size_t pieceIndex = 0;
    bool stalledAlready = false;
    while (sent < body.size()) {
        std::size_t size = body.size() - sent;
        if (!response.chunkSizes.empty()) {
            size = response.chunkSizes[std::min(pieceIndex, response.chunkSizes.size() - 1)];
            size = std::clamp<std::size_t>(size, 1, body.size() - sent);
        }
        if (pieceIndex > 0 && response.chunkDelay.count() > 0 && !core.pause(response.chunkDelay))
            return After::Close;
        ++pieceIndex;
        std::size_t payload = size;
        bool hitsCut = false;
        if (cut && !stalledAlready && sent + size >= *cut) {
            payload = *cut - sent;
            hitsCut = true;
        }
        if (chunked) {
            // The chunk line announces the whole chunk even when the connection is cut inside it.
            std::string line = [&] {
                char hex[32];
                auto [p, ec] = std::to_chars(hex, hex + sizeof hex, size, 16);
                (void)ec;
                return std::string(hex, p);
            }();
            if (!response.chunkExt.empty())
                line += response.chunkExt.starts_with(";") ? response.chunkExt : ";" + response.chunkExt;
            if (!stream.writeAll(line + "\r\n"))
                return After::Close;
        }
        if (!writePayload(std::string_view(body).substr(sent, payload)))
            return After::Close;
        sent += payload;
        if (hitsCut) {
            if (response.resetAfterBytes && sent >= *response.resetAfterBytes)
                return After::Reset;
            if (response.closeAfterBytes && sent >= *response.closeAfterBytes)
                return After::Close;
            // Stall: hold, then go on with the rest of this chunk and the body.
            stalledAlready = true;
            if (!core.holdStall())
                return After::Close;
            const std::size_t rest = size - payload;
            if (!writePayload(std::string_view(body).substr(sent, rest)))
                return After::Close;
            sent += rest;
        }
        if (chunked && !stream.writeAll("\r\n"))
            return After::Close;
    }
    if (cut && !stalledAlready && sent >= *cut) {
        // A cut at (or past) the end of the body still happens, after everything was sent.
        if (response.resetAfterBytes)
            return After::Reset;
        if (response.closeAfterBytes)
            return After::Close;
        if (response.stallAfterBytes && !core.holdStall())
            return After::Close;
    }
    if (chunked) {
        std::string end = "0";
        if (!response.chunkExt.empty())
            end += response.chunkExt.starts_with(";") ? response.chunkExt : ";" + response.chunkExt;
        end += "\r\n";
        for (const auto& t : response.trailers)
            end += t.name + ": " + t.value + "\r\n";
        end += "\r\n";
        if (!stream.writeAll(end))
            return After::Close;
    }
    return close ? After::Close : After::KeepAlive;
}

void ServerCore::serve(const std::shared_ptr<Connection>& connection)
{
    const int fd = connection->fd;
    SSL* ssl = nullptr;
    std::string subject;
    After after = After::Close;

    auto finish = [&] {
        if (after == After::Reset) {
            // Abortive close: the peer gets a TCP reset instead of an orderly end.
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        } else if (ssl && !stopping) {
            SSL_shutdown(ssl);
        }
        if (ssl)
            SSL_free(ssl);
        if (after == After::Close && !stopping) {
            // Lingering close: end our side, then read what the peer still sends for a moment,
            // so unread request bytes do not turn the close into a reset that eats our answer.
            ::shutdown(fd, SHUT_WR);
            timeval wait{0, 200 * 1000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char sink[4096];
            for (std::size_t drained = 0; drained < (1u << 20);) {
                const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
                if (n <= 0)
                    break;
                drained += static_cast<std::size_t>(n);
            }
        }
        {
            std::lock_guard lock(connMutex);
            ::close(fd);
            connection->fd = -1;
        }
        --open;
    };

    if (sslContext) {
        ssl = SSL_new(sslContext);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            ERR_clear_error();
            {
                std::lock_guard lock(waitMutex);
                ++failedHandshakes;
            }
            waitChanged.notify_all();
            after = After::Close;
            SSL_free(ssl);
            ssl = nullptr;
            finish();
            return;
        }
        subject = clientSubject(ssl);
    }

    Stream stream(fd, ssl);
    Reader reader(stream);
    while (!stopping) {
        bool tooLarge = false;
        auto head = reader.readHead(tooLarge);
        if (!head) {
            if (tooLarge)
                stream.writeAll("HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            after = After::Close;
            break;
        }
        RecordedRequest request;
        request.connectionId = connection->id;
        request.tls = ssl != nullptr;
        request.clientCertSubject = subject;
        if (!parseHead(*head, request)) {
            stream.writeAll("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            after = After::Close;
            break;
        }

        if (auto expect = request.headers.get("Expect"); expect && iequals(*expect, "100-continue")) {
            if (!stream.writeAll("HTTP/1.1 100 Continue\r\n\r\n"))
                break;
        }
        bool bodyOk = true;
        const auto transfer = request.headers.get("Transfer-Encoding");
        if (transfer && lowercase(*transfer).find("chunked") != std::string::npos) {
            bodyOk = readChunkedBody(reader, request.body);
        } else if (auto length = request.headers.get("Content-Length")) {
            std::size_t size = 0;
            const auto [ptr, ec] = std::from_chars(length->data(), length->data() + length->size(), size);
            bodyOk = ec == std::errc() && ptr == length->data() + length->size() && size <= kMaxBodyBytes
                && reader.readExact(size, request.body);
        }
        if (!bodyOk) {
            after = After::Close;
            break;
        }
        request.receivedAt = std::chrono::steady_clock::now();
        record(request);

        const auto connectionHeader = lowercase(request.headers.get("Connection").value_or(""));
        const bool clientWantsClose = connectionHeader.find("close") != std::string::npos
            || (request.httpVersion == "HTTP/1.0" && connectionHeader.find("keep-alive") == std::string::npos);

        Response response = respondTo(request);
        after = writeResponse(*this, stream, request, response, clientWantsClose);
        if (response.completed)
            response.completed();
        if (after != After::KeepAlive)
            break;
    }
    finish();
}

std::string subjectText(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string subject(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return subject;
}

} // namespace orvane::testing::detail
