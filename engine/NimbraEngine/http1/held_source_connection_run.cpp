// The running held source connection: the exchanges with their redirects, the body pump by
// framing, and the teardown.
#include "http1/held_source_connection.h"

#include "http1/chunked_body_decoder.h"
#include "source/credential_scope.h"
#include "platform/stream_connection.h"
#include "platform/thread_name.h"
#include "source/range_requests.h"

#include <algorithm>
#include <thread>

namespace nimbra {

namespace {

constexpr std::size_t kHeadPiece = 65536;
constexpr std::size_t kHeadLimit = 131072;
constexpr std::size_t kMaximumDelivery = 1048576;
constexpr auto kReadTimeout = std::chrono::seconds(30);
constexpr auto kWriteTimeout = std::chrono::seconds(20);

HeldSourceConnection::ConnectionError malformed(const std::string& detail)
{
    return HeldSourceConnection::ConnectionError(HeldSourceConnection::ConnectionError::Case::malformedResponse, detail);
}

// Closes both sides of a stream; a read or write waiting on it returns with an error.
void closeStream(const std::shared_ptr<StreamConnection>& stream)
{
    if (!stream)
        return;
    stream->cancel();
    stream->closeRead();
    stream->closeWrite();
}

} // namespace

std::shared_ptr<HeldSourceConnection> HeldSourceConnection::create(std::weak_ptr<HeldSourceConnectionDelegate> delegate,
                                                                   Options options)
{
    return std::shared_ptr<HeldSourceConnection>(new HeldSourceConnection(std::move(delegate), std::move(options)));
}

HeldSourceConnection::HeldSourceConnection(std::weak_ptr<HeldSourceConnectionDelegate> delegate, Options options)
    : _delegate(std::move(delegate)), _options(std::move(options)), _respondedBy(_options.url)
{
    if (!_options.clock)
        _options.clock = EngineClock::shared();
}

HeldSourceConnection::~HeldSourceConnection()
{
    tearDown();
    releaseTicket();
}

OriginRequestBudget& HeldSourceConnection::budget() const
{
    return _options.budget ? *_options.budget : OriginRequestBudget::shared();
}

std::string HeldSourceConnection::respondedBy() const
{
    std::lock_guard lock(_stateLock);
    return _respondedBy;
}

bool HeldSourceConnection::isCancelled() const
{
    std::lock_guard lock(_stateLock);
    return _cancelled;
}

void HeldSourceConnection::resume()
{
    if (_resumed.exchange(true))
        return;
    // The transfer blocks for its whole life, so it gets a thread of its own rather than a
    // pool thread; the thread keeps the connection alive until the run ends.
    std::weak_ptr<HeldSourceConnection> weak = weak_from_this();
    std::thread([weak] {
        setCurrentThreadName("nimbra.avio.held");
        if (auto self = weak.lock())
            self->run();
    }).detach();
}

void HeldSourceConnection::cancel() { tearDown(); }

void HeldSourceConnection::releaseTicket()
{
    std::optional<OriginRequestBudget::Ticket> ticket;
    {
        std::lock_guard lock(_stateLock);
        ticket.swap(_options.ticket);
    }
    if (ticket)
        budget().release(ticket);
}

void HeldSourceConnection::tearDown()
{
    std::shared_ptr<StreamConnection> stream;
    {
        std::lock_guard lock(_stateLock);
        if (_cancelled)
            return;
        _cancelled = true;
        stream = std::move(_stream);
    }
    _cancellation.cancel();
    closeStream(stream);
}

void HeldSourceConnection::closeCurrentStream()
{
    std::shared_ptr<StreamConnection> stream;
    {
        std::lock_guard lock(_stateLock);
        stream = std::move(_stream);
        _pending.clear();
    }
    closeStream(stream);
}

HeldSourceConnection::BodyFraming HeldSourceConnection::bodyFraming(const std::map<std::string, std::string>& headers)
{
    auto encoding = headers.find("transfer-encoding");
    if (encoding != headers.end() && toLower(encoding->second).find("chunked") != std::string::npos)
        return {BodyFraming::Kind::chunked, 0};
    auto length = headers.find("content-length");
    if (length != headers.end() && !length->second.empty()) {
        if (auto value = RangeRequests::parseDecimal(length->second))
            return {BodyFraming::Kind::contentLength, *value};
    }
    return {BodyFraming::Kind::untilClose, 0};
}

HeldSourceConnection::ResponseHead HeldSourceConnection::exchange(const std::string& url, const HttpHeaders& extra)
{
    auto parts = UrlParts::parse(url);
    if (!parts || parts->host.empty() || (parts->scheme != "http" && parts->scheme != "https"))
        throw ConnectionError(ConnectionError::Case::unsupportedURL, url);
    const bool secure = parts->scheme == "https";
    const int port = parts->port >= 0 ? parts->port : (secure ? 443 : 80);

    const std::string head = requestHead(url, parts->host, port, secure, _options.offset, extra, _options.userAgent);

    StreamConnection::Options streamOptions;
    streamOptions.secure = secure;
    streamOptions.clock = _options.clock;
    streamOptions.connectTimeout = kReadTimeout;
    UrlError openError;
    std::shared_ptr<StreamConnection> stream =
        StreamConnection::open(parts->host, port, streamOptions, _cancellation.token(), &openError);
    if (!stream)
        throw HeldTransportError(openError);
    {
        std::lock_guard lock(_stateLock);
        if (_cancelled) {
            stream->cancel();
            throw CancellationError();
        }
        _stream = stream;
        _pending.clear();
    }
    if (auto error = stream->write(reinterpret_cast<const uint8_t*>(head.data()), head.size(), kWriteTimeout,
                                   _cancellation.token()))
        throw HeldTransportError(*error);

    std::vector<uint8_t> bytes;
    std::size_t terminator = std::string::npos;
    for (;;) {
        auto result = stream->read(kHeadPiece, kReadTimeout, _cancellation.token());
        if (result.error)
            throw HeldTransportError(*result.error);
        if (result.data.empty() && result.atEnd)
            throw malformed("connection closed before a response head");
        const std::size_t searchFrom = bytes.size() >= 3 ? bytes.size() - 3 : 0;
        bytes.insert(bytes.end(), result.data.begin(), result.data.end());
        static const uint8_t crlfcrlf[] = {'\r', '\n', '\r', '\n'};
        auto found = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(searchFrom), bytes.end(), crlfcrlf,
                                 crlfcrlf + 4);
        if (found != bytes.end()) {
            terminator = static_cast<std::size_t>(found - bytes.begin());
            break;
        }
        if (bytes.size() > kHeadLimit)
            throw malformed("no head terminator in 131072 bytes");
        if (result.atEnd)
            throw malformed("connection closed before a response head");
    }
    {
        std::lock_guard lock(_stateLock);
        _pending.insert(_pending.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(terminator + 4), bytes.end());
    }
    return parseResponseHead(std::string_view(reinterpret_cast<const char*>(bytes.data()), terminator));
}

std::vector<uint8_t> HeldSourceConnection::rawBytes(std::size_t maximum, bool& atEnd)
{
    atEnd = false;
    std::shared_ptr<StreamConnection> stream;
    {
        std::lock_guard lock(_stateLock);
        if (!_pending.empty()) {
            const std::size_t n = std::min(maximum, _pending.size());
            std::vector<uint8_t> out(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(n));
            _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(n));
            return out;
        }
        if (_cancelled)
            throw CancellationError();
        stream = _stream;
    }
    if (!stream)
        throw CancellationError();
    auto result = stream->read(maximum, kReadTimeout, _cancellation.token());
    if (result.error)
        throw HeldTransportError(*result.error);
    if (result.data.empty())
        atEnd = true;
    return std::move(result.data);
}

void HeldSourceConnection::run()
{
    std::exception_ptr failure;
    try {
        if (isCancelled())
            throw CancellationError();
        const std::string anchor = _options.url;
        std::string current = anchor;
        int redirectsLeft = 4;
        ResponseHead head;
        for (;;) {
            HttpHeaders sent;
            for (const auto& [name, value] : CredentialScope::headersFor(anchor, current, _options.extraHeaders))
                sent.add(name, value);
            head = exchange(current, sent);
            const int status = head.status;
            const bool redirect = status == 301 || status == 302 || status == 303 || status == 306 || status == 307
                                  || status == 308;
            const auto location = head.header("location");
            if (!redirect || !location)
                break;
            if (redirectsLeft <= 1)
                throw ConnectionError(ConnectionError::Case::tooManyRedirects, "");
            --redirectsLeft;
            auto resolved = resolveUrl(current, *location);
            if (!resolved)
                throw malformed("unresolvable Location: " + *location);
            current = *resolved;
            closeCurrentStream();
            budget().foldTarget(anchor, current);
            if (isCancelled())
                throw CancellationError();
        }
        {
            std::lock_guard lock(_stateLock);
            _respondedBy = current;
        }
        UrlResponse response;
        response.url = current;
        response.statusCode = head.status;
        response.httpVersion = "HTTP/1.1";
        for (const auto& [name, value] : head.headers)
            response.headers.add(name, value);

        auto delegate = _delegate.lock();
        if (delegate && delegate->acceptHeldResponse(response, current, _options.generation)) {
            delegate.reset();
            pump(bodyFraming(head.headers));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure while cancelled, and every normal end, report no error.
    const bool wasCancelled = isCancelled();
    tearDown();
    if (wasCancelled)
        failure = nullptr;
    if (auto delegate = _delegate.lock())
        delegate->heldConnectionFinished(*this, failure);
}

void HeldSourceConnection::pump(const BodyFraming& framing)
{
    int64_t remaining = framing.remaining;
    ChunkedBodyDecoder decoder;
    while (!isCancelled()) {
        auto target = _delegate.lock();
        if (!target)
            break;
        const int64_t room = target->heldRoom(*this);
        if (room <= 0)
            break;
        const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(room, kMaximumDelivery));
        std::vector<uint8_t> body;
        bool ended = false;
        switch (framing.kind) {
        case BodyFraming::Kind::contentLength: {
            if (remaining <= 0)
                return;
            body = rawBytes(static_cast<std::size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(n))), ended);
            remaining -= static_cast<int64_t>(body.size());
            break;
        }
        case BodyFraming::Kind::chunked:
            for (;;) {
                if (auto decoded = decoder.next(n)) {
                    body = std::move(*decoded);
                    break;
                }
                if (decoder.isDone()) {
                    ended = true;
                    break;
                }
                bool atEnd = false;
                auto raw = rawBytes(n, atEnd);
                if (atEnd)
                    throw malformed("connection closed inside a chunked body");
                decoder.buffer.insert(decoder.buffer.end(), raw.begin(), raw.end());
            }
            break;
        case BodyFraming::Kind::untilClose:
            body = rawBytes(n, ended);
            break;
        }
        if (ended && body.empty())
            return;
        if (!body.empty())
            target->deliverHeldBytes(std::move(body), _options.generation);
    }
}

} // namespace nimbra
