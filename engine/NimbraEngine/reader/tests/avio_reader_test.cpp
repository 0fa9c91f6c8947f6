#include "reader_test_support.h"

#include <orvane/testing/poll_until.h>

#include <orvane/testing/media_fixtures.h>

#include "demux/demuxer.h"
#include "demux/network_source_provider.h"
#include "platform/cancellation.h"
#include "prewarm/range_fetch.h"

#include <atomic>
#include <mutex>
#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

using namespace nimbra;
using namespace nimbra::readertest;
using orvane::testing::FakeHttpServer;
using orvane::testing::RangeMode;
using orvane::testing::RecordedRequest;
using orvane::testing::Response;

namespace {

class AVIOReaderTest : public ProcessBooksTest {
protected:
    std::shared_ptr<AVIOReader> openReader(const std::string& url, AVIOReader::Settings settings = {},
                                           std::map<std::string, std::string> headers = {})
    {
        auto reader = AVIOReader::create(url, std::move(headers), std::move(settings));
        reader->open();
        return reader;
    }
};

// A source well past the window's high water, read front to back the way a demuxer reads:
// every byte arrives in order, and the held connection serves thousands of reads with a
// handful of contiguous ranged requests, whichever transport holds it.
class HeldTransportTest : public AVIOReaderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldTransportTest, LongSourceReadsByteIdenticalThroughFewContiguousRequests)
{
    FakeHttpServer server;
    const std::string bytes = payload(40u * 1024 * 1024);
    auto& resource = server.serveBytes("/long.bin", bytes);
    AVIOReader::Settings settings;
    settings.heldConnectionEnabled = GetParam();
    auto reader = openReader(server.url("/long.bin"), settings);
    ASSERT_EQ(reader->fileSize(), static_cast<int64_t>(bytes.size()));
    EXPECT_TRUE(reader->isSeekable());
    reader->endOpenPhase();

    int calls = 0;
    int32_t last = 0;
    const std::string read = readToEnd(*reader, 32768, &calls, &last);
    EXPECT_EQ(last, AVERROR_EOF);
    ASSERT_EQ(read.size(), bytes.size());
    EXPECT_TRUE(read == bytes);
    EXPECT_GE(calls, 1280);

    // The suffix prefetch plus the data connections, each continuing where the last stopped.
    const auto log = ranges(resource);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "bytes=-65536"), 1);
    std::vector<int64_t> starts;
    for (const auto& range : log)
        if (range != "bytes=-65536")
            starts.push_back(rangeStart(range));
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), 0);
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    EXPECT_EQ(std::adjacent_find(starts.begin(), starts.end()), starts.end()) << "no offset asked for twice";
    EXPECT_LE(starts.size(), 8u) << "a held connection, not a request per read";
    if (!GetParam()) {
        // Data tasks ask for closed spans of at most 32 MiB and are ended at the 16 MiB high water.
        EXPECT_EQ(log[std::find(log.begin(), log.end(), "bytes=-65536") == log.begin() ? 1 : 0], "bytes=0-33554431");
    } else {
        EXPECT_NE(std::find(log.begin(), log.end(), "bytes=0-"), log.end());
    }
    EXPECT_EQ(reader->cumulativeBytesFetched() >= static_cast<int64_t>(bytes.size()), true);
    reader->close();
    reader->closeFully();
}

INSTANTIATE_TEST_SUITE_P(Transports, HeldTransportTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HeldHTTP1" : "DataTask"; });

// An MP4 demuxed through the reader gives exactly the packets of the file; with the index at
// the end, the suffix prefetch serves the index read and no ranged request chases it.
TEST_F(AVIOReaderTest, Mp4DemuxesIdenticallyAndTailIndexIsServedFromTheSuffixPrefetch)
{
    for (const char* name : {orvane::testing::fixtures::kH264AacFaststart, orvane::testing::fixtures::kH264AacTailIndex}) {
        SCOPED_TRACE(name);
        resetProcessBooks();
        const auto path = orvane::testing::mediaFixture(name);
        const std::string bytes = fileBytes(path);
        FakeHttpServer server;
        auto& resource = server.serveFile("/movie.mp4", path);
        auto reader = openReader(server.url("/movie.mp4"));
        // The prefetch lands quickly on loopback; the read path also waits for it near the end.
        EXPECT_TRUE(orvane::testing::pollUntil([&] { return reader->hasTailSpan(); }));
        EXPECT_EQ(demuxReader(*reader), demuxFile(path));

        const auto log = ranges(resource);
        EXPECT_EQ(std::count(log.begin(), log.end(), "bytes=-65536"), 1);
        const int64_t size = static_cast<int64_t>(bytes.size());
        for (const auto& range : log) {
            if (range != "bytes=-65536") {
                EXPECT_LT(rangeStart(range), size - 65536) << range;
            }
        }
        EXPECT_LE(log.size(), 3u);
        reader->close();
        reader->closeFully();
    }
}

// An origin that answers every range with the whole file: the open audits one byte, then plays
// the source forward-only from one unranged GET; seeks back more than 1 MiB are refused.
TEST_F(AVIOReaderTest, OriginIgnoringRangesPlaysForwardOnly)
{
    FakeHttpServer server;
    const std::string bytes = payload(40u * 1024 * 1024, 11);
    auto& resource = server.serveBytes("/ignored.bin", bytes).rangeMode(RangeMode::Ignored);
    auto reader = openReader(server.url("/ignored.bin"));
    EXPECT_TRUE(reader->originIgnoresRange());
    EXPECT_FALSE(reader->isSeekable());
    EXPECT_EQ(reader->fileSize(), std::nullopt);
    EXPECT_EQ(reader->context()->seekable, 0);
    EXPECT_EQ(reader->seek(0, AVSEEK_SIZE), static_cast<int64_t>(bytes.size())) << "the stream's Content-Length";
    EXPECT_EQ(reader->seek(0, SEEK_END), -1);

    const std::string first = readAt(*reader, 0, 5 * 1024 * 1024);
    EXPECT_TRUE(first == bytes.substr(0, first.size()));
    EXPECT_EQ(reader->seek(4 * 1024 * 1024 + 100, SEEK_SET), 4 * 1024 * 1024 + 100) << "within the 1 MiB kept behind";
    EXPECT_EQ(reader->seek(1024, SEEK_SET), -1) << "discarded bytes cannot be re-read";
    reader->seek(5 * 1024 * 1024, SEEK_SET);
    int32_t last = 0;
    const std::string rest = readToEnd(*reader, 65536, nullptr, &last);
    EXPECT_EQ(last, AVERROR_EOF);
    EXPECT_TRUE(first + rest == bytes);

    // What the reader guarantees: the open's ranged GET from 0; once that came back whole,
    // the one-byte audit; then the unranged streaming GET. The suffix prefetch runs beside the
    // open on another connection: it reaches the origin at most once, at any point, or not at
    // all when the audit cancels it first.
    auto log = ranges(resource);
    EXPECT_LE(std::count(log.begin(), log.end(), "bytes=-65536"), 1) << ::testing::PrintToString(log);
    log.erase(std::remove(log.begin(), log.end(), "bytes=-65536"), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"bytes=0-33554431", "bytes=1-1", "none"}));
    reader->close();
    reader->closeFully();
}

// Prewarm fetches run on a session of their own: two of them held open against an origin
// (the per-host connection cap of a session) do not keep a reader's tail prefetch from it.
TEST_F(AVIOReaderTest, PrewarmFetchesCannotStarveTheTailPrefetch)
{
    FakeHttpServer server;
    const std::string bytes = payload(8u * 1024 * 1024, 4);
    auto& resource = server.serveBytes("/warm.bin", bytes).adjust([](Response& r, const RecordedRequest& request) {
        if (request.header("X-Prewarm"))
            r.stallAfter(0);
    });
    OriginRequestBudget budget;
    CancellationSource stop;
    std::vector<std::future<void>> prewarms;
    for (int i = 0; i < 2; ++i)
        prewarms.push_back(std::async(std::launch::async, [&, i] {
            try {
                RangeFetch::run(server.url("/warm.bin"), {{"X-Prewarm", "1"}}, i * 1048576, 65536, "prewarm head",
                                RangeFetch::session(), stop.token(), &budget);
            } catch (...) {
            }
        }));
    ASSERT_TRUE(server.waitForStalled(2, std::chrono::seconds(20)));
    auto reader = openReader(server.url("/warm.bin"));
    EXPECT_TRUE(orvane::testing::pollUntil([&] {
        const auto log = ranges(resource);
        return std::find(log.begin(), log.end(), "bytes=-65536") != log.end();
    })) << ::testing::PrintToString(ranges(resource));
    EXPECT_TRUE(orvane::testing::pollUntil([&] { return reader->hasTailSpan(); }));
    reader->close();
    reader->closeFully();
    stop.cancel();
    server.releaseStalls();
    for (auto& prewarm : prewarms)
        prewarm.wait();
}

// Reads far from the window are detours: one 4 MiB aligned block fetch beside the held
// connection, cached, so later reads in the same block make no request at all.
TEST_F(AVIOReaderTest, FarSeeksAreServedFromTheDetourBlockCache)
{
    FakeHttpServer server;
    // Long enough that the held connection at 30 MiB is ended by the window's high water rather
    // than at the end of the file (a finished connection is restarted at the read position).
    const std::string bytes = payload(80u * 1024 * 1024, 3);
    auto& resource = server.serveBytes("/far.bin", bytes);
    auto reader = openReader(server.url("/far.bin"));
    reader->endOpenPhase();
    const auto slice = [&](int64_t at, int32_t n) { return bytes.substr(static_cast<size_t>(at), static_cast<size_t>(n)); };

    EXPECT_TRUE(readAt(*reader, 30 * 1048576, 65536) == slice(30 * 1048576, 65536)) << "far forward moves the held connection";
    const auto beforeDetour = resource.requestCount();
    EXPECT_TRUE(readAt(*reader, 5000000, 65536) == slice(5000000, 65536));
    EXPECT_EQ(resource.requestCount(), beforeDetour + 1);
    EXPECT_EQ(ranges(resource).back(), "bytes=4194304-8388607");
    EXPECT_EQ(reader->detourCache().residentIndexes(), std::vector<int64_t>{1});

    // Same block, backward and forward of the first detour: from memory.
    EXPECT_TRUE(readAt(*reader, 5000100, 4096) == slice(5000100, 4096));
    EXPECT_TRUE(readAt(*reader, 4194304, 4096) == slice(4194304, 4096));
    // A read across the block end continues in the next block with one more fetch.
    EXPECT_TRUE(readAt(*reader, 8388600, 100) == slice(8388600, 100));
    EXPECT_EQ(ranges(resource).back(), "bytes=8388608-12582911");
    // Back at the held connection's window: no request.
    const auto beforeWindow = resource.requestCount();
    EXPECT_TRUE(readAt(*reader, 30 * 1048576 + 65536, 65536) == slice(30 * 1048576 + 65536, 65536));
    // During a playback reposition a backward read is served from the cache only.
    reader->notePlaybackReposition();
    EXPECT_TRUE(readAt(*reader, 6000000, 1000) == slice(6000000, 1000));
    EXPECT_EQ(resource.requestCount(), beforeWindow);
    reader->close();
    reader->closeFully();
}

// Without read-ahead a sized source is read chunk by chunk: the size comes from the first
// probe of the race (the others are never sent), each chunk is one closed range, and seeks
// inside the chunk in hand make no request.
TEST_F(AVIOReaderTest, ChunkModeReadsSizedSourcesOneRangeAtATime)
{
    FakeHttpServer server;
    const std::string bytes = payload(3 * 1048576 + 1000, 23);
    auto& resource = server.serveBytes("/chunks.bin", bytes);
    AVIOReader::Settings settings;
    settings.prefetchEnabled = false;
    settings.chunkSize = 1048576;
    auto reader = openReader(server.url("/chunks.bin"), settings);
    EXPECT_EQ(reader->fileSize(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(ranges(resource), (std::vector<std::string>{"bytes=0-", "bytes=0-1048575"}));

    EXPECT_TRUE(readAt(*reader, 1000, 5000) == bytes.substr(1000, 5000));
    EXPECT_TRUE(readAt(*reader, 1048575, 1) == bytes.substr(1048575, 1));
    EXPECT_EQ(resource.requestCount(), 2u) << "inside the chunk in hand";
    reader->seek(0, SEEK_SET);
    int32_t last = 0;
    EXPECT_TRUE(readToEnd(*reader, 65536, nullptr, &last) == bytes);
    EXPECT_EQ(last, AVERROR_EOF);
    const auto log = ranges(resource);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.end()),
              (std::vector<std::string>{"bytes=1048576-2097151", "bytes=2097152-3145727", "bytes=3145728-3146727"}));
    reader->close();
    reader->closeFully();
}

// The demuxer reads every HTTP(S) address through the network reader by default.
TEST_F(AVIOReaderTest, DemuxerReadsHttpSourcesThroughTheNetworkReaderByDefault)
{
    const auto path = orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacTailIndex);
    FakeHttpServer server;
    auto& resource = server.serveFile("/seam.mp4", path);
    auto suffixAsked = [&] {
        const auto log = ranges(resource);
        return std::count(log.begin(), log.end(), "bytes=-65536") > 0;
    };
    int packets = 0;
    {
        Demuxer demuxer;
        demuxer.openURL(server.url("/seam.mp4"));
        // The reader's tail prefetch runs beside the reads; a close would cancel it unsent.
        orvane::testing::pollUntil(suffixAsked);
        while (demuxer.nextPacket())
            ++packets;
        demuxer.close();
    }
    EXPECT_EQ(packets, demuxFile(path).packets);
    const auto log = ranges(resource);
    EXPECT_EQ(std::count(log.begin(), log.end(), "bytes=-65536"), 1) << "the reader's suffix prefetch";
    EXPECT_NE(std::find(log.begin(), log.end(), "bytes=0-33554431"), log.end()) << "the reader's held connection";
}

// A PCM WAV file of `dataBytes` bytes of silence: a source FFmpeg opens from its first bytes.
std::string silentWav(uint32_t dataBytes)
{
    std::string wav;
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto le16 = [&](uint16_t v) {
        wav += static_cast<char>(v & 0xFF);
        wav += static_cast<char>(v >> 8);
    };
    wav += "RIFF";
    le32(36 + dataBytes);
    wav += "WAVEfmt ";
    le32(16);
    le16(1);          // PCM
    le16(2);          // channels
    le32(48000);      // sample rate
    le32(48000 * 4);  // byte rate
    le16(4);          // block align
    le16(16);         // bits per sample
    wav += "data";
    le32(dataBytes);
    wav.append(dataBytes, '\0');
    return wav;
}

// What the demuxer sets on its network source after the open (a new phase receiver, a new
// play-intent provider) reaches the reader, and a new receiver hears the current phase again.
TEST_F(AVIOReaderTest, DemuxerObserversReachItsNetworkReader)
{
    FakeHttpServer server;
    server.serveBytes("/silence.wav", silentWav(20u * 1048576));
    std::mutex mutex;
    std::vector<ReaderNetworkPhase> firstPhases, secondPhases;
    std::atomic<int> firstAsked{0}, secondAsked{0};

    Demuxer demuxer;
    demuxer.onNetworkPhaseChanged = [&](ReaderNetworkPhase phase) {
        std::lock_guard lock(mutex);
        firstPhases.push_back(phase);
    };
    demuxer.playIntentProvider = [&] {
        ++firstAsked;
        return true;
    };
    DemuxerOpenProfile profile = DemuxerOpenProfile::playback();
    profile.avioHeldConnection = true; // the held connection asks for play intent when the window is full
    demuxer.openURL(server.url("/silence.wav"), {}, profile);

    auto readUntil = [&](const std::vector<ReaderNetworkPhase>& phases) {
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard lock(mutex);
                if (!phases.empty())
                    return true;
            }
            if (!demuxer.nextPacket())
                return false;
        }
        return false;
    };
    ASSERT_TRUE(readUntil(firstPhases));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(firstPhases.front(), ReaderNetworkPhase::flowing);
    }
    demuxer.onNetworkPhaseChanged = [&](ReaderNetworkPhase phase) {
        std::lock_guard lock(mutex);
        secondPhases.push_back(phase);
    };
    demuxer.setNetworkPhaseObserver();
    ASSERT_TRUE(readUntil(secondPhases));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(secondPhases, std::vector<ReaderNetworkPhase>{ReaderNetworkPhase::flowing})
            << "the new receiver hears the phase the old one already had";
        EXPECT_EQ(firstPhases.size(), 1u) << "the old receiver hears nothing more";
    }

    // The window fills to its high water ahead of the reads; then the held connection asks.
    auto waitFor = [](const std::atomic<int>& asked) { return orvane::testing::pollUntil([&] { return asked.load() > 0; }); };
    ASSERT_TRUE(waitFor(firstAsked));
    demuxer.playIntentProvider = [&] {
        ++secondAsked;
        return true;
    };
    demuxer.setPlayIntentProvider();
    EXPECT_TRUE(waitFor(secondAsked)) << "the paused connection asks the new provider";
    demuxer.close();
}

// A failed open leaves the reader's transport failure with the demuxer.
TEST_F(AVIOReaderTest, FailedOpenKeepsTheReadersTransportFailureCode)
{
    std::string url;
    {
        FakeHttpServer gone;
        url = gone.url("/media.mp4");
    } // nothing listens on that port any more
    Demuxer demuxer;
    EXPECT_ANY_THROW(demuxer.openURL(url));
    const auto code = demuxer.openTransportFailureCode();
    ASSERT_TRUE(code.has_value()) << "the reader's recorded failure reaches the demuxer";
    UrlError refused;
    refused.code = UrlErrorCode::cannotConnectToHost;
    EXPECT_EQ(*code, refused.numericCode());
}

// Bodies that are not media end the open typed, after a full close.
TEST_F(AVIOReaderTest, PlaylistAndManifestBodiesAreRefusedTyped)
{
    struct Case {
        const char* body;
        bool live;
        AVIOReaderError::Case expected;
        bool sequentialOnly = false;
    };
    const Case cases[] = {
        {"#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:2,\na.ts\n", false, AVIOReaderError::Case::hlsPlaylistOnVODPath},
        {"\xEF\xBB\xBF  #EXTM3U\n#EXT-X-TARGETDURATION:2\n", true, AVIOReaderError::Case::hlsPlaylistOnRawLivePath},
        {"<?xml version=\"1.0\"?>\n<!-- made by a packager -->\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\"></MPD>",
         false, AVIOReaderError::Case::dashManifest},
        {"<MPD>\n</MPD>", true, AVIOReaderError::Case::dashManifest},
        {"#EXTM3U\n", false, AVIOReaderError::Case::hlsPlaylistOnVODPath, true},
        {"<MPD/>", false, AVIOReaderError::Case::dashManifest, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        resetProcessBooks();
        FakeHttpServer server;
        auto& resource = server.serveBytes("/index", c.body);
        AVIOReader::Settings settings;
        settings.isLive = c.live;
        settings.sequentialOnly = c.sequentialOnly;
        auto reader = AVIOReader::create(server.url("/index"), {}, settings);
        try {
            reader->open();
            ADD_FAILURE() << "open succeeded";
        } catch (const AVIOReaderError& error) {
            EXPECT_EQ(error.errorCase(), c.expected);
        }
        EXPECT_EQ(reader->context(), nullptr) << "fully closed before the error left the open";
        const auto log = ranges(resource);
        const char* first = c.sequentialOnly ? "none" : c.live ? "bytes=0-" : "bytes=0-33554431";
        EXPECT_EQ(std::count(log.begin(), log.end(), first), 1) << ::testing::PrintToString(log);
    }
}

// A source that declares a disc image is handed on typed, and the prewarmed bytes it was
// opened from go back into the store for the disc adapter.
TEST_F(AVIOReaderTest, DeclaredDiscImageIsHandedOnWithItsWarmBytes)
{
    FakeHttpServer server;
    server.serveBytes("/disc.iso", payload(200000)).contentType("application/x-iso9660-image");
    const std::string url = server.url("/disc.iso");
    ASSERT_TRUE(SourcePrewarmStore::shared().store(
        PrewarmedSource{ResidentSpan{0, std::vector<uint8_t>(4096, 0)}, std::nullopt, 200000, {}, std::nullopt,
                        std::string("application/x-iso9660-image")},
        url));
    AVIOReader::Settings settings;
    settings.routesDiscMediaType = true;
    auto reader = AVIOReader::create(url, {}, settings);
    try {
        reader->open();
        ADD_FAILURE() << "open succeeded";
    } catch (const AVIOReaderError& error) {
        EXPECT_EQ(error.errorCase(), AVIOReaderError::Case::discImageMediaType);
    }
    EXPECT_TRUE(SourcePrewarmStore::shared().contains(url));
}

// A credential refusal reaches the session's header store once per header revision, however
// often the reader asks; new headers earn a new report.
TEST_F(AVIOReaderTest, CredentialRefusalIsReportedOncePerHeaderRevision)
{
    FakeHttpServer server;
    server.on("GET", "/secret.mkv").respond(Response::status(401));
    auto store = std::make_shared<RequestHeaderStore>(RequestHeaderStore::Headers{{"Authorization", "Bearer one"}});
    std::vector<int> reports;
    store->setRefusalHandler([&](int status) { reports.push_back(status); });
    AVIOReader::Settings settings;
    settings.requestHeaderStore = store;

    auto openExpecting401 = [&] {
        auto reader = AVIOReader::create(server.url("/secret.mkv"), {}, settings);
        try {
            reader->open();
            ADD_FAILURE() << "open succeeded";
        } catch (const AVIOReaderError& error) {
            EXPECT_EQ(error, AVIOReaderError::httpStatus(401));
        }
    };
    openExpecting401();
    EXPECT_EQ(reports, std::vector<int>{401});
    const auto firstOpen = server.requests();
    // The ranged open, its one repeat, and the single unranged GET; no size probes.
    int ranged = 0, unranged = 0;
    for (const auto& request : firstOpen) {
        EXPECT_EQ(request.header("Authorization"), "Bearer one");
        auto range = request.header("Range");
        if (!range)
            ++unranged;
        else if (*range == "bytes=0-33554431")
            ++ranged;
    }
    EXPECT_EQ(ranged, 2);
    EXPECT_EQ(unranged, 1);

    openExpecting401();
    EXPECT_EQ(reports, std::vector<int>{401}) << "same revision: no second report";
    store->replace({{"Authorization", "Bearer two"}});
    openExpecting401();
    EXPECT_EQ(reports, (std::vector<int>{401, 401}));
    EXPECT_EQ(server.lastRequest()->header("Authorization"), "Bearer two");
}

// The provider's guards: byte budget, read deadline and close all end reads without network work.
TEST_F(AVIOReaderTest, ProviderGuardsEndReadsWithoutNetworkWork)
{
    FakeHttpServer server;
    const std::string bytes = payload(1 << 20, 5);
    auto& resource = server.serveBytes("/small.bin", bytes);
    auto reader = openReader(server.url("/small.bin"));
    std::vector<uint8_t> buffer(4096);

    reader->setReadByteBudget(100);
    EXPECT_EQ(reader->read(buffer.data(), 4096), 100);
    EXPECT_EQ(reader->read(buffer.data(), 4096), -1);
    EXPECT_TRUE(reader->readByteBudgetExhausted());
    reader->clearReadByteBudget();
    EXPECT_TRUE(reader->readByteBudgetExhausted()) << "clearing keeps the flag";
    reader->setReadByteBudget(-5);
    EXPECT_EQ(reader->read(buffer.data(), 10), -1);
    reader->clearReadByteBudget();

    reader->armReadDeadline(0);
    EXPECT_EQ(reader->read(buffer.data(), 10), -1);
    EXPECT_TRUE(reader->readDeadlineFired());
    reader->armReadDeadline(30);
    EXPECT_FALSE(reader->readDeadlineFired());
    reader->clearReadDeadline();

    EXPECT_EQ(reader->read(buffer.data(), 0), 0);
    EXPECT_EQ(reader->seek(static_cast<int64_t>(bytes.size()), SEEK_SET), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(reader->read(buffer.data(), 10), AVERROR_EOF);
    EXPECT_EQ(reader->seek(-10, SEEK_END), static_cast<int64_t>(bytes.size()) - 10);
    EXPECT_EQ(reader->read(buffer.data(), 4096), 10) << "a read crossing the end stops at it";

    const auto requests = resource.requestCount();
    reader->close();
    reader->close();
    EXPECT_EQ(reader->read(buffer.data(), 10), -1);
    reader->closeFully();
    reader->closeFully();
    EXPECT_EQ(resource.requestCount(), requests);
}

// The network phase reaches the receiver once per change; a new receiver hears the current one.
TEST_F(AVIOReaderTest, ConstructionRulesFollowTheCreator)
{
    AVIOReader::Settings settings;
    settings.chunkMaxRetries = 0;
    settings.boundedInitialFetch = 0;
    auto reader = AVIOReader::create("http://127.0.0.1:9/x", {}, settings);
    EXPECT_EQ(reader->chunkMaxRetries(), 1);
    EXPECT_EQ(reader->boundedInitialFetch(), 1);
    EXPECT_EQ(reader->winHighWater(), 16777216);
    EXPECT_FALSE(reader->isSeekable());
    settings.isLive = true;
    auto live = AVIOReader::create("http://127.0.0.1:9/x", {}, settings);
    EXPECT_EQ(live->winHighWater(), 67108864);
    EXPECT_TRUE(live->isSeekable()) << "a live reader is seekable before its size is known";
    EXPECT_EQ(AVIOReader::Settings::probeReader(1000).winHighWater, 1000);
    EXPECT_EQ(reader->openDiagnosticID().size(), 8u);
}

} // namespace
