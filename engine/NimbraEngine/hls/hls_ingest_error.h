#pragma once

#include "types/playback_error.h"

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

// The stable, machine-readable classification of an HLS ingest failure.
enum class HLSIngestDiagnosticReason {
    missingEXTM3U,
    missingTargetDuration,
    noSegments,
    noVariants,
    noUsableVariant,
    expectedMediaPlaylist,
    missingEndList,
    invalidSegmentURI,
    invalidMediaSequence,
    invalidTargetDuration,
    invalidSegmentDuration,
    durationLimitExceeded,
    playlistSizeLimitExceeded,
    playlistLineLimitExceeded,
    bodySizeLimitExceeded,
    invalidPlaylistEncoding,
    invalidResponse,
    httpResponseRefused,
    playlistInvalid,
    encryptionUnsupported,
    invalidKeyURI,
    invalidKeyLength,
    keySizeLimitExceeded,
    decryptionFailed,
    segmentFormatUnsupported,
    ingestStalled,
    demuxedAudioUnsupported,
};

std::string_view rawValue(HLSIngestDiagnosticReason reason);
std::optional<HLSIngestDiagnosticReason> diagnosticReasonFromRawValue(std::string_view raw);
const std::vector<HLSIngestDiagnosticReason>& allHLSIngestDiagnosticReasons();

// Every failure of the engine's own HLS ingest. Thrown as an exception; reports itself with
// the domain "NimbraEngine.HLSIngestError", the case's code and its diagnostic reason.
class HLSIngestError : public std::exception, public ReportableError {
public:
    enum class Case {
        playlistUnreachable,      // status
        playlistInvalid,          // reason
        segmentDecryptFailed,     // reason
        encryptedNotSupported,
        unsupportedSegmentFormat,
        ingestStalled,
        demuxedAudioNotSupported,
    };

    static constexpr const char* domain = "NimbraEngine.HLSIngestError";
    static constexpr const char* diagnosticReasonKey = "NimbraHLSDiagnosticReason";
    static constexpr const char* localizedDescriptionKey = "NSLocalizedDescription";

    static HLSIngestError playlistUnreachable(int status);
    static HLSIngestError playlistInvalid(std::string reason);
    static HLSIngestError segmentDecryptFailed(std::string reason);
    static HLSIngestError encryptedNotSupported() { return HLSIngestError(Case::encryptedNotSupported); }
    static HLSIngestError unsupportedSegmentFormat() { return HLSIngestError(Case::unsupportedSegmentFormat); }
    static HLSIngestError ingestStalled() { return HLSIngestError(Case::ingestStalled); }
    static HLSIngestError demuxedAudioNotSupported() { return HLSIngestError(Case::demuxedAudioNotSupported); }

    Case errorCase() const { return _case; }
    int status() const { return _status; }
    const std::string& reasonText() const { return _reasonText; }

    std::string description() const;
    HLSIngestDiagnosticReason reason() const;
    std::map<std::string, std::string> errorUserInfo() const;

    // ReportableError
    std::string errorDomain() const override { return domain; }
    int64_t errorCode() const override { return static_cast<int64_t>(_case); }
    std::optional<std::string> hlsDiagnosticReason() const override { return std::string(rawValue(reason())); }

    const char* what() const noexcept override { return _description.c_str(); }

    bool operator==(const HLSIngestError& other) const
    {
        return _case == other._case && _status == other._status && _reasonText == other._reasonText;
    }

    // Reads the diagnostic reason back from any error: the error itself, then the errors nested
    // inside it (std::throw_with_nested), at most six errors in all. An error counts when it
    // reports the ingest domain and carries one of the 27 raw values.
    static std::optional<HLSIngestDiagnosticReason> diagnosticReason(const std::exception_ptr& error);

private:
    explicit HLSIngestError(Case errorCase, int status = 0, std::string reason = {});

    Case _case;
    int _status = 0;
    std::string _reasonText;
    std::string _description;
};

} // namespace nimbra
