#pragma once

#include "demux/io_reader.h"
#include "source/chunked_byte_window.h"
#include "source/held_source_transfer.h"
#include "source/origin_request_budget.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nimbra {

class RequestHeaderStore;

// A plain ranged HTTP(S) byte source over the engine's held HTTP/1.1 connection: one
// "bytes=<position>-" transfer at a time fills a bounded read-ahead window; a seek outside the
// window starts a new transfer on the next read. Every transfer takes a slot from the origin
// request budget; a 429, 503 or 509 answer is recorded there (its Retry-After included) and the
// read tries again once the budget lets it. It is the network source the demuxer uses until the
// network byte reader is installed at the NetworkSourceProviders seam.
class HeldHTTPReader : public IOReader,
                       public SourceTransferCounting,
                       public HeldSourceConnectionDelegate,
                       public std::enable_shared_from_this<HeldHTTPReader> {
public:
    struct Options {
        std::string url;
        std::map<std::string, std::string> headers;
        std::shared_ptr<RequestHeaderStore> headerStore; // when set, its live headers are sent
        std::string label = "source";
        int64_t windowBytes = 4194304;
        double slotWaitSeconds = 60;
        int refusalAttempts = 4;
        std::shared_ptr<EngineClock> clock;
        OriginRequestBudget* budget = nullptr;
    };

    static std::shared_ptr<HeldHTTPReader> create(Options options);
    ~HeldHTTPReader() override;

    int32_t read(uint8_t* destination, int32_t size) override;
    int64_t seek(int64_t offset, int32_t whence) override;
    void close() override;
    void cancelTransfers() override;
    bool isDiscImageCandidate() const override { return false; }
    int64_t bytesTransferred() const override;

    // The HTTP status of the last answer, 0 before the first one.
    int lastStatus() const;

    bool acceptHeldResponse(const UrlResponse& response, const std::string& url, int64_t generation) override;
    int64_t heldRoom(HeldSourceTransfer& connection) override;
    void deliverHeldBytes(std::vector<uint8_t> bytes, int64_t generation) override;
    void heldConnectionFinished(HeldSourceTransfer& connection, std::exception_ptr error) override;

private:
    explicit HeldHTTPReader(Options options);
    OriginRequestBudget& budget() const;
    // Starts a transfer at `_position` (lock held; released while the slot is awaited).
    bool startTransfer(std::unique_lock<std::mutex>& lock);
    void stopTransfer(std::unique_lock<std::mutex>& lock);
    // Waits until the current transfer answered; false when it failed or was cancelled.
    bool awaitResponse(std::unique_lock<std::mutex>& lock);

    Options _options;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _cancelled = false;
    int64_t _generation = 0;
    std::shared_ptr<HeldSourceTransfer> _transfer;
    bool _answered = false;      // the current transfer's head arrived
    bool _ended = false;         // the current transfer finished
    bool _failed = false;        // ... with an error or an unusable answer
    bool _refused = false;       // ... because the origin refused service
    int64_t _skip = 0;           // bytes of a 200 answer before the position
    int _lastStatus = 0;
    std::optional<int64_t> _size;
    int64_t _position = 0;       // read position
    int64_t _windowStart = 0;    // source offset of the window's head
    ChunkedByteWindow _window;
    int64_t _transferred = 0;
};

} // namespace nimbra
