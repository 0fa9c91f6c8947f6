#include "hls_video/hls_video_engine.h"
#include "hls_video/hls_video_engine_error.h"
#include "segment_cache/retention_claims.h"
#include "segment_cache/segment_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace nimbra {
namespace {

namespace fs = std::filesystem;
const fs::path kWork = ORVANE_HLS_VIDEO_TEST_WORK_DIR;

fs::path generated(const std::string& name, const std::string& arguments)
{
    fs::create_directories(kWork);
    const fs::path file = kWork / name;
    if (!fs::exists(file)) {
        const std::string command = "ffmpeg -v error -y " + arguments + " " + file.string();
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("ffmpeg failed: " + command);
    }
    return file;
}

fs::path h264Mkv()
{
    return generated("h264_aac.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 "
                                     "-t 20 -c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac");
}

HLSVideoEngine::Options optionsFor(const fs::path& source, const std::shared_ptr<RetentionClaims>& ledger)
{
    HLSVideoEngine::Options options;
    options.sourceURL = source.string();
    options.cacheRootDirectory = kWork / "cache";
    options.retentionClaims = ledger;
    options.volumeCapacity = [] { return std::optional<int64_t>(int64_t(40) << 30); };
    return options;
}

template <typename F> bool eventually(F condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(HLSVideoEngine, SourceWithoutVideoIsRefusedAndStopReleasesItsClaim)
{
    const auto audioOnly = generated("tone.mka", "-f lavfi -i sine=sample_rate=48000 -t 5 -c:a aac");
    auto ledger = RetentionClaims::make();
    auto engine = HLSVideoEngine::create(optionsFor(audioOnly, ledger));
    try {
        engine->prepare();
        FAIL() << "prepared an audio-only source";
    } catch (const HLSVideoEngineError& error) {
        EXPECT_EQ(error.kind(), HLSVideoEngineError::Kind::noVideoStream);
    }
    engine->stop(SessionCacheCleanupReason::loadFailed);
    EXPECT_EQ(engine->sessionEpoch(), 1u);
    EXPECT_EQ(ledger->claimCount(), 0u);
    EXPECT_EQ(engine->sessionCacheStatus().capability, "inactive");
}

TEST(HLSVideoEngine, ServesRestartsWhereThePlayerGoesAndTearsDown)
{
    auto ledger = RetentionClaims::make();
    std::vector<SessionCacheStatus> finalStatus;
    auto options = optionsFor(h264Mkv(), ledger);
    std::mutex statusLock;
    options.onSessionCacheStatusChanged = [&](const SessionCacheStatus& status) {
        std::lock_guard guard(statusLock);
        finalStatus.push_back(status);
    };
    auto engine = HLSVideoEngine::create(options);
    const std::string url = engine->prepareAndServe();
    EXPECT_NE(url.find("/master.m3u8"), std::string::npos);
    EXPECT_EQ(ledger->claimCount(), 1u);
    const auto plan = engine->segmentPlan();
    ASSERT_EQ(plan.size(), 5u); // keyframes every second, cut on the 4 s grid
    EXPECT_DOUBLE_EQ(plan[1].startSeconds, 4);

    EXPECT_THROW(engine->prepare(), HLSVideoEngineError);
    EXPECT_THROW(engine->serve(), HLSVideoEngineError);

    ASSERT_TRUE(engine->waitForProducer(60));
    EXPECT_TRUE(engine->producerReachedEnd());
    const int64_t firstRun = engine->muxedBytes();
    EXPECT_GT(firstRun, 0);
    EXPECT_GT(engine->cachedSecondsAhead(1), 10);

    // The player jumped to segment 2: a new producer starts there; the retired one's bytes count on.
    engine->restartProducer(2);
    ASSERT_TRUE(engine->waitForProducer(60));
    EXPECT_TRUE(engine->producerReachedEnd());
    EXPECT_GT(engine->muxedBytes(), firstRun);
    EXPECT_GT(engine->diagnosticStats().segmentCacheCount, 0);

    engine->stop();
    EXPECT_EQ(ledger->claimCount(), 0u);
    EXPECT_FALSE(engine->playbackURL());
    EXPECT_TRUE(eventually([&] {
        std::lock_guard guard(statusLock);
        return finalStatus.size() == 2; // the budget's and the final one
    }));
    std::lock_guard guard(statusLock);
    EXPECT_EQ(finalStatus.back().cleanupReason, SessionCacheCleanupReason::sessionStopped);
}

} // namespace
} // namespace nimbra
