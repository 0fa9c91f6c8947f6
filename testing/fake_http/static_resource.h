#pragma once
// A byte-range origin served by FakeHttpServer::serveBytes / serveFile.
#include "http_message.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {

enum class RangeMode {
    Honoured, // 206 with Content-Range; suffix ("bytes=-N") and open ("bytes=N-") ranges; 416 when unsatisfiable
    Ignored,  // 200 with the full body whatever the Range header says
    Refused,  // any request with a Range header gets `refusalStatus` (403 by default)
};

// A byte buffer or file served at a path, for range-reading clients (the engine, downloads).
// In Honoured mode answers carry "Accept-Ranges: bytes"; a range whose end lies past the end is
// clipped; a malformed Range header or one asking for several ranges is answered with the whole
// body (200), as HTTP allows.
class StaticResource {
public:
    StaticResource& rangeMode(RangeMode mode);
    StaticResource& refusalStatus(int code);
    StaticResource& contentType(std::string value);
    StaticResource& header(std::string name, std::string value); // added to every answer
    // At most n requests in flight at once; one more gets 503 at once (and is counted). 0 = no cap.
    StaticResource& concurrencyCap(std::size_t n);
    StaticResource& throttle(std::size_t bytesPerSecond);
    StaticResource& delayHead(std::chrono::milliseconds delay);
    // Writes bodies in pieces of this size with `delay` between them (to keep requests in flight).
    StaticResource& pace(std::size_t pieceSize, std::chrono::milliseconds delay);
    // Called with every answer before it is sent (not for 503s of the cap), e.g. to cut the
    // third request short: [n = 0](Response& r, const RecordedRequest&) mutable { if (++n == 3) r.resetAfter(1000); }
    StaticResource& adjust(std::function<void(Response&, const RecordedRequest&)> adjuster);

    // The Range header of every request to this resource, in arrival order (nullopt: none sent).
    std::vector<std::optional<std::string>> rangeLog() const;
    std::size_t requestCount() const;
    std::size_t peakConcurrency() const { return peak_.load(); }
    std::size_t rejectedForCap() const { return rejected_.load(); }
    std::size_t size() const;

private:
    friend class FakeHttpServer;
    struct State;
    std::shared_ptr<State> state_;
    std::atomic<std::size_t> inFlight_{0};
    std::atomic<std::size_t> peak_{0};
    std::atomic<std::size_t> rejected_{0};
    void init(std::string bytes);
    Response answer(const RecordedRequest& request);
    Response build(const RecordedRequest& request, bool& capped);
};

} // namespace orvane::testing
