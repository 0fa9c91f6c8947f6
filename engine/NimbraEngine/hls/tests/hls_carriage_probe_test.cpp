#include "hls/hls_carriage_probe.h"
#include "hls/hls_ingest_error.h"
#include "ts_test_packets.h"

#include "diagnostics/source_network_diagnostics.h"

#include <fake_http/fake_http_server.h>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace nimbra;
using namespace nimbra::testing;
using orvane::testing::FakeHttpServer;
using orvane::testing::Response;
using Verdict = HLSCarriageProbe::Verdict;
using Evidence = HLSCarriageProbe::PlaylistEvidence;

namespace {
const char* kClearMedia = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg0.ts\n#EXTINF:6,\nseg1.ts\n";
const char* kEncryptedMedia =
    "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-KEY:METHOD=AES-128,URI=\"k.bin\"\n#EXTINF:6,\nseg0.ts\n";

std::string asString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

HLSIngestError ingestErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HLSIngestError& error) {
        return error;
    }
    ADD_FAILURE() << "no ingest error";
    return HLSIngestError::ingestStalled();
}

class HLSCarriageProbeTest : public ::testing::Test {
protected:
    std::shared_ptr<UrlSession> session = HLSCarriageProbe::session();
    FakeHttpServer server;

    Evidence evidence(const std::string& path, bool hevc = false, const HttpHeaders& headers = {})
    {
        return HLSCarriageProbe::playlistEvidence(server.url(path), headers, hevc, session);
    }
    Verdict head(const std::string& path)
    {
        return HLSCarriageProbe::segmentHeadVerdict(server.url(path), {}, session, std::nullopt);
    }
};
} // namespace

TEST_F(HLSCarriageProbeTest, MediaPlaylistRules)
{
    server.on("GET", "/map.m3u8").respond(Response::text(std::string(kClearMedia) + "#EXT-X-MAP:URI=\"init.mp4\"\n"));
    server.on("GET", "/clear.m3u8").respond(Response::text(kClearMedia));
    server.on("GET", "/enc.m3u8").respond(Response::text(kEncryptedMedia));
    server.on("GET", "/sample.m3u8").respond(Response::text(
        "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:6,\nseg0.ts\n"));

    EXPECT_EQ(evidence("/map.m3u8"), Evidence::settled(Verdict::otherCarriage));
    EXPECT_EQ(evidence("/map.m3u8", true), Evidence::settled(Verdict::otherCarriage));
    EXPECT_EQ(evidence("/enc.m3u8", true), Evidence::settled(Verdict::hevcInMPEGTS));
    EXPECT_EQ(evidence("/sample.m3u8", true), Evidence::settled(Verdict::inconclusive));
    EXPECT_EQ(evidence("/enc.m3u8"), Evidence::settled(Verdict::inconclusive));
    EXPECT_EQ(evidence("/sample.m3u8"), Evidence::settled(Verdict::inconclusive));
    EXPECT_EQ(evidence("/clear.m3u8"), Evidence::needsSegmentHead(server.url("/seg0.ts")));
    // Nothing but playlists was fetched.
    for (const auto& request : server.requests())
        EXPECT_NE(request.path.find(".m3u8"), std::string::npos) << request.path;
}

TEST_F(HLSCarriageProbeTest, MasterPlaylistLeadsToTheWidestVariant)
{
    server.on("GET", "/start.m3u8").respond(Response::redirect(302, "/hls/master.m3u8"));
    server.on("GET", "/hls/master.m3u8").respond(Response::text(
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2000000\nhigh-a.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=2000000\nhigh-b.m3u8\n"));
    server.on("GET", "/hls/high-a.m3u8").respond(Response::text(kClearMedia));
    const HttpHeaders headers{{"X-Emby-Token", "secret"}, {"X-Other", "1"}};
    EXPECT_EQ(evidence("/start.m3u8", false, headers), Evidence::needsSegmentHead(server.url("/hls/seg0.ts")));
    const auto variant = server.requestsTo("/hls/high-a.m3u8");
    ASSERT_EQ(variant.size(), 1u);
    EXPECT_EQ(variant[0].header("X-Emby-Token"), "secret"); // same origin as the URL the caller passed
    EXPECT_TRUE(server.requestsTo("/hls/high-b.m3u8").empty());
}

TEST_F(HLSCarriageProbeTest, VariantOnAnotherOriginGetsNoCredentials)
{
    FakeHttpServer cdn;
    cdn.on("GET", "/v.m3u8").respond(Response::text(kClearMedia));
    server.on("GET", "/master.m3u8").respond(Response::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n" + cdn.url("/v.m3u8") + "\n"));
    const HttpHeaders headers{{"Authorization", "MediaBrowser Token=\"t\""}, {"X-Plex-Token", "p"}, {"X-Other", "1"}};
    EXPECT_EQ(evidence("/master.m3u8", false, headers), Evidence::needsSegmentHead(cdn.url("/seg0.ts")));
    const auto request = cdn.requestsTo("/v.m3u8").at(0);
    EXPECT_FALSE(request.header("Authorization"));
    EXPECT_FALSE(request.header("X-Plex-Token"));
    EXPECT_EQ(request.header("X-Other"), "1");
    EXPECT_EQ(server.requestsTo("/master.m3u8").at(0).header("X-Plex-Token"), "p");
}

TEST_F(HLSCarriageProbeTest, PlaylistFailures)
{
    server.on("GET", "/nested.m3u8").respond(Response::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nnested.m3u8\n"));
    server.on("GET", "/missing.m3u8").respond(Response::status(404).body("no"));
    server.on("GET", "/binary.m3u8").respond(Response::bytes("#EXTM3U\n\xFF\xFE\n"));
    server.on("GET", "/huge.m3u8").respond(Response::text("#EXTM3U\n" + std::string(2097152, '#')));
    server.on("GET", "/bad.m3u8").respond(Response::text("not a playlist"));

    EXPECT_EQ(evidence("/nested.m3u8"), Evidence::settled(Verdict::inconclusive));
    EXPECT_EQ(ingestErrorOf([&] { evidence("/missing.m3u8"); }), HLSIngestError::playlistUnreachable(404));
    EXPECT_EQ(ingestErrorOf([&] { evidence("/binary.m3u8"); }),
              HLSIngestError::playlistInvalid("playlist is not bounded UTF-8"));
    EXPECT_EQ(ingestErrorOf([&] { evidence("/huge.m3u8"); }),
              HLSIngestError::playlistInvalid("playlist exceeds 2097152 bytes"));
    EXPECT_EQ(ingestErrorOf([&] { evidence("/bad.m3u8"); }), HLSIngestError::playlistInvalid("missing #EXTM3U"));
}

TEST_F(HLSCarriageProbeTest, SegmentHeadVerdicts)
{
    auto hevc = concat(nullPackets(19), pmtPacket({entry(0x1B), entry(0x24)}));
    hevc = concat(hevc, nullPackets(2000)); // far more than the probe will read
    std::vector<uint8_t> hundred(100, 0);
    hundred[0] = 0x47;
    std::vector<uint8_t> id3{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 10};
    id3.resize(7000, 0);
    server.on("GET", "/hevc.ts").respond(Response::bytes(asString(hevc)));
    server.on("GET", "/h264.ts").respond(Response::bytes(asString(concat(pmtPacket({entry(0x1B), entry(0x0F)}), nullPackets(40)))));
    server.on("GET", "/empty.ts").respond(Response::bytes(""));
    server.on("GET", "/short.ts").respond(Response::bytes(asString(hundred)));
    server.on("GET", "/id3.aac").respond(Response::bytes(asString(id3)));
    server.on("GET", "/adts.aac").respond(Response::bytes("\xFF\xF1\x50\x80"));
    server.on("GET", "/nopmt.ts").respond(Response::bytes(asString(nullPackets(800))));
    server.on("GET", "/gone.ts").respond(Response::status(404));

    EXPECT_EQ(head("/hevc.ts"), Verdict::hevcInMPEGTS);
    EXPECT_EQ(server.requestsTo("/hevc.ts").at(0).header("Range"), "bytes=0-131071");
    EXPECT_EQ(head("/h264.ts"), Verdict::otherCarriage);
    EXPECT_EQ(head("/short.ts"), Verdict::inconclusive);
    EXPECT_EQ(head("/id3.aac"), Verdict::otherCarriage);
    EXPECT_EQ(head("/adts.aac"), Verdict::otherCarriage);
    EXPECT_EQ(head("/nopmt.ts"), Verdict::inconclusive);
    EXPECT_EQ(ingestErrorOf([&] { head("/empty.ts"); }), HLSIngestError::unsupportedSegmentFormat());
    EXPECT_EQ(ingestErrorOf([&] { head("/gone.ts"); }), HLSIngestError::playlistUnreachable(404));
}

TEST_F(HLSCarriageProbeTest, RequestsAndTracesCarryTheDiagnosticsContext)
{
    namespace snd = SourceNetworkDiagnostics;
    const snd::Context bound{Uuid::random(), Uuid::random()};
    const snd::Context passed{Uuid::random(), Uuid::random()};
    EXPECT_FALSE(snd::context(HLSCarriageProbe::makeRequest(server.url("/a.ts"), {})));
    const UrlRequest inTask = snd::currentContext().withValue(
        std::optional<snd::Context>(bound), [&] { return HLSCarriageProbe::makeRequest(server.url("/a.ts"), {}); });
    EXPECT_EQ(snd::context(inTask), bound);

    std::mutex lock;
    std::vector<snd::Event> events;
    snd::setEventHandler([&](const snd::Event& event) {
        std::lock_guard guard(lock);
        events.push_back(event);
    });
    struct Uninstall {
        ~Uninstall() { snd::setEventHandler(nullptr); }
    } uninstall;
    server.on("GET", "/h264.ts").respond(Response::bytes(asString(concat(pmtPacket({entry(0x1B), entry(0x0F)}), nullPackets(40)))));
    // The argument replaces the task's context on the segment request.
    const Verdict verdict = snd::currentContext().withValue(std::optional<snd::Context>(bound), [&] {
        return HLSCarriageProbe::segmentHeadVerdict(server.url("/h264.ts"), {}, session, passed);
    });
    EXPECT_EQ(verdict, Verdict::otherCarriage);
    std::lock_guard guard(lock);
    ASSERT_FALSE(events.empty());
    for (const auto& event : events) {
        EXPECT_EQ(event.role.rawValue, "HLSSegment");
        EXPECT_EQ(event.context, passed);
    }
}
