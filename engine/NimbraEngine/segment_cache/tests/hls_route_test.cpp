// A session served end to end: segments of an HLS source stored in the cache, answered by the
// provider through the local HLS server, read back by ffprobe and curl over loopback.
#include "cache_fixture.h"

#include "hls_server/hls_local_server.h"
#include "segment_cache/video_segment_provider.h"

#include <orvane/testing/media_fixtures.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

namespace nimbra::testing {
namespace {

namespace fs = std::filesystem;
using orvane::testing::runProcess;

struct SourceSegment {
    fs::path file;
    double duration;
};

// The segments of an ffmpeg-made VOD playlist, in order.
std::vector<SourceSegment> readPlaylist(const fs::path& playlist)
{
    std::vector<SourceSegment> segments;
    std::ifstream in(playlist);
    std::string line;
    double duration = 0;
    while (std::getline(in, line)) {
        if (line.rfind("#EXTINF:", 0) == 0)
            duration = std::stod(line.substr(8));
        else if (!line.empty() && line[0] != '#')
            segments.push_back({playlist.parent_path() / line, duration});
    }
    return segments;
}

std::string packets(const std::string& url)
{
    return runProcess({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts,duration,size", "-of",
                       "csv=p=0", url})
        .output;
}

class HlsRouteTest : public CacheFixture {
protected:
    void SetUp() override
    {
        CacheFixture::SetUp();
        const auto playlist = orvane::testing::hlsFixturePlaylist(orvane::testing::fixtures::kHlsFmp4);
        source = readPlaylist(playlist);
        sourcePlaylist = playlist.string();
        ASSERT_EQ(source.size(), 3u);
        auto config = this->config();
        config.clock = nullptr; // the server and the provider run on real time here
        cache = SegmentCache::create(config);
        cache->setInitSegment(readFile(playlist.parent_path() / "init.mp4"));
    }
    void TearDown() override
    {
        if (server)
            server->stop();
        CacheFixture::TearDown();
    }

    void store(int index, const std::string& name)
    {
        const auto bytes = readFile(source[static_cast<std::size_t>(index)].file);
        ASSERT_TRUE(cache->adoptSegment(index, writeStaging(name, bytes), static_cast<int64_t>(bytes.size()),
                                        SegmentCache::VideoReach::syncAt(0)));
    }

    std::string serve(bool progressive)
    {
        VideoSegmentProvider::Config config;
        config.cache = cache;
        double start = 0;
        for (const auto& s : source) {
            config.segments.push_back({start, s.duration, false});
            start += s.duration;
        }
        config.codecsString = "avc1.64000d,mp4a.40.2";
        config.resolution = {320, 240};
        config.servesSegmentsProgressively = progressive;
        provider = VideoSegmentProvider::create(config);
        HLSLocalServer::Configuration server;
        server.provider = provider;
        this->server = HLSLocalServer::create(server);
        this->server->start();
        return "http://127.0.0.1:" + std::to_string(this->server->port()) + "/" + this->server->pathToken() + "/";
    }

    std::vector<SourceSegment> source;
    std::string sourcePlaylist;
    std::shared_ptr<SegmentCache> cache;
    std::shared_ptr<VideoSegmentProvider> provider;
    std::shared_ptr<HLSLocalServer> server;
};

TEST_F(HlsRouteTest, AServedSessionReadsLikeItsSource)
{
    for (int i = 0; i < 3; ++i)
        store(i, "staging-" + std::to_string(i) + "-0a1b2c3d.tmp");
    serve(false);
    const auto served = packets(*server->mediaPlaylistURL());
    EXPECT_FALSE(served.empty());
    EXPECT_EQ(served, packets(sourcePlaylist));
}

TEST_F(HlsRouteTest, ASegmentStillBeingWrittenIsSentWhileItGrows)
{
    store(0, "staging-0-0a1b2c3d.tmp");
    store(1, "staging-1-0a1b2c3d.tmp");
    const auto whole = readFile(source[2].file);
    const std::vector<uint8_t> head(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 3));
    const auto staging = writeStaging("staging-2-0a1b2c3d.tmp", head);
    cache->recordSegmentLocation(2, staging);
    const auto base = serve(true);

    // The provider's serve line says when the response follows the growing file.
    std::promise<void> streaming;
    std::atomic<bool> seen{false};
    struct ResetLogHandler {
        ~ResetLogHandler() { EngineLog::setHandler(nullptr); }
    } resetLogHandler;
    EngineLog::setHandler([&](const std::string& line) {
        if (line.find("[HLSVideoEngine] seg2: serving while it is written") != std::string::npos && !seen.exchange(true))
            streaming.set_value();
    });
    const auto received = this->base / "seg2.bin";
    auto download = std::async(std::launch::async, [&] {
        return runProcess({"curl", "-sS", "--max-time", "60", "-o", received.string(), base + "seg2.mp4"}).exitCode;
    });
    ASSERT_EQ(streaming.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The rest arrives while the response is streaming, then the segment is adopted.
    {
        std::ofstream out(staging, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(whole.data() + head.size()),
                  static_cast<std::streamsize>(whole.size() - head.size()));
    }
    ASSERT_TRUE(cache->adoptSegment(2, staging, static_cast<int64_t>(whole.size()), SegmentCache::VideoReach::syncAt(0)));
    EXPECT_EQ(download.get(), 0);
    EXPECT_EQ(readFile(received), whole);
    EXPECT_EQ(packets(*server->mediaPlaylistURL()), packets(sourcePlaylist));
}

} // namespace
} // namespace nimbra::testing
