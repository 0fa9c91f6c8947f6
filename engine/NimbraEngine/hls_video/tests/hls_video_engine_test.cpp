#include "hls_video/hls_video_engine.h"
#include "hls_video/hls_video_engine_error.h"
#include "segment_cache/retention_claims.h"
#include "segment_cache/segment_cache.h"

#include <gtest/gtest.h>
#include <orvane/testing/poll_until.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace nimbra {
namespace {

namespace fs = std::filesystem;
const fs::path kWork = ORVANE_HLS_VIDEO_TEST_WORK_DIR;

fs::path generated(const std::string& name, const std::string& arguments)
{
    fs::create_directories(kWork);
    const fs::path file = kWork / name;
    if (!fs::exists(file)) {
        // Tests run as parallel processes: each writes its own copy and moves it into place whole.
        const fs::path partial = kWork / (std::to_string(::getpid()) + "-" + name);
        const std::string command = "ffmpeg -v error -y " + arguments + " " + partial.string();
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("ffmpeg failed: " + command);
        fs::rename(partial, file);
    }
    return file;
}

fs::path h264Mkv()
{
    return generated("h264_aac.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 "
                                     "-t 20 -c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac -metadata:s:a:0 language=fre");
}

// Each test process has a cache root of its own, so session folders of tests running at the
// same time never mix.
fs::path cacheRoot()
{
    return kWork / ("cache-" + std::to_string(::getpid()));
}

HLSVideoEngine::Options optionsFor(const fs::path& source, const std::shared_ptr<RetentionClaims>& ledger)
{
    HLSVideoEngine::Options options;
    options.sourceURL = source.string();
    options.cacheRootDirectory = cacheRoot();
    options.retentionClaims = ledger;
    options.volumeCapacity = [] { return std::optional<int64_t>(int64_t(40) << 30); };
    return options;
}

// The session folders under the test's cache root.
std::set<fs::path> folders()
{
    std::set<fs::path> out;
    if (fs::exists(cacheRoot()))
        for (const auto& entry : fs::directory_iterator(cacheRoot()))
            out.insert(entry.path());
    return out;
}

using orvane::testing::pollUntil;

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
    const auto before = folders();
    auto engine = HLSVideoEngine::create(options);
    // A known audio language is announced in the master playlist, so the player gets that.
    const std::string url = engine->prepareAndServe();
    EXPECT_NE(url.find("/master.m3u8"), std::string::npos);
    EXPECT_TRUE(engine->servingMasterPlaylist());
    EXPECT_EQ(ledger->claimCount(), 1u);
    const auto plan = engine->segmentPlan();
    ASSERT_EQ(plan.size(), 5u); // keyframes every second, cut on the 4 s grid
    EXPECT_DOUBLE_EQ(plan[1].startSeconds, 4);

    EXPECT_THROW(engine->prepare(), HLSVideoEngineError);
    EXPECT_THROW(engine->serve(), HLSVideoEngineError);

    ASSERT_TRUE(engine->waitForProducer(60));
    EXPECT_TRUE(pollUntil([&] { return engine->producerReachedEnd(); })); // heard after the finish flag
    std::set<fs::path> ours;
    for (const auto& folder : folders())
        if (!before.count(folder))
            ours.insert(folder);
    EXPECT_EQ(ours.size(), 1u);
    const int64_t firstRun = engine->muxedBytes();
    EXPECT_GT(firstRun, 0);
    EXPECT_GT(engine->cachedSecondsAhead(1), 10);

    // The player jumped to segment 2: a new producer starts there; the retired one's bytes count on.
    engine->restartProducer(2);
    ASSERT_TRUE(engine->waitForProducer(60));
    EXPECT_TRUE(pollUntil([&] { return engine->producerReachedEnd(); })); // heard after the finish flag
    EXPECT_GT(engine->muxedBytes(), firstRun);
    EXPECT_GT(engine->diagnosticStats().segmentCacheCount, 0);

    engine->stop();
    EXPECT_EQ(ledger->claimCount(), 0u);
    EXPECT_FALSE(engine->playbackURL());
    EXPECT_TRUE(pollUntil([&] {
        std::lock_guard guard(statusLock);
        return finalStatus.size() == 2; // the budget's and the final one
    }));
    {
        std::lock_guard guard(statusLock);
        EXPECT_EQ(finalStatus.back().cleanupReason, SessionCacheCleanupReason::sessionStopped);
    }
    // The background teardown removed the session's folder.
    EXPECT_TRUE(pollUntil([&] {
        const auto now = folders();
        return std::none_of(ours.begin(), ours.end(), [&](const fs::path& f) { return now.count(f) != 0; });
    }));
}

TEST(HLSVideoEngine, StartPositionAnchorsTheFirstProducerUnlessTheOriginIsSequential)
{
    auto ledger = RetentionClaims::make();
    auto options = optionsFor(h264Mkv(), ledger);
    options.initialStartSeconds = 9;
    auto engine = HLSVideoEngine::create(options);
    engine->prepareAndServe();
    EXPECT_EQ(engine->segmentIndex(9), 2);
    ASSERT_TRUE(engine->waitForProducer(60));
    EXPECT_EQ(engine->diagnosticStats().segmentCacheCount, 3); // segments 2, 3 and 4 only
    EXPECT_EQ(engine->cachedSecondsAhead(1), 0);
    EXPECT_DOUBLE_EQ(engine->cachedSecondsAhead(9), engine->segmentPlan().back().startSeconds +
                                                        engine->segmentPlan().back().durationSeconds - 9);
    engine->stop();

    // Only byte 0 of a sequential origin is addressable: the start is ignored, and a restart is
    // refused as a source failure.
    options.sequentialOrigin = true;
    std::vector<std::string> failures;
    std::mutex failureLock;
    options.onVODSourceFailed = [&](int32_t code, const std::string& message, const std::string& kind) {
        std::lock_guard guard(failureLock);
        failures.push_back(std::to_string(code) + " " + message + " " + kind);
    };
    auto sequential = HLSVideoEngine::create(options);
    sequential->prepareAndServe();
    ASSERT_TRUE(sequential->waitForProducer(60));
    EXPECT_EQ(sequential->diagnosticStats().segmentCacheCount, 5);
    sequential->restartProducer(3);
    std::lock_guard guard(failureLock);
    EXPECT_EQ(failures, std::vector<std::string>{"-5 Source cannot be repositioned vodSourceFailed"});
}

TEST(HLSVideoEngine, PlacementFollowsTheAxisOfTheInstalledProducer)
{
    auto ledger = RetentionClaims::make();
    auto options = optionsFor(h264Mkv(), ledger);
    std::vector<std::pair<double, double>> shifts;
    std::mutex shiftLock;
    options.onPlaylistShiftChanged = [&](double shift, double item) {
        std::lock_guard guard(shiftLock);
        shifts.emplace_back(shift, item);
    };
    auto engine = HLSVideoEngine::create(options);
    engine->prepareAndServe();
    ASSERT_TRUE(engine->waitForProducer(60));

    // The first producer's gate opened on segment 0: placing it publishes that axis.
    engine->composePlacement(0);
    const auto placed = engine->lastPublishedPlacement();
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->index, 0);
    EXPECT_DOUBLE_EQ(placed->advertisedStart, 0);
    {
        std::lock_guard guard(shiftLock);
        ASSERT_EQ(shifts.size(), 1u);
        EXPECT_DOUBLE_EQ(shifts[0].first, engine->playlistShiftSeconds());
        EXPECT_DOUBLE_EQ(shifts[0].second, 0);
    }
    // A gate report of a producer that is no longer installed changes nothing; a segment whose
    // gate never opened is not placed.
    engine->recordVideoShift(900000, 4000, 0, 999999);
    engine->composePlacement(3);
    EXPECT_EQ(engine->lastPublishedPlacement()->index, 0);

    // The learned displacement is clamped to a quarter second and logged only when it moves.
    EXPECT_EQ(engine->learnDisplacement(*placed, placed->offsetInForce - 0.1), std::make_pair(0.1, true));
    EXPECT_EQ(engine->learnDisplacement(*placed, placed->offsetInForce - 0.1), std::make_pair(0.1, false));
    EXPECT_EQ(engine->learnDisplacement(*placed, placed->offsetInForce + 3).first, -0.25);
    EXPECT_EQ(HLSVideoEngine::describeLesson(0.1, HLSVideoEngine::LessonOutcome::unchanged),
              "taught the standing distance 0.100s again");
    const std::vector<std::pair<double, double>> runs{{9.7, 12}, {10.2, 11}, {20, 25}};
    EXPECT_EQ(HLSVideoEngine::nearestObservedStart(runs, 10), 10.2);
    EXPECT_EQ(HLSVideoEngine::nearestObservedStart(runs, 15), std::nullopt);
    EXPECT_TRUE(HLSVideoEngine::observedRunsContain(runs, 25));
    EXPECT_FALSE(HLSVideoEngine::observedRunsContain(runs, 15));
    engine->stop();
}

TEST(HLSVideoEngine, ForwardOnlyTransportStreamIsCutOnAUniformStride)
{
    // A sequential origin is read once from byte 0: no prewarm seek, no spacing scan, so no
    // index: the plan is a 4 s stride, and the producer's cutter moves each cut to a keyframe.
    const auto ts = generated("h264_aac_gop6.ts", "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i "
                                                  "sine=sample_rate=48000 -t 20 -c:v libx264 -g 150 "
                                                  "-keyint_min 150 -sc_threshold 0 -pix_fmt yuv420p -c:a aac");
    auto options = optionsFor(ts, RetentionClaims::make());
    options.sequentialOrigin = true;
    auto engine = HLSVideoEngine::create(options);
    engine->prepareAndServe();
    const auto plan = engine->segmentPlan();
    ASSERT_EQ(plan.size(), 5u); // 4 s each, the 0.02 s tail folded into the last
    EXPECT_NEAR(plan[1].startSeconds, 4, 1e-9);
    EXPECT_NEAR(plan[4].durationSeconds, 4.02, 0.01);
    ASSERT_TRUE(engine->waitForProducer(60));
    EXPECT_TRUE(pollUntil([&] { return engine->producerReachedEnd(); }));
    EXPECT_EQ(engine->diagnosticStats().producerPacketsWritten, 500); // every video frame
    engine->stop();
}

TEST(HLSVideoEngine, DiagnosticsBeforePrepare)
{
    HLSVideoEngine::Options options;
    options.requestedSessionCacheBudgetBytes = -5;
    auto engine = HLSVideoEngine::create(options);
    const auto stats = engine->diagnosticStats();
    EXPECT_EQ(stats.segmentCacheCount, 0);
    EXPECT_EQ(stats.producerPacketsWritten, 0);
    EXPECT_EQ(stats.audioBridgeTotalBytes(), 0);
    const auto status = engine->sessionCacheStatus();
    EXPECT_EQ(status.capability, "inactive");
    EXPECT_EQ(status.requestedBudgetBytes, 0);
    EXPECT_EQ(status.forwardWindowSegments, 10);
    EXPECT_EQ(engine->cachedSecondsAhead(3), 0);
    EXPECT_THROW(engine->makeProducer(0), HLSVideoEngineError);
    EXPECT_THROW(engine->serve(), HLSVideoEngineError);
}

} // namespace
} // namespace nimbra
