#include "curl_client.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/poll_until.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>
#include <thread>

using namespace std::chrono_literals;
using namespace orvane::testing;

namespace {

std::string pattern(std::size_t size)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>('a' + i % 26);
    return out;
}

curl::Result get(const std::string& url, const std::string& range = {}, bool head = false)
{
    return curl::fetch(url, [&](CURL* h) {
        if (!range.empty())
            curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
        if (head)
            curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    });
}

bool hasHeader(const curl::Result& r, const std::string& line)
{
    return std::find(r.headerLines.begin(), r.headerLines.end(), line) != r.headerLines.end();
}

} // namespace

TEST(FakeHttpRange, HonouredRangesFollowHttpRules)
{
    FakeHttpServer server;
    const std::string bytes = pattern(100);
    auto& resource = server.serveBytes("/media.bin", bytes).contentType("video/mp4");

    struct Case {
        std::string range;
        long status;
        std::string body;
        std::string contentRange;
    };
    const std::vector<Case> cases = {
        {"", 200, bytes, ""},
        {"0-9", 206, bytes.substr(0, 10), "Content-Range: bytes 0-9/100"},
        {"90-", 206, bytes.substr(90), "Content-Range: bytes 90-99/100"},
        {"-5", 206, bytes.substr(95), "Content-Range: bytes 95-99/100"},
        {"-500", 206, bytes, "Content-Range: bytes 0-99/100"},
        {"95-200", 206, bytes.substr(95), "Content-Range: bytes 95-99/100"},
        {"100-", 416, "", "Content-Range: bytes */100"},
        {"0-1,5-6", 200, bytes, ""}, // several ranges: answered with the whole body
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("Range: " + c.range);
        auto r = get(server.url("/media.bin"), c.range);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        if (!c.contentRange.empty()) {
            EXPECT_TRUE(hasHeader(r, c.contentRange));
        }
        EXPECT_TRUE(hasHeader(r, "Accept-Ranges: bytes"));
    }
    auto head = get(server.url("/media.bin"), {}, true);
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_TRUE(hasHeader(head, "Content-Length: 100"));
    EXPECT_TRUE(hasHeader(head, "Content-Type: video/mp4"));

    const auto log = resource.rangeLog();
    ASSERT_EQ(log.size(), cases.size() + 1);
    EXPECT_FALSE(log[0].has_value());
    EXPECT_EQ(log[1], "bytes=0-9");
    EXPECT_EQ(log[3], "bytes=-5");
    EXPECT_FALSE(log.back().has_value());
}

TEST(FakeHttpRange, IgnoredAndRefusedModes)
{
    FakeHttpServer server;
    const std::string bytes = pattern(64);
    server.serveBytes("/ignored", bytes).rangeMode(RangeMode::Ignored);
    server.serveBytes("/refused", bytes).rangeMode(RangeMode::Refused);
    server.serveBytes("/refused416", bytes).rangeMode(RangeMode::Refused).refusalStatus(416);

    auto ignored = get(server.url("/ignored"), "10-19");
    EXPECT_EQ(ignored.status, 200);
    EXPECT_EQ(ignored.body, bytes);
    EXPECT_FALSE(hasHeader(ignored, "Accept-Ranges: bytes"));
    EXPECT_EQ(get(server.url("/refused"), "10-19").status, 403);
    EXPECT_EQ(get(server.url("/refused416"), "0-").status, 416);
    auto plain = get(server.url("/refused"));
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.body, bytes);
}

TEST(FakeHttpRange, ServesFilesAndCapsConcurrency)
{
    const std::string bytes = pattern(64 * 1024);
    const auto file = std::filesystem::temp_directory_path() / ("orvane-range-" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }
    FakeHttpServer server;
    auto& resource = server.serveFile("/file", file).concurrencyCap(2).pace(4096, 15ms);
    std::filesystem::remove(file);
    EXPECT_EQ(resource.size(), bytes.size());

    // Two slow readers hold both slots; a third request is turned away with 503.
    auto first = std::async(std::launch::async, [&] { return get(server.url("/file"), "0-32767"); });
    auto second = std::async(std::launch::async, [&] { return get(server.url("/file"), "32768-"); });
    ASSERT_TRUE(orvane::testing::pollUntil([&] { return resource.peakConcurrency() == 2; }));
    auto third = get(server.url("/file"), "0-0");
    EXPECT_EQ(third.status, 503);
    EXPECT_EQ(resource.rejectedForCap(), 1u);

    auto a = first.get();
    auto b = second.get();
    EXPECT_EQ(a.status, 206);
    EXPECT_EQ(b.status, 206);
    EXPECT_EQ(a.body + b.body, bytes);
    EXPECT_EQ(get(server.url("/file"), "0-0").status, 206) << "slots are freed when responses finish";
    EXPECT_EQ(resource.peakConcurrency(), 2u);
}

TEST(FakeHttpRange, AdjusterInjectsFaultsIntoChosenAnswers)
{
    FakeHttpServer server;
    const std::string bytes = pattern(50000);
    auto& resource = server.serveBytes("/download", bytes).adjust([n = 0](Response& r, const RecordedRequest&) mutable {
        if (++n == 1)
            r.resetAfter(1000);
    });
    auto broken = get(server.url("/download"));
    EXPECT_FALSE(broken.ok());
    ASSERT_LE(broken.body.size(), 1000u);
    // Resume where the broken transfer stopped.
    auto resumed = get(server.url("/download"), std::to_string(broken.body.size()) + "-");
    ASSERT_TRUE(resumed.ok()) << resumed.error();
    EXPECT_EQ(resumed.status, 206);
    EXPECT_EQ(broken.body + resumed.body, bytes);
    EXPECT_EQ(resource.requestCount(), 2u);
}
