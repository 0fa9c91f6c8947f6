#include "source/held_source_transfer.h"

#include "http1/chunked_body_decoder.h"
#include "http1/held_source_connection.h"
#include "platform/cancellation.h"
#include "platform/redirect_credential_policy.h"
#include "platform/thread_name.h"
#include "http1/credential_scope.h"
#include "source/range_requests.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace nimbra {

namespace {

constexpr std::size_t kHeadPiece = 65536;
constexpr std::size_t kHeadLimit = 131072;
constexpr std::size_t kMaximumDelivery = 1048576;
constexpr auto kReadTimeout = std::chrono::seconds(30);
constexpr auto kWriteTimeout = std::chrono::seconds(20);

std::string describe(HeldSourceTransfer::TransferError::Case errorCase, const std::string& detail)
{
    using Case = HeldSourceTransfer::TransferError::Case;
    switch (errorCase) {
    case Case::malformedResponse:
        return "malformed HTTP response: " + detail;
    case Case::unsupportedURL:
        return "unsupported URL for a held connection: " + detail;
    case Case::invalidHeaderField:
        return "a line break in the request field " + detail;
    case Case::tooManyRedirects:
        return "too many redirects";
    }
    return detail;
}

HeldSourceTransfer::TransferError malformed(const std::string& detail)
{
    return HeldSourceTransfer::TransferError(HeldSourceTransfer::TransferError::Case::malformedResponse, detail);
}

} // namespace

HeldSourceTransfer::TransferError::TransferError(Case errorCase, const std::string& detail)
    : std::runtime_error(describe(errorCase, detail)), _case(errorCase)
{
}

std::shared_ptr<HeldSourceTransfer> HeldSourceTransfer::create(std::weak_ptr<HeldSourceConnectionDelegate> delegate,
                                                               Options options)
{
    return std::shared_ptr<HeldSourceTransfer>(new HeldSourceTransfer(std::move(delegate), std::move(options)));
}

HeldSourceTransfer::HeldSourceTransfer(std::weak_ptr<HeldSourceConnectionDelegate> delegate, Options options)
    : _delegate(std::move(delegate)), _options(std::move(options)), _respondedBy(_options.url)
{
    if (!_options.clock)
        _options.clock = EngineClock::shared();
}

HeldSourceTransfer::~HeldSourceTransfer()
{
    tearDown();
    releaseTicket();
}

OriginRequestBudget& HeldSourceTransfer::budget() const
{
    return _options.budget ? *_options.budget : OriginRequestBudget::shared();
}

std::string HeldSourceTransfer::respondedBy() const
{
    std::lock_guard lock(_stateLock);
    return _respondedBy;
}

bool HeldSourceTransfer::isCancelled() const
{
    std::lock_guard lock(_stateLock);
    return _cancelled;
}

void HeldSourceTransfer::resume()
{
    if (_resumed.exchange(true))
        return;
    // The transfer blocks for its whole life, so it gets a thread of its own rather than a
    // pool thread; the thread keeps the connection alive until the run ends.
    std::weak_ptr<HeldSourceTransfer> weak = weak_from_this();
    std::thread([weak] {
        setCurrentThreadName("nimbra.avio.held");
        if (auto self = weak.lock())
            self->run();
    }).detach();
}

void HeldSourceTransfer::cancel() { tearDown(); }

void HeldSourceTransfer::releaseTicket()
{
    std::optional<OriginRequestBudget::Ticket> ticket;
    {
        std::lock_guard lock(_stateLock);
        ticket.swap(_options.ticket);
    }
    if (ticket)
        budget().release(ticket);
}

void HeldSourceTransfer::tearDown()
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
    if (stream) {
        stream->cancel();
        stream->closeRead();
        stream->closeWrite();
    }
}

void HeldSourceTransfer::closeCurrentStream()
{
    std::shared_ptr<StreamConnection> stream;
    {
        std::lock_guard lock(_stateLock);
        stream = std::move(_stream);
        _pending.clear();
    }
    if (stream) {
        stream->cancel();
        stream->closeRead();
        stream->closeWrite();
    }
}

HeldSourceTransfer::Framing HeldSourceTransfer::bodyFraming(const std::map<std::string, std::string>& headers,
                                                            std::optional<int64_t>* contentLength)
{
    auto encoding = headers.find("transfer-encoding");
    if (encoding != headers.end() && toLower(encoding->second).find("chunked") != std::string::npos)
        return Framing::chunked;
    auto length = headers.find("content-length");
    if (length != headers.end() && !length->second.empty()) {
        if (auto value = RangeRequests::parseDecimal(length->second)) {
            if (contentLength)
                *contentLength = *value;
            return Framing::contentLength;
        }
    }
    return Framing::untilClose;
}

std::map<std::string, std::string> HeldSourceTransfer::exchange(const std::string& url, const HttpHeaders& extra,
                                                                int& status)
{
    auto parts = UrlParts::parse(url);
    if (!parts || parts->host.empty() || (parts->scheme != "http" && parts->scheme != "https"))
        throw TransferError(TransferError::Case::unsupportedURL, url);
    const bool secure = parts->scheme == "https";
    const int port = parts->port >= 0 ? parts->port : (secure ? 443 : 80);

    std::string head;
    try {
        head = HeldSourceConnection::buildRequestHead(url, parts->host, port, secure, _options.offset, extra,
                                                      _options.userAgent);
    } catch (const HeldSourceConnection::ConnectionError& error) {
        throw TransferError(TransferError::Case::invalidHeaderField, error.detail());
    }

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
    HeldSourceConnection::ResponseHead response;
    try {
        response = HeldSourceConnection::parseResponseHead(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), terminator));
    } catch (const HeldSourceConnection::ConnectionError& error) {
        throw malformed(error.detail());
    }
    status = response.status;
    return response.headers;
}

std::vector<uint8_t> HeldSourceTransfer::rawBytes(std::size_t maximum, bool& atEnd)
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

void HeldSourceTransfer::run()
{
    std::exception_ptr failure;
    try {
        if (isCancelled())
            throw CancellationError();
        const std::string anchor = _options.url;
        std::string current = anchor;
        int redirectsLeft = 4;
        int status = 0;
        std::map<std::string, std::string> headers;
        for (;;) {
            HttpHeaders sent;
            for (const auto& [name, value] : _options.extraHeaders)
                sent.add(name, value);
            if (!CredentialScope::sameOrigin(anchor, current))
                sent = CredentialScope::withoutCredentials(sent);
            headers = exchange(current, sent, status);
            const bool redirect = status == 301 || status == 302 || status == 303 || status == 306 || status == 307
                                  || status == 308;
            auto location = headers.find("location");
            if (!redirect || location == headers.end())
                break;
            if (redirectsLeft <= 1)
                throw TransferError(TransferError::Case::tooManyRedirects, "");
            --redirectsLeft;
            auto resolved = resolveUrl(current, location->second);
            if (!resolved)
                throw malformed("unresolvable Location: " + location->second);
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
        response.statusCode = status;
        response.httpVersion = "HTTP/1.1";
        for (const auto& [name, value] : headers)
            response.headers.add(name, value);

        auto delegate = _delegate.lock();
        if (delegate && delegate->acceptHeldResponse(response, current, _options.generation)) {
            delegate.reset();
            std::optional<int64_t> remaining;
            const Framing framing = bodyFraming(headers, &remaining);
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
                if (framing == Framing::contentLength) {
                    if (*remaining <= 0)
                        break;
                    bool atEnd = false;
                    body = rawBytes(static_cast<std::size_t>(std::min<int64_t>(*remaining, static_cast<int64_t>(n))), atEnd);
                    *remaining -= static_cast<int64_t>(body.size());
                    ended = atEnd;
                } else if (framing == Framing::chunked) {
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
                } else {
                    bool atEnd = false;
                    body = rawBytes(n, atEnd);
                    ended = atEnd;
                }
                if (ended && body.empty())
                    break;
                if (!body.empty())
                    target->deliverHeldBytes(std::move(body), _options.generation);
            }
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

} // namespace nimbra
