#include "../../reader/tests/reader_test_support.h"

#include "prewarm/range_fetch.h"
#include "prewarm/source_prewarm.h"
#include "prewarm/source_size_probe_scope.h"

#include <orvane/testing/media_fixtures.h>

#include <future>

using namespace nimbra;
using namespace nimbra::readertest;
using orvane::testing::FakeHttpServer;
using orvane::testing::RangeMode;
using orvane::testing::Response;

namespace {

class SourcePrewarmTest : public ProcessBooksTest {};

// A head that covers the whole file: the reader opens and reads it from memory, with no
// request of its own (no data connection, no suffix prefetch).
TEST_F(SourcePrewarmTest, PrewarmedBytesAreAdoptedWithoutASecondRequest)
{
    const auto path = orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacFaststart);
    const std::string bytes = fileBytes(path);
    FakeHttpServer server;
    auto& resource = server.serveFile("/warm.mp4", path).contentType("video/mp4");
    const std::map<std::string, std::string> headers{{"X-Emby-Token", "t0ken"}};

    auto report = SourcePrewarm::prewarm(server.url("/warm.mp4"), headers);
    EXPECT_EQ(report.retainedBytes, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(report.contentLength, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(report.declined, std::nullopt);
    EXPECT_TRUE(SourcePrewarm::isPrewarmed(server.url("/warm.mp4")));
    EXPECT_EQ(ranges(resource), std::vector<std::string>{"bytes=0-8388607"});

    auto reader = AVIOReader::create(server.url("/warm.mp4"), headers, {});
    reader->open();
    EXPECT_FALSE(SourcePrewarm::isPrewarmed(server.url("/warm.mp4"))) << "an entry is handed out once";
    EXPECT_EQ(reader->fileSize(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(demuxReader(*reader), demuxFile(path));
    EXPECT_EQ(resource.requestCount(), 1u);
    reader->close();
    reader->closeFully();
}

// An MP4 with its index at the end: the prewarm keeps the head and the last 64 KiB; the reader
// adopts both, asks for no tail, and its one data connection starts where the head ends.
TEST_F(SourcePrewarmTest, TrailingIndexIsPrewarmedAndServedFromTheAdoptedTail)
{
    const auto path = orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacTailIndex);
    const std::string bytes = fileBytes(path);
    const int64_t size = static_cast<int64_t>(bytes.size());
    ASSERT_GT(size, 65536 + 65536);
    FakeHttpServer server;
    auto& resource = server.serveFile("/tail.mp4", path);

    auto report = SourcePrewarm::prewarm(SourcePrewarmStore::shared(), server.url("/tail.mp4"), {}, 65536);
    EXPECT_EQ(report.retainedBytes, 65536 + 65536);
    const auto warmLog = ranges(resource);
    ASSERT_EQ(warmLog.size(), 2u);
    EXPECT_EQ(warmLog[0], "bytes=0-65535");
    EXPECT_EQ(warmLog[1], "bytes=" + std::to_string(size - 65536) + "-" + std::to_string(size - 1));

    auto reader = AVIOReader::create(server.url("/tail.mp4"), {}, {});
    reader->open();
    EXPECT_TRUE(reader->hasTailSpan());
    EXPECT_EQ(demuxReader(*reader), demuxFile(path));
    const auto log = ranges(resource);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[2], "bytes=65536-" + std::to_string(size - 1));
    for (size_t i = 2; i < log.size(); ++i) {
        EXPECT_LT(rangeStart(log[i]), size - 65536) << log[i];
    }
    reader->close();
    reader->closeFully();
}

// A warm fetched with other headers is not used; the entry is gone all the same.
TEST_F(SourcePrewarmTest, WarmWithOtherHeadersOpensCold)
{
    FakeHttpServer server;
    const std::string bytes = payload(300000);
    auto& resource = server.serveBytes("/x.bin", bytes);
    SourcePrewarm::prewarm(server.url("/x.bin"), {{"Authorization", "old"}});
    auto reader = AVIOReader::create(server.url("/x.bin"), {{"Authorization", "new"}}, {});
    reader->open();
    EXPECT_FALSE(SourcePrewarm::isPrewarmed(server.url("/x.bin")));
    EXPECT_TRUE(readToEnd(*reader, 65536) == bytes);
    EXPECT_GT(resource.requestCount(), 1u);
    reader->close();
    reader->closeFully();
}

TEST_F(SourcePrewarmTest, DeclinesCarryTheirReasonAndStoreNothing)
{
    FakeHttpServer server;
    FakeHttpServer busy; // a 503 lowers its origin to one request at a time
    server.serveBytes("/ignores.bin", payload(1000)).rangeMode(RangeMode::Ignored);
    busy.on("GET", "/busy.bin").respond(Response::status(503));
    server.on("GET", "/shifted.bin").respond(Response::bytes("abc").setStatus(206).setHeader("Content-Range", "bytes 10-12/100"));
    server.on("GET", "/short.bin").respond(Response::bytes("abcd").setStatus(206).setHeader("Content-Range", "bytes 0-9/100"));
    struct Row {
        std::string path;
        int64_t budget;
        std::string reason;
    };
    const Row rows[] = {
        {"/ignores.bin", 0, "byte budget is zero"},
        {"/ignores.bin", 4096, "status=200: this origin ignores Range and would have sent the whole source"},
        {"/shifted.bin", 4096, "Content-Range: bytes 10-12/100 is not the bytes=0-4095 that was asked for"},
    };
    for (const auto& row : rows) {
        auto report = SourcePrewarm::prewarm(SourcePrewarmStore::shared(), server.url(row.path), {}, row.budget);
        EXPECT_EQ(report.declined, row.reason) << row.path;
        EXPECT_EQ(report.retainedBytes, 0);
        EXPECT_FALSE(SourcePrewarm::isPrewarmed(server.url(row.path)));
    }
    auto shortBody = SourcePrewarm::prewarm(SourcePrewarmStore::shared(), server.url("/short.bin"), {}, 4096);
    ASSERT_TRUE(shortBody.declined.has_value());
    EXPECT_TRUE(shortBody.declined->rfind("short body: 4B of 10B", 0) == 0 || shortBody.declined->rfind("transport: ", 0) == 0)
        << *shortBody.declined;
    EXPECT_EQ(server.requestsTo("/ignores.bin").size(), 1u) << "a zero budget touches nothing";

    auto refused = SourcePrewarm::prewarm(SourcePrewarmStore::shared(), busy.url("/busy.bin"), {}, 4096);
    EXPECT_EQ(refused.declined, "status=503");
    EXPECT_TRUE(OriginRequestBudget::shared().refusedRecently(busy.url("/busy.bin"), 60)) << "entered in the books";
    auto again = SourcePrewarm::prewarm(SourcePrewarmStore::shared(), busy.url("/busy.bin"), {}, 4096);
    EXPECT_EQ(again.declined, "this origin is down to one request at a time (#377)");
    EXPECT_EQ(busy.requestCount(), 1u);
}

TEST_F(SourcePrewarmTest, CancelledCallerDeclinesAndReleasesTheQueue)
{
    FakeHttpServer server;
    server.on("GET", "/slow.bin").respond(Response::stall());
    CancellationSource cancel;
    auto pending = std::async(std::launch::async, [&] {
        return SourcePrewarm::prewarm(SourcePrewarmStore::shared(), server.url("/slow.bin"), {}, 4096, cancel.token());
    });
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(5)));
    cancel.cancel();
    auto report = pending.get();
    ASSERT_TRUE(report.declined.has_value());
    EXPECT_EQ(report.declined->rfind("transport: ", 0), 0u) << *report.declined;
    server.releaseStalls();
    // The queue was handed on: the next prewarm runs.
    server.serveBytes("/next.bin", payload(100));
    EXPECT_TRUE(SourcePrewarm::prewarm(server.url("/next.bin"), {}).isWarm());
}

TEST(PrewarmStoreTest, StoreEvictsOldestAndRefusesOversized)
{
    SourcePrewarmStore store(1000);
    auto source = [](size_t bytes) {
        PrewarmedSource s;
        s.head = ResidentSpan{0, std::vector<uint8_t>(bytes, 1)};
        s.contentLength = 5000;
        return s;
    };
    EXPECT_TRUE(store.store(source(400), "a"));
    EXPECT_TRUE(store.store(source(400), "b"));
    EXPECT_TRUE(store.store(source(400), "c"));
    EXPECT_FALSE(store.contains("a"));
    EXPECT_EQ(store.retainedBytes(), 800);
    EXPECT_FALSE(store.store(source(1001), "d"));
    EXPECT_EQ(store.retainedBytes(), 800);
    EXPECT_TRUE(store.take("b").has_value());
    EXPECT_FALSE(store.take("b").has_value());
    store.dropUnderMemoryPressure();
    EXPECT_EQ(store.retainedBytes(), 0);
}

std::vector<uint8_t> box(const std::string& type, uint32_t size)
{
    std::vector<uint8_t> b(std::max<size_t>(size, 8), 0);
    b[0] = uint8_t(size >> 24);
    b[1] = uint8_t(size >> 16);
    b[2] = uint8_t(size >> 8);
    b[3] = uint8_t(size);
    for (size_t i = 0; i < 4; ++i)
        b[4 + i] = static_cast<uint8_t>(type[i]);
    return b;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A Matroska head whose SeekHead points at the Cues `position` bytes into the Segment's data.
std::vector<uint8_t> matroskaHead(uint32_t position, size_t padding)
{
    std::vector<uint8_t> head = {0x1A, 0x45, 0xDF, 0xA3, 0x80};                             // EBML, empty
    head.insert(head.end(), {0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); // Segment, unknown size
    const std::vector<uint8_t> seek = {0x4D, 0xBB, 0x8E, 0x53, 0xAB, 0x84, 0x1C, 0x53, 0xBB, 0x6B, 0x53, 0xAC, 0x84,
                                       uint8_t(position >> 24), uint8_t(position >> 16), uint8_t(position >> 8),
                                       uint8_t(position)};
    head.insert(head.end(), {0x11, 0x4D, 0x9B, 0x74, uint8_t(0x80 | seek.size())});
    head.insert(head.end(), seek.begin(), seek.end());
    head.resize(head.size() + padding, 0xEC);
    return head;
}

TEST(TrailingObjectPlanTest, FindsWhereTheIndexLies)
{
    using Plan = TrailingObjectPlan;
    const auto moovFirst = concat({box("ftyp", 24), box("moov", 100), box("mdat", 5000)});
    EXPECT_EQ(SourcePrewarmStore::trailingObjectPlan(moovFirst, 100000), Plan::noTail());
    const auto mdatFirst = concat({box("ftyp", 24), box("mdat", 50000)});
    EXPECT_EQ(SourcePrewarmStore::trailingObjectPlan(mdatFirst, 100000), Plan::standard());
    auto large = concat({box("ftyp", 24), box("mdat", 1)});
    large.resize(24 + 16, 0);
    large[24 + 15] = 8; // a 64-bit size of 8
    EXPECT_EQ(SourcePrewarmStore::trailingObjectPlan(large, 100000), Plan::standard());
    EXPECT_EQ(SourcePrewarmStore::trailingObjectPlan({0, 0, 0, 8, 'a', 'b'}, 100), Plan::noTail());
    EXPECT_EQ(SourcePrewarmStore::trailingObjectPlan(concat({box("zzzz", 16)}), 100), Plan::noTail());

    const auto near = matroskaHead(4000000, 4096);
    const int64_t segmentData = 5 + 12;
    EXPECT_EQ(SourcePrewarmStore::trailingObjectPlan(near, segmentData + 4000000 + 900000), Plan::at(segmentData + 4000000));
    EXPECT_EQ(SourcePrewarmStore::trailingObjectPlan(near, segmentData + 4000000 + 2000000), Plan::noTail());
    const auto inside = matroskaHead(100, 4096);
    EXPECT_EQ(SourcePrewarmStore::trailingObjectPlan(inside, 500000), Plan::noTail()) << "a position inside the head";
}

TEST(SourceSizeProbeScopeTest, FirstPositiveOfferWinsBeforeTheDeadline)
{
    SourceSizeProbeScope scope(10);
    scope.offer(0);
    scope.offer(-5);
    EXPECT_FALSE(scope.isStopped());
    scope.offer(1234);
    scope.offer(999);
    EXPECT_TRUE(scope.isStopped());
    EXPECT_EQ(scope.size(), 1234);
    SourceSizeProbeScope expired(0);
    expired.offer(77);
    EXPECT_EQ(expired.size(), -1);
}

} // namespace
