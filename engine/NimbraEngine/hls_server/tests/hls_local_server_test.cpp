#include "hls_server/hls_local_server.h"
#include <hls_provider/scripted_provider.h>
#include "server_test_support.h"

#include "platform/virtual_engine_clock.h"

#include <gtest/gtest.h>
#include <orvane/testing/poll_until.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace nimbra {
namespace {

using testing::CurlResult;
using testing::RawClient;
using testing::runCurl;
using testing::ScriptedProvider;

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

class HLSLocalServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("hls-server-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        provider = std::make_shared<ScriptedProvider>();
        provider->codecs = "avc1.64001f,mp4a.40.2";
        provider->init = bytesOf("INIT");
        for (int i = 0; i < 10; ++i) {
            ScriptedProvider::Segment segment;
            segment.duration = 6;
            provider->segments.push_back(segment);
        }
        // Segment 3 is a finished file; the others have no bytes yet.
        const auto file = folder / "seg3.m4s";
        std::ofstream(file, std::ios::binary) << std::string(300000, 'x');
        provider->segments[3].file = file;
        clock = std::make_shared<VirtualEngineClock>();
        HLSLocalServer::Configuration configuration;
        configuration.provider = provider;
        configuration.unauthenticatedHeadDeadline = 10;
        configuration.clock = clock;
        server = HLSLocalServer::create(configuration);
        server->start();
        base = "http://127.0.0.1:" + std::to_string(server->port()) + "/" + server->pathToken() + "/";
    }
    void TearDown() override
    {
        server->stop();
        std::filesystem::remove_all(folder);
    }

    std::string get(const std::string& path) { return "GET /" + server->pathToken() + "/" + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

    std::filesystem::path folder;
    std::shared_ptr<ScriptedProvider> provider;
    std::shared_ptr<VirtualEngineClock> clock;
    std::shared_ptr<HLSLocalServer> server;
    std::string base;
};

TEST_F(HLSLocalServerTest, TheTokenIsCheckedOnEveryRequestAndAWrongOneClosesTheConnection)
{
    EXPECT_EQ(server->pathToken().size(), 32u);
    EXPECT_EQ(server->pathToken().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(*server->playbackURL(), base + "master.m3u8");

    for (const std::string& url :
         {"http://127.0.0.1:" + std::to_string(server->port()) + "/00000000000000000000000000000000/media.m3u8",
          "http://127.0.0.1:" + std::to_string(server->port()) + "/" + server->pathToken() + "media.m3u8",
          "http://127.0.0.1:" + std::to_string(server->port()) + "/" + server->pathToken()}) {
        const CurlResult result = runCurl("-i '" + url + "'");
        EXPECT_EQ(result.exitCode, 0) << url;
        EXPECT_EQ(result.output.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << url;
    }

    // A connection that knew the token once is still checked on its next request.
    RawClient client(server->port());
    ASSERT_TRUE(client.send(get("media.m3u8")));
    auto first = client.read();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    ASSERT_TRUE(client.send("GET /wrong/media.m3u8 HTTP/1.1\r\n\r\n"));
    auto second = client.read();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 404);
    EXPECT_TRUE(client.closedByPeer());
}

TEST_F(HLSLocalServerTest, LiveGenerationsNewerThanTheProvidersAreRefused)
{
    provider->listingComplete.reset();
    provider->epoch = 3;
    EXPECT_EQ(*server->mediaPlaylistURL(), base + "live-3/media.m3u8");
    const auto status = [&](const std::string& path) {
        return runCurl("-o /dev/null -w '%{http_code}' '" + base + path + "'").output;
    };
    EXPECT_EQ(status("live-3/media.m3u8"), "200");
    EXPECT_EQ(status("live-2/media.m3u8"), "200");
    EXPECT_EQ(status("live-4/media.m3u8"), "404");
    EXPECT_EQ(status("live-0/media.m3u8"), "404");
    const auto moved = server->currentLiveGenerationURL(base + "live-1/media.m3u8?_HLS_msn=4");
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, base + "live-3/media.m3u8?_HLS_msn=4");
}

TEST_F(HLSLocalServerTest, ListedSegmentsWithoutBytesGet503WithRetryAfterAndOthers404)
{
    const CurlResult listed = runCurl("-i '" + base + "seg4.mp4'");
    EXPECT_EQ(listed.output,
              "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\nCache-Control: no-cache\r\n"
              "Connection: keep-alive\r\n\r\n");
    for (const std::string path : {"seg12.mp4", "seg-1.mp4", "seg.mp4", "init0.mp4", "nothing.txt"})
        EXPECT_EQ(runCurl("-o /dev/null -w '%{http_code}' '" + base + path + "'").output, "404") << path;

    const CurlResult file = runCurl("-o - -w '|%{http_code}|%{size_download}' '" + base + "seg3.mp4'");
    EXPECT_EQ(file.output, std::string(300000, 'x') + "|200|300000");
    EXPECT_EQ(server->lifetimeSendfileBytes(), 300000);
    std::lock_guard lock(provider->lock);
    EXPECT_EQ(provider->served, (std::vector<std::pair<int, bool>>{{12, false}, {3, true}}));
}

TEST_F(HLSLocalServerTest, PlaylistsServedAreTheWrittenTexts)
{
    provider->iFrames = true;
    const CurlResult master = runCurl("-D - '" + base + "master.m3u8'");
    EXPECT_NE(master.output.find("Content-Type: application/vnd.apple.mpegurl\r\n"), std::string::npos);
    EXPECT_EQ(master.output.substr(master.output.find("\r\n\r\n") + 4), HLSLocalServer::masterPlaylist(*provider, false));

    const std::string media = runCurl("'" + base + "audio.m3u8'").output;
    EXPECT_EQ(media, HLSLocalServer::mediaPlaylist(*provider, 0, std::nullopt));
    const std::string start = "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:0\n"
                              "#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:6.000,\nseg0.mp4\n";
    EXPECT_EQ(media.substr(0, start.size()), start);
    // With the provider released, the playlists are empty and everything else is 404.
    provider.reset();
    EXPECT_EQ(runCurl("'" + base + "media.m3u8'").output, "#EXTM3U\n");
    EXPECT_EQ(runCurl("-o /dev/null -w '%{http_code}' '" + base + "master.m3u8'").output, "404");
}

TEST_F(HLSLocalServerTest, HeadGetsHeadersOnlyAndPipelinedRequestsAreAllAnswered)
{
    const CurlResult head = runCurl("-I '" + base + "seg3.mp4'");
    EXPECT_EQ(head.exitCode, 0);
    EXPECT_NE(head.output.find("Content-Length: 300000\r\n"), std::string::npos);

    RawClient client(server->port());
    std::string headRequest = get("seg3.mp4");
    headRequest.replace(0, 3, "HEAD");
    ASSERT_TRUE(client.send(headRequest + get("init.mp4") + get("seg3.mp4")));
    auto first = client.read(true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_NE(first->head.find("Content-Length: 300000"), std::string::npos);
    auto second = client.read();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body, "INIT");
    auto third = client.read();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->body.size(), 300000u);
    EXPECT_FALSE(client.closedByPeer(std::chrono::milliseconds(200)));
}

TEST_F(HLSLocalServerTest, ConnectionsOverTheSlotLimitAreRefused)
{
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < HLSLocalServer::kConnectionSlots; ++i)
        held.push_back(std::make_unique<RawClient>(server->port()));
    ASSERT_TRUE(orvane::testing::pollUntil([&] { return server->connectionCount() >= 32; }));
    ASSERT_EQ(server->connectionCount(), 32u);
    const CurlResult refused = runCurl("-i '" + base + "media.m3u8'");
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(refused.output, "");

    held.pop_back();
    ASSERT_TRUE(orvane::testing::pollUntil([&] { return server->connectionCount() <= 31; }));
    EXPECT_EQ(runCurl("-o /dev/null -w '%{http_code}' '" + base + "media.m3u8'").output, "200");
}

TEST_F(HLSLocalServerTest, HeadsMustArriveBeforeTheirDeadlinesAndWithinTheSizeLimit)
{
    RawClient silent(server->port());
    RawClient partial(server->port());
    ASSERT_TRUE(partial.send("GET /" + server->pathToken()));
    ASSERT_TRUE(clock->waitForPendingTimers(2));
    clock->advance(std::chrono::milliseconds(9900));
    EXPECT_FALSE(silent.closedByPeer(std::chrono::milliseconds(100)));
    clock->advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(silent.closedByPeer());
    EXPECT_TRUE(partial.closedByPeer());

    // A kept-alive connection may stay idle for 60 s.
    RawClient idle(server->port());
    ASSERT_TRUE(idle.send(get("init.mp4")));
    ASSERT_TRUE(idle.read());
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(std::chrono::seconds(59));
    EXPECT_FALSE(idle.closedByPeer(std::chrono::milliseconds(100)));
    clock->advance(std::chrono::seconds(2));
    EXPECT_TRUE(idle.closedByPeer());

    RawClient large(server->port());
    ASSERT_TRUE(large.send(std::string(8192, 'a')));
    EXPECT_FALSE(large.closedByPeer(std::chrono::milliseconds(200)));
    ASSERT_TRUE(large.send("a"));
    EXPECT_TRUE(large.closedByPeer());
}

class Chunks : public ProgressiveSegmentSource {
public:
    explicit Chunks(std::vector<std::string> pieces, bool finish) : _pieces(std::move(pieces)), _finish(finish) {}
    int index() const override { return 5; }
    ProgressiveRead read(std::size_t, double, double) override
    {
        if (_next < _pieces.size())
            return ProgressiveRead::chunk(bytesOf(_pieces[_next++]));
        return _finish ? ProgressiveRead::finished() : ProgressiveRead::abandoned();
    }

private:
    std::vector<std::string> _pieces;
    bool _finish;
    std::size_t _next = 0;
};

TEST_F(HLSLocalServerTest, SlowAndProgressiveSegmentsGoOutChunkedOrCloseWhenAbandoned)
{
    provider->fetch = [](int index, std::function<void()> onSlowServe) -> SegmentFetch {
        if (index == 5)
            return std::make_shared<Chunks>(std::vector<std::string>{"moof", "mdat"}, true);
        if (index == 6)
            return std::make_shared<Chunks>(std::vector<std::string>{"moof"}, false);
        onSlowServe();
        if (index == 7)
            return SharedBytes::copyOf(bytesOf("slow-bytes"));
        return std::monostate{};
    };
    const CurlResult progressive = runCurl("-D - '" + base + "seg5.mp4'");
    EXPECT_NE(progressive.output.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
    EXPECT_EQ(progressive.output.substr(progressive.output.find("\r\n\r\n") + 4), "moofmdat");
    const CurlResult slow = runCurl("'" + base + "seg7.mp4'");
    EXPECT_EQ(slow.output, "slow-bytes");
    // A body that cannot be completed after its head went out ends the connection early.
    EXPECT_EQ(runCurl("'" + base + "seg6.mp4'").exitCode, 18);
    EXPECT_NE(runCurl("'" + base + "seg8.mp4'").exitCode, 0);
    std::lock_guard lock(provider->lock);
    EXPECT_EQ(provider->served,
              (std::vector<std::pair<int, bool>>{{5, true}, {7, true}, {6, false}, {8, false}}));
}

TEST_F(HLSLocalServerTest, StopReleasesThePortAndAStartGetsANewOneWithTheSameToken)
{
    const std::string token = server->pathToken();
    RawClient kept(server->port());
    ASSERT_TRUE(kept.send(get("init.mp4")));
    ASSERT_TRUE(kept.read());
    server->stop();
    EXPECT_FALSE(server->playbackURL());
    EXPECT_FALSE(server->mediaPlaylistURL());
    EXPECT_TRUE(kept.closedByPeer());
    server->start();
    EXPECT_EQ(server->pathToken(), token);
    EXPECT_EQ(runCurl("'" + *server->mediaPlaylistURL() + "'").output.substr(0, 8), "#EXTM3U\n");
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(HLSLocalServerPresentation, AnOutsideHlsReaderPlaysThePresentationServed)
{
    const auto folder = std::filesystem::temp_directory_path() / ("hls-server-ffmpeg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string cut = "cd '" + folder.string() +
                            "' && ffmpeg -v error -y -f lavfi -i testsrc2=d=4:s=320x240:r=25 -c:v libx264 -g 25 "
                            "-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_type fmp4 "
                            "-hls_fmp4_init_filename init.mp4 -hls_segment_filename 'seg%d.mp4' cut.m3u8";
    ASSERT_EQ(std::system(cut.c_str()), 0);

    auto provider = std::make_shared<ScriptedProvider>();
    provider->init = readFile(folder / "init.mp4");
    std::ifstream listing(folder / "cut.m3u8");
    for (std::string line; std::getline(listing, line);) {
        if (line.rfind("#EXTINF:", 0) != 0)
            continue;
        ScriptedProvider::Segment segment;
        segment.duration = std::stod(line.substr(8));
        const int index = static_cast<int>(provider->segments.size());
        // Finished files and whole bytes take different roads through the server.
        if (index % 2 == 0)
            segment.file = folder / ("seg" + std::to_string(index) + ".mp4");
        else
            segment.bytes = readFile(folder / ("seg" + std::to_string(index) + ".mp4"));
        provider->segments.push_back(segment);
    }
    ASSERT_GE(provider->segments.size(), 4u);
    HLSLocalServer::Configuration configuration;
    configuration.provider = provider;
    auto server = HLSLocalServer::create(configuration);
    server->start();
    const CurlResult probe = testing::runCommand("ffprobe -v error -count_frames -select_streams v:0 "
                                                 "-show_entries stream=width,nb_read_frames -of csv=p=0 '" +
                                                 *server->mediaPlaylistURL() + "'");
    server->stop();
    std::filesystem::remove_all(folder);
    // Every one of the 100 frames cut arrives (the reader lists the stream once per program, too).
    EXPECT_EQ(probe.output.substr(0, 8), "320,100\n");
}

} // namespace
} // namespace nimbra
