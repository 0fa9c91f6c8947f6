#pragma once

#include "platform/stream_connection.h"
#include "platform/url_error.h"
#include "platform/url_types.h"
#include "source/origin_request_budget.h"
#include "source/persistent_transfer.h"

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nimbra {

class ChunkedBodyDecoder;
class HeldSourceTransfer;

// What a held connection reports to the reader that owns it, in the order of a transfer.
class HeldSourceConnectionDelegate {
public:
    virtual ~HeldSourceConnectionDelegate() = default;
    // True to receive the body, false to end the transfer after the head.
    virtual bool acceptHeldResponse(const UrlResponse& response, const std::string& url, int64_t generation) = 0;
    // How many bytes the connection may read next; 0 or less ends the transfer.
    virtual int64_t heldRoom(HeldSourceTransfer& connection) = 0;
    // Body bytes, never empty.
    virtual void deliverHeldBytes(std::vector<uint8_t> bytes, int64_t generation) = 0;
    // The single end report; no error for a normal end or a cancelled transfer.
    virtual void heldConnectionFinished(HeldSourceTransfer& connection, std::exception_ptr error) = 0;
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
// chunked, until close), and reports its end exactly once. The request-head writer and the
// response-head parser are HeldSourceConnection's, shared with the HLS ingest's client.
class HeldSourceTransfer : public PersistentTransfer, public std::enable_shared_from_this<HeldSourceTransfer> {
public:
    class TransferError : public std::runtime_error {
    public:
        enum class Case { malformedResponse, unsupportedURL, invalidHeaderField, tooManyRedirects };
        TransferError(Case errorCase, const std::string& detail);
        Case errorCase() const { return _case; }

    private:
        Case _case;
    };

    enum class Framing { contentLength, chunked, untilClose };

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

    static std::shared_ptr<HeldSourceTransfer> create(std::weak_ptr<HeldSourceConnectionDelegate> delegate, Options options);
    ~HeldSourceTransfer() override;

    void resume() override;
    void cancel() override;
    void releaseTicket() override;
    bool pacesItself() const override { return true; }

    // The URL that answered (after redirects); the source URL until the response.
    std::string respondedBy() const;
    int64_t generation() const { return _options.generation; }

    static Framing bodyFraming(const std::map<std::string, std::string>& lowercasedHeaders,
                               std::optional<int64_t>* contentLength = nullptr);

private:
    HeldSourceTransfer(std::weak_ptr<HeldSourceConnectionDelegate> delegate, Options options);
    void run();
    std::map<std::string, std::string> exchange(const std::string& url, const HttpHeaders& headers, int& status);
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
