// The probe's network byte source against the loopback origin.
#include "reader/probe_http_reader.h"

#include "http1/probe_io_reader.h"
#include "platform/virtual_engine_clock.h"
#include "reader/avio_reader.h"
#include "source/origin_request_budget.h"

#include <fake_http/fake_http_server.h>
#include <gtest/gtest.h>
#include <nimbra/testing/engine_log_capture.h>

#include <chrono>
#include <future>
#include <random>

extern "C" {
#include <libavformat/avio.h>
}

namespace nimbra {
namespace {

using orvane::testing::FakeHttpServer;
using orvane::testing::RecordedRequest;
using orvane::testing::Response;

std::string payload(std::size_t size)
{
    std::string bytes(size, '\0');
    std::mt19937 random(11);
    for (auto& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::shared_ptr<ProbeControl> probeControl(int64_t maxInputBytes = int64_t(1) << 30)
{
    ProbeLimits limits;
    limits.maxInputBytes = maxInputBytes;
    limits.maxPackets = 1000;
    limits.maxPacketBytes = 1 << 20;
    limits.timeBudget = 60;
    return ProbeControl::create(limits, nullptr, true, std::make_shared<VirtualEngineClock>());
}

class ProbeHTTPReaderTest : public ::testing::Test {
protected:
    void SetUp() override { OriginRequestBudget::shared().resetForTesting(); }
    void TearDown() override { OriginRequestBudget::shared().resetForTesting(); }
};

// Read the way the prober reads (through a ProbeIOReader): every byte in order, small closed
// ranges after the open, the end as 0 rather than FFmpeg's end code.
TEST_F(ProbeHTTPReaderTest, ReadsTheSourceInSmallRangesAndEndsWithZero)
{
    FakeHttpServer server;
    const std::string bytes = payload(300000);
    auto& resource = server.serveBytes("/media/file.mkv", bytes);
    auto control = probeControl();
    auto http = std::make_shared<ProbeHTTPReader>(server.url("/media/file.mkv"),
                                                  std::map<std::string, std::string>{{"X-Client", "orvane"}}, control);
    ProbeIOReader probe(http, control);
    http->reader->open();
    EXPECT_EQ(probe.seek(0, IOReader::seekSize), static_cast<int64_t>(bytes.size()));

    std::string read;
    std::vector<uint8_t> buffer(32768);
    int32_t n = 0;
    while ((n = probe.read(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0)
        read.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0) << "the end of the source is 0, not an error code";
    EXPECT_TRUE(read == bytes);
    EXPECT_EQ(control->inputBytes(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(http->read(buffer.data(), 10), 0) << "still 0 past the end";
    EXPECT_EQ(http->read(nullptr, 10), -1);

    EXPECT_EQ(probe.seek(1000, IOReader::seekSet), 1000);
    ASSERT_EQ(probe.read(buffer.data(), 16), 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 16), bytes.substr(1000, 16));
    EXPECT_EQ(http->makeIndependentReader(), nullptr);

    // After the opening request, the probe asks in closed ranges of at most 64 KiB.
    const auto log = resource.rangeLog();
    ASSERT_GE(log.size(), 5u);
    for (std::size_t i = 1; i < log.size(); ++i) {
        ASSERT_TRUE(log[i].has_value());
        const std::string& range = *log[i];
        const auto dash = range.find('-');
        ASSERT_EQ(range.rfind("bytes=", 0), 0u) << range;
        ASSERT_NE(dash, std::string::npos) << range;
        ASSERT_LT(dash + 1, range.size()) << range << " is not a closed range";
        const int64_t first = std::stoll(range.substr(6, dash - 6));
        const int64_t last = std::stoll(range.substr(dash + 1));
        EXPECT_LE(last - first + 1, 65536) << range;
    }
    for (const auto& request : server.requestsTo("/media/file.mkv"))
        EXPECT_EQ(request.header("X-Client"), "orvane");
    http->close();
    EXPECT_LT(http->read(buffer.data(), 16), 0) << "closed for good";
}

// A disc image by its address from the start, or by its content type once the reader is open.
TEST_F(ProbeHTTPReaderTest, DiscImageCandidateByAddressOrContentType)
{
    struct Case {
        const char* path;
        const char* contentType;
        bool beforeOpen;
        bool afterOpen;
    };
    const Case cases[] = {
        {"/disc.ISO", "video/mp4", true, true},
        {"/disc.img?token=1", "application/octet-stream", true, true},
        {"/library/disc.Udf", "application/octet-stream", true, true},
        {"/movie.mkv", "Application/X-ISO9660-Image ; name=x", false, true},
        {"/movie", "application/x-udf-image", false, true},
        {"/movie.mkv", "application/vnd.efi.iso", false, true},
        {"/movie.mkv", "video/x-matroska", false, false},
        {"/iso", "video/mp4", false, false},
        {"/disc.iso.mkv", "video/x-matroska", false, false},
    };
    FakeHttpServer server;
    const std::string bytes = payload(70000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = std::string(c.path).substr(0, std::string(c.path).find('?'));
        server.serveBytes(path, bytes).contentType(c.contentType);
        ProbeHTTPReader reader(server.url(c.path), {}, probeControl());
        EXPECT_EQ(reader.isDiscImageURL, c.beforeOpen);
        EXPECT_EQ(reader.isDiscImageCandidate(), c.beforeOpen);
        reader.reader->open();
        EXPECT_EQ(reader.isDiscImageCandidate(), c.afterOpen);
        reader.close();
    }
}

TEST_F(ProbeHTTPReaderTest, BoundsAndSettingsFollowTheCaller)
{
    struct Case {
        std::optional<int64_t> bound;
        std::optional<int64_t> initialFetch;
        int64_t window;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 16777216},
        {0, 1, 1},
        {1, 1, 1},
        {65536, 65536, 65536},
    };
    for (const Case& c : cases) {
        ProbeHTTPReader reader("http://127.0.0.1:1/file", {}, probeControl(), c.bound);
        EXPECT_EQ(reader.reader->boundedInitialFetch(), c.initialFetch);
        EXPECT_EQ(reader.reader->winHighWater(), c.window);
        EXPECT_EQ(reader.reader->chunkMaxRetries(), 1);
        EXPECT_EQ(reader.reader->label(), "probe");
    }
}

// The probe's interruption calls cancelTransfers() while a read waits on a stalled origin: the
// read returns at once with a failure, and so does every later read.
TEST_F(ProbeHTTPReaderTest, CancelTransfersEndsABlockedRead)
{
    FakeHttpServer server;
    const std::string bytes = payload(1 << 20);
    server.serveBytes("/media/file", bytes).adjust([](Response& response, const RecordedRequest& request) {
        if (request.header("Range").value_or("").rfind("bytes=0-", 0) != 0)
            response.stallAfter(0);
    });
    ProbeHTTPReader reader(server.url("/media/file"), {}, probeControl());
    reader.reader->open();
    ASSERT_EQ(reader.seek(600000, IOReader::seekSet), 600000);
    std::vector<uint8_t> buffer(4096);
    auto pending = std::async(std::launch::async, [&] { return reader.read(buffer.data(), 4096); });
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(10)));
    nimbra::testing::EngineLogCapture log;
    reader.cancelTransfers();
    EXPECT_LT(pending.get(), 0);
    // Ended by the cancellation, not by the 2 s request time-out (which logs the failed fetch).
    EXPECT_FALSE(log.contains("Fetch failed after")) << ::testing::PrintToString(log.lines());
    EXPECT_LT(reader.read(buffer.data(), 16), 0);
    server.releaseStalls();
    reader.close();
}

} // namespace
} // namespace nimbra
