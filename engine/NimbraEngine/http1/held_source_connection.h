#pragma once

#include "platform/cancellation.h"
#include "platform/engine_clock.h"
#include "platform/url_error.h"
#include "platform/url_types.h"
#include "source/origin_request_budget.h"
#include "source/persistent_transfer.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

class HeldSourceConnection;
class StreamConnection;

// What a held connection reports to the reader that owns it, in the order of a transfer.
class HeldSourceConnectionDelegate {
public:
    virtual ~HeldSourceConnectionDelegate() = default;
    // True to receive the body, false to end the transfer after the head.
    virtual bool acceptHeldResponse(const UrlResponse& response, const std::string& url, int64_t generation) = 0;
    // How many bytes the connection may read next; 0 or less ends the transfer.
    virtual int64_t heldRoom(HeldSourceConnection& connection) = 0;
    // Body bytes, never empty.
    virtual void deliverHeldBytes(std::vector<uint8_t> bytes, int64_t generation) = 0;
    // The single end report; no error for a normal end or a cancelled transfer.
    virtual void heldConnectionFinished(HeldSourceConnection& connection, std::exception_ptr error) = 0;
};

// A transport failure of a held connection (connect, TLS, read or write, time-out).
class HeldTransportError : public std::runtime_error {
public:
    explicit HeldTransportError(UrlError error_) : std::runtime_error(error_.message), error(std::move(error_)) {}
    UrlError error;
};

// The engine's own HTTP/1.1 client for one long-running ranged GET ("Range: bytes=<offset>-")
// of a media source. It asks its delegate before every socket read how many bytes it may read,
// so the reader's window never overflows and a paused reader simply stops the reads. It follows
// up to three redirects itself (credential headers only within the source's credential scope,
// each target folded into the source's request budget), decodes the body framing (length,
// chunked, until close), and reports its end exactly once.
//
// Its request-head writer and response-head parser are static and shared with the HLS ingest's
// kept-alive HTTP/1.1 client; they live in held_source_connection.cpp on their own (the running
// connection is in held_source_connection_run.cpp) so the head fuzzer builds them alone.
class HeldSourceConnection : public PersistentTransfer, public std::enable_shared_from_this<HeldSourceConnection> {
public:
    class ConnectionError : public std::runtime_error {
    public:
        enum class Case { malformedResponse, unsupportedURL, invalidHeaderField, tooManyRedirects };
        ConnectionError(Case errorCase, std::string detail);
        Case errorCase() const { return _case; }
        // The inserted part of the message: the malformation, the URL or the field name.
        const std::string& detail() const { return _detail; }

    private:
        Case _case;
        std::string _detail;
    };

    struct ResponseHead {
        int status = 0;
        std::map<std::string, std::string> headers; // lower-case names; repeats joined with ", "
        std::string statusLine;
        std::optional<std::string> header(const std::string& lowerName) const;
        bool operator==(const ResponseHead&) const = default;
    };

    // How the body after a response head is delimited.
    struct BodyFraming {
        enum class Kind { contentLength, chunked, untilClose };
        Kind kind = Kind::untilClose;
        int64_t remaining = 0; // contentLength
    };

    struct Options {
        std::string url;
        std::map<std::string, std::string> extraHeaders;
        int64_t offset = 0;
        std::optional<std::string> userAgent;
        int64_t generation = 0;
        std::optional<OriginRequestBudget::Ticket> ticket;
        std::string label = "source";
        std::shared_ptr<EngineClock> clock; // none: the shared engine clock
        OriginRequestBudget* budget = nullptr; // none: the shared budget
    };

    // The bytes of a GET request head; "Range: bytes=<offset>-" when an offset is given (the
    // HLS client sends none). Throws ConnectionError::invalidHeaderField (with the offending
    // line's name) when a line would carry a line break.
    static std::string requestHead(const std::string& url, const std::string& host, int port, bool secure,
                                   std::optional<int64_t> offset, const HttpHeaders& extraHeaders,
                                   const std::optional<std::string>& userAgent);

    // Parses a response head without its blank-line terminator. Throws
    // ConnectionError::malformedResponse "status line: <line>" when the status is not a number.
    static ResponseHead parseResponseHead(std::string_view bytes);

    // Chunked when "transfer-encoding" names it, else a decimal "content-length", else until close.
    static BodyFraming bodyFraming(const std::map<std::string, std::string>& lowercasedHeaders);

    static std::shared_ptr<HeldSourceConnection> create(std::weak_ptr<HeldSourceConnectionDelegate> delegate,
                                                        Options options);
    ~HeldSourceConnection() override;

    void resume() override;
    void cancel() override;
    void releaseTicket() override;
    bool pacesItself() const override { return true; }

    // The URL that answered (after redirects); the source URL until the response.
    std::string respondedBy() const;
    int64_t generation() const { return _options.generation; }

private:
    HeldSourceConnection(std::weak_ptr<HeldSourceConnectionDelegate> delegate, Options options);
    void run();
    void pump(const BodyFraming& framing);
    ResponseHead exchange(const std::string& url, const HttpHeaders& headers);
    // Up to `maximum` raw body bytes; empty with `atEnd` when the stream ended.
    std::vector<uint8_t> rawBytes(std::size_t maximum, bool& atEnd);
    void closeCurrentStream();
    void tearDown();
    bool isCancelled() const;
    OriginRequestBudget& budget() const;

    std::weak_ptr<HeldSourceConnectionDelegate> _delegate;
    Options _options;
    mutable std::mutex _stateLock;
    bool _cancelled = false;
    std::shared_ptr<StreamConnection> _stream;
    std::vector<uint8_t> _pending;
    std::string _respondedBy;
    CancellationSource _cancellation;
    std::atomic<bool> _resumed{false};
};

} // namespace nimbra
