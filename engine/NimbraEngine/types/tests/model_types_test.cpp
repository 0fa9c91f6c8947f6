#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>
#include <vector>

#include "types/engine_events.h"
#include "types/live_window.h"
#include "types/load_options.h"
#include "types/playback_clock.h"
#include "types/playback_enums.h"
#include "types/playback_error.h"
#include "types/playback_state.h"
#include "types/recording_state.h"
#include "types/seek_event.h"
#include "types/session_cache_status.h"
#include "types/source_probe.h"
#include "types/subtitle_cue.h"
#include "types/subtitle_session_carryover.h"
#include "types/track_info.h"

namespace {

using namespace nimbra;

TEST(SeekEventTest, DescriptionsNameIdOriginOutcomeAndTarget)
{
    using O = SeekEvent::Outcome;
    struct Case {
        SeekEvent event;
        const char* text;
    };
    const Case cases[] = {
        {{7, SeekEvent::Origin::programmatic, O::began(), 12.0}, "seek#7 programmatic began target=12.00"},
        {{8, SeekEvent::Origin::nativeScrub, O::landed(12.345), 12.3},
            "seek#8 nativeScrub landed rendered=12.35 target=12.30"},
        {{9, SeekEvent::Origin::deferred, O::rejected(SeekEvent::Rejection::liveWithoutDVR), 0},
            "seek#9 deferred rejected(liveWithoutDVR) target=0.00"},
        {{10, SeekEvent::Origin::programmatic, O::rejected(SeekEvent::Rejection::noActiveSession), 1.005},
            "seek#10 programmatic rejected(noActiveSession) target=1.00"},
        {{11, SeekEvent::Origin::programmatic, O::rejected(SeekEvent::Rejection::sourceNotSeekable), 3},
            "seek#11 programmatic rejected(sourceNotSeekable) target=3.00"},
        {{12, SeekEvent::Origin::nativeScrub, O::stalled(), 99.999}, "seek#12 nativeScrub stalled target=100.00"},
        {{18446744073709551615ull, SeekEvent::Origin::deferred, O::superseded(), -2.5},
            "seek#18446744073709551615 deferred superseded target=-2.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.event.description(), c.text);
    EXPECT_EQ(O::landed(1.0), O::landed(1.0));
    EXPECT_FALSE(O::landed(1.0) == O::landed(2.0));
    EXPECT_FALSE(
        O::rejected(SeekEvent::Rejection::liveWithoutDVR) == O::rejected(SeekEvent::Rejection::noActiveSession));
}

TEST(PlaybackErrorTest, KindsCarryTheirTextsAndErrorsTheirIdentity)
{
    const std::pair<PlaybackErrorKind, const char*> kinds[] = {
        {PlaybackErrorKind::vodSourceFailed, "vodSourceFailed"},
        {PlaybackErrorKind::sourceRateLimited, "sourceRateLimited"},
        {PlaybackErrorKind::sourceCertificateRejected, "sourceCertificateRejected"},
        {PlaybackErrorKind::liveSourceUnavailable, "liveSourceUnavailable"},
        {PlaybackErrorKind::reloadFailed, "reloadFailed"},
        {PlaybackErrorKind::audioTrackSwitchFailed, "audioTrackSwitchFailed"},
        {PlaybackErrorKind::liveReloadNeverReady, "liveReloadNeverReady"},
        {PlaybackErrorKind::sourceRefused, "sourceRefused"},
        {PlaybackErrorKind::storageExhausted, "storageExhausted"},
        {PlaybackErrorKind::audioBridgeProducedNoOutput, "audioBridgeProducedNoOutput"},
        {PlaybackErrorKind::softwarePipelineFailed, "softwarePipelineFailed"},
        {PlaybackErrorKind::nativeItemFailed, "nativeItemFailed"},
        {PlaybackErrorKind::noPlayableTrackWithinBudget, "noPlayableTrackWithinBudget"},
        {PlaybackErrorKind::audioSessionFailed, "audioSessionFailed"},
        {PlaybackErrorKind::masterPlaylistRejected, "masterPlaylistRejected"},
    };
    for (const auto& [kind, text] : kinds) {
        EXPECT_EQ(kind.rawValue, text);
        EXPECT_EQ(kind, PlaybackErrorKind(text));
    }

    const PlaybackErrorInfo plain(PlaybackErrorKind::reloadFailed, "gone");
    EXPECT_FALSE(plain.underlyingDomain || plain.underlyingCode || plain.hlsDiagnosticReason || plain.ffmpegErrorCode);

    struct HlsError : std::runtime_error, ReportableError {
        HlsError()
            : std::runtime_error("hls")
        {
        }
        std::string errorDomain() const override { return "HLSIngestError"; }
        int64_t errorCode() const override { return 4; }
        std::optional<std::string> hlsDiagnosticReason() const override { return "playlistMissing"; }
        std::optional<int> ffmpegErrorCode() const override { return -5; }
    };
    const PlaybackErrorInfo hls(PlaybackErrorKind::masterPlaylistRejected, "bad", std::make_exception_ptr(HlsError()));
    EXPECT_EQ(hls.underlyingDomain, "HLSIngestError");
    EXPECT_EQ(hls.underlyingCode, 4);
    EXPECT_EQ(hls.hlsDiagnosticReason, "playlistMissing");
    EXPECT_EQ(hls.ffmpegErrorCode, -5);

    const PlaybackErrorInfo sys(PlaybackErrorKind::storageExhausted, "full",
        std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category())));
    EXPECT_EQ(sys.underlyingDomain, "generic");
    EXPECT_EQ(sys.underlyingCode, ENOSPC);
    EXPECT_FALSE(sys.hlsDiagnosticReason);
    EXPECT_EQ(PlaybackErrorInfo(PlaybackErrorKind::reloadFailed, "x", std::exception_ptr()),
        PlaybackErrorInfo(PlaybackErrorKind::reloadFailed, "x"));
}

TEST(ModelTypesTest, StatesAndEnumerationsPrintTheirCaseNames)
{
    EXPECT_EQ(PlaybackState::error("no \"source\"").description(), "error(\"no \"source\"\")");
    EXPECT_EQ(PlaybackState::seeking().description(), "seeking");
    EXPECT_EQ(PlaybackState::error("a"), PlaybackState::error("a"));
    EXPECT_FALSE(PlaybackState::error("a") == PlaybackState::error("b"));
    EXPECT_EQ(PlaybackPhase::stalled(true).description(), "stalled(reconnecting: true)");
    EXPECT_FALSE(PlaybackPhase::stalled(true) == PlaybackPhase::stalled(false));

    EXPECT_EQ(toString(PlaybackBackend::nimbra), "nimbra");
    EXPECT_EQ(toString(VideoRoute::remoteBypass), "remoteBypass");
    EXPECT_EQ(toString(AudioDelivery::droppedNoPipeline), "droppedNoPipeline");
    EXPECT_EQ(toString(VideoFormat::hdr10Plus), "hdr10Plus");
    EXPECT_EQ(toString(SoftwarePacketCacheStorage::memory), "memory");
    EXPECT_EQ(toString(DeinterlaceMode::automatic), "auto");
    EXPECT_EQ(toString(ReaderNetworkPhase::exhausted), "exhausted");
    EXPECT_EQ(toString(StartupCheckpoint::presenting), "presenting");
    EXPECT_EQ(toString(RecordingEndReason::sourceReset), "sourceReset");
    EXPECT_EQ(static_cast<int>(PlaybackBackend::none), 0);
    EXPECT_EQ(static_cast<int>(VideoRoute::audio), 4);

    DisplayCapabilities caps{true, true, true, false};
    EXPECT_EQ(caps.withoutDolbyVision(), (DisplayCapabilities{true, false, true, false}));
    EXPECT_EQ(SessionCacheStatus::nativeRemoteHLS(1 << 20).capability, "unsupported");
    EXPECT_EQ(SessionCacheStatus::nativeRemoteHLS(1 << 20).route, SessionCacheRoute::nativeRemoteHLS);
    EXPECT_EQ(SessionCacheStatus::empty().cleanupResult, SessionCacheCleanupResult::notRun);

    const auto tooSlow = RecordingFailure::writeTooSlow(100, 20);
    EXPECT_EQ(tooSlow.kind(), RecordingFailure::Case::writeTooSlow);
    EXPECT_EQ(tooSlow.droppedBytes(), 20);
    EXPECT_EQ(RecordingState::failed(tooSlow), RecordingState::failed(RecordingFailure::writeTooSlow(100, 20)));
    EXPECT_FALSE(RecordingState::ended(RecordingEndReason::sessionEnded) == RecordingState::idle());
}

TEST(ModelTypesTest, LoadOptionsVisitsItsSixtyThreeFieldsInOrder)
{
    LoadOptions options;
    std::vector<std::string> names;
    options.visitFields([&](const char* name, auto&) { names.push_back(name); });
    ASSERT_EQ(names.size(), static_cast<size_t>(LoadOptions::kFieldCount));
    EXPECT_EQ(names.front(), "sourceDiagnosticsContext");
    EXPECT_EQ(names[3], "displayCriteriaOwner");
    EXPECT_EQ(names[25], "sourceOpenPolicy");
    EXPECT_EQ(names[43], "probesize");
    EXPECT_EQ(names[54], "audioDelaySeconds");
    EXPECT_EQ(names.back(), "subtitleSessionCarryover");

    EXPECT_FALSE(options.sourceDiagnosticsContext);
    EXPECT_FALSE(options.softwareDVRRetention);
    EXPECT_FALSE(options.subtitleSessionCarryover);
    EXPECT_FALSE(options.isLiveRejoin);
    EXPECT_EQ(options.sourceOpenPolicy, (SourceOpenPolicy{15, 25}));

    LoadOptions other = options;
    EXPECT_EQ(other, options);
    other.httpHeaders["X-Plex-Token"] = "t";
    EXPECT_FALSE(other == options);
}

TEST(ModelTypesTest, CueBodyPlainText)
{
    EXPECT_EQ(SubtitleCue::Body::text("hello").plainText(), "hello");
    SubtitleTextRun a;
    a.text = "Bold";
    a.isBold = true;
    SubtitleTextRun b;
    b.text = " cue";
    EXPECT_EQ(SubtitleCue::Body::richText({a, b}).plainText(), "Bold cue");
    EXPECT_EQ(SubtitleCue::Body::richText({}).plainText(), "");
    EXPECT_FALSE(SubtitleCue::Body::image(SubtitleImage{}).plainText());
}

TEST(SubtitleSessionCarryoverTest, RestoredNativeOrdinalByTheFirstRuleThatApplies)
{
    const std::vector<NativeSubtitleTrackEntry> table = {
        {3, std::nullopt, "en", false, false},
        {std::nullopt, 101, "fr", false, false},
        {5, std::nullopt, "de", true, false},
    };
    struct Case {
        std::optional<int> captured;
        bool matched;
        std::optional<int> trackIndex;
        std::optional<int> current;
        std::optional<int> expected;
        const char* why;
    };
    const Case cases[] = {
        {std::nullopt, true, 3, std::nullopt, std::nullopt, "nothing captured"},
        {2, true, 5, 0, std::nullopt, "an ordinal is already applied"},
        {2, false, 5, std::nullopt, 2, "the captured ordinal did not match the active track"},
        {2, true, std::nullopt, std::nullopt, 2, "no track index captured"},
        {0, true, 5, std::nullopt, 2, "found by source stream index"},
        {0, true, 101, std::nullopt, 1, "found by external id"},
        {1, true, 42, std::nullopt, 1, "not in the table: the captured ordinal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            SubtitleSessionCarryover::restoredNativeOrdinal(c.captured, c.matched, c.trackIndex, c.current, table),
            c.expected)
            << c.why;
}

TEST(PlaybackClockTest, PublishesEveryFieldAndStopResetsPositions)
{
    PlaybackClock clock;
    std::vector<double> seen;
    auto sub = clock.currentTime.subscribe([&](const double& v) { seen.push_back(v); });
    clock.currentTime.set(4.5);
    clock.bufferedPosition.set(9);
    clock.progress.set(0.5f);
    clock.seekableLiveRange.set(SecondsRange{10, 70});
    clock.stop();
    EXPECT_EQ(seen, (std::vector<double>{0, 4.5, 0}));
    EXPECT_EQ(clock.bufferedPosition.value(), 0);
    EXPECT_EQ(clock.progress.value(), 0.0f);
    EXPECT_TRUE(clock.seekableLiveRange.value()->contains(70));
    EXPECT_FALSE(clock.isAtLiveEdge.value());
}

} // namespace
