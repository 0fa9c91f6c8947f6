#include "hls/hls_ingest_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace nimbra;

namespace {
std::string raw(const HLSIngestError& error)
{
    return std::string(rawValue(error.reason()));
}

// An error of another layer that reports its own domain.
class WrappingError : public std::runtime_error, public ReportableError {
public:
    WrappingError(std::string domain, std::optional<std::string> reason)
        : std::runtime_error("wrapper"), _domain(std::move(domain)), _reason(std::move(reason))
    {
    }
    std::string errorDomain() const override { return _domain; }
    int64_t errorCode() const override { return 9; }
    std::optional<std::string> hlsDiagnosticReason() const override { return _reason; }

private:
    std::string _domain;
    std::optional<std::string> _reason;
};

// Wraps `inner` in `levels` errors of another domain.
std::exception_ptr nested(std::exception_ptr inner, int levels)
{
    std::exception_ptr current = inner;
    for (int i = 0; i < levels; ++i) {
        try {
            try {
                std::rethrow_exception(current);
            } catch (...) {
                std::throw_with_nested(WrappingError("Other", std::nullopt));
            }
        } catch (...) {
            current = std::current_exception();
        }
    }
    return current;
}
} // namespace

TEST(HLSIngestError, CodesDescriptionsAndReasons)
{
    struct Case {
        HLSIngestError error;
        int64_t code;
        std::string description;
        std::string reason;
    };
    const Case cases[] = {
        {HLSIngestError::playlistUnreachable(-1), 0, "playlistUnreachable(-1)", "invalid_response"},
        {HLSIngestError::playlistUnreachable(503), 0, "playlistUnreachable(503)", "http_response_refused"},
        {HLSIngestError::playlistUnreachable(600), 0, "playlistUnreachable(600)", "invalid_response"},
        {HLSIngestError::playlistInvalid("playlist line exceeds 65536 bytes"), 1,
         "playlistInvalid(playlist line exceeds 65536 bytes)", "playlist_line_limit_exceeded"},
        {HLSIngestError::playlistInvalid("playlist exceeds 2097152 bytes"), 1, "playlistInvalid(playlist exceeds 2097152 bytes)",
         "playlist_size_limit_exceeded"},
        {HLSIngestError::playlistInvalid("missing TARGETDURATION "), 1, "playlistInvalid(missing TARGETDURATION )",
         "playlist_invalid_other"},
        {HLSIngestError::playlistInvalid("expected media playlist on refresh"), 1,
         "playlistInvalid(expected media playlist on refresh)", "expected_media_playlist"},
        {HLSIngestError::playlistInvalid("segment exceeds 9 bytes"), 1, "playlistInvalid(segment exceeds 9 bytes)",
         "body_size_limit_exceeded"},
        {HLSIngestError::segmentDecryptFailed("key length is not 16 bytes"), 2,
         "segmentDecryptFailed(key length is not 16 bytes)", "invalid_key_length"},
        {HLSIngestError::segmentDecryptFailed("unresolvable key URI"), 2, "segmentDecryptFailed(unresolvable key URI)",
         "invalid_key_uri"},
        {HLSIngestError::segmentDecryptFailed("bad padding"), 2, "segmentDecryptFailed(bad padding)", "decryption_failed"},
        {HLSIngestError::encryptedNotSupported(), 3, "encryptedNotSupported", "encryption_unsupported"},
        {HLSIngestError::unsupportedSegmentFormat(), 4, "unsupportedSegmentFormat", "segment_format_unsupported"},
        {HLSIngestError::ingestStalled(), 5, "ingestStalled", "ingest_stalled"},
        {HLSIngestError::demuxedAudioNotSupported(), 6, "demuxedAudioNotSupported", "demuxed_audio_unsupported"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.errorCode(), c.code) << c.description;
        EXPECT_EQ(c.error.description(), c.description);
        EXPECT_EQ(raw(c.error), c.reason) << c.description;
        EXPECT_EQ(c.error.errorDomain(), "NimbraEngine.HLSIngestError");
        const auto info = c.error.errorUserInfo();
        EXPECT_EQ(info.size(), 2u);
        EXPECT_EQ(info.at("NimbraHLSDiagnosticReason"), c.reason);
    }
    EXPECT_EQ(HLSIngestError::playlistInvalid("a"), HLSIngestError::playlistInvalid("a"));
    EXPECT_FALSE(HLSIngestError::playlistInvalid("a") == HLSIngestError::segmentDecryptFailed("a"));
}

TEST(HLSIngestError, ReasonListAndRawValues)
{
    const auto& all = allHLSIngestDiagnosticReasons();
    ASSERT_EQ(all.size(), 27u);
    EXPECT_EQ(rawValue(all.front()), "missing_extm3u");
    EXPECT_EQ(rawValue(all.back()), "demuxed_audio_unsupported");
    for (auto reason : all)
        EXPECT_EQ(diagnosticReasonFromRawValue(rawValue(reason)), reason);
    EXPECT_FALSE(diagnosticReasonFromRawValue("Missing_extm3u"));
}

TEST(HLSIngestError, DiagnosticReasonSurvivesWrapping)
{
    EXPECT_FALSE(HLSIngestError::diagnosticReason(nullptr));
    const auto ingest = std::make_exception_ptr(HLSIngestError::ingestStalled());
    EXPECT_EQ(HLSIngestError::diagnosticReason(ingest), HLSIngestDiagnosticReason::ingestStalled);
    EXPECT_EQ(HLSIngestError::diagnosticReason(nested(ingest, 1)), HLSIngestDiagnosticReason::ingestStalled);
    EXPECT_EQ(HLSIngestError::diagnosticReason(nested(ingest, 5)), HLSIngestDiagnosticReason::ingestStalled);
    EXPECT_FALSE(HLSIngestError::diagnosticReason(nested(ingest, 6))); // the seventh error is not examined

    // An ingest-domain error with an unknown reason defers to what it wraps.
    const auto bogus = std::make_exception_ptr(WrappingError("NimbraEngine.HLSIngestError", "bogus"));
    EXPECT_FALSE(HLSIngestError::diagnosticReason(bogus));
    std::exception_ptr bogusOverIngest;
    try {
        try {
            throw HLSIngestError::unsupportedSegmentFormat();
        } catch (...) {
            std::throw_with_nested(WrappingError("NimbraEngine.HLSIngestError", "bogus"));
        }
    } catch (...) {
        bogusOverIngest = std::current_exception();
    }
    EXPECT_EQ(HLSIngestError::diagnosticReason(bogusOverIngest), HLSIngestDiagnosticReason::segmentFormatUnsupported);
}
