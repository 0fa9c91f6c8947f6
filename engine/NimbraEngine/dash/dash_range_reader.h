#pragma once

#include "http1/io_reader_interface.h"
#include "platform/engine_clock.h"
#include "platform/url_session.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace nimbra {

// The byte reader of one DASH representation's file: every read is one ranged GET for the
// bytes asked (clipped to the file), retried a few times on failure. The virtual MP4's block
// cache asks for whole 1 MiB blocks, so reads are few and large.
class DASHRangeReader : public IOReader, public SourceTransferCounting {
public:
    struct Settings {
        std::string url;
        std::map<std::string, std::string> headers;
        std::chrono::nanoseconds requestTimeout = std::chrono::seconds(10);
        int64_t totalSize = 0;
        int maxRetries = 3;
        // Drives the sessions' time-outs; none uses the shared engine clock.
        std::shared_ptr<EngineClock> clock;
    };

    explicit DASHRangeReader(Settings settings);
    ~DASHRangeReader() override;

    // An ephemeral session for DASH transfers with the engine's TLS policy.
    static std::shared_ptr<UrlSession> makeSession(const std::shared_ptr<EngineClock>& clock,
                                                   std::chrono::nanoseconds requestTimeout);

    int32_t read(uint8_t* buffer, int32_t size) override;
    int64_t seek(int64_t offset, int32_t whence) override;
    void close() override;
    void cancelTransfers() override;
    std::shared_ptr<IOReader> makeIndependentReader() override;
    bool isDiscImageCandidate() const override { return false; }
    int64_t bytesTransferred() const override { return _transferred.load(); }

private:
    const Settings _settings;
    const std::shared_ptr<UrlSession> _session;
    std::mutex _lock;
    // Taken around starting a request and around cancelling, so no request starts unseen by a
    // cancel; never held across a network wait.
    std::mutex _taskLock;
    int64_t _position = 0;
    std::atomic<bool> _cancelled{false};
    std::atomic<int64_t> _transferred{0};
};

} // namespace nimbra
