#include "hls/hls_ingest_error.h"

#include <array>

namespace nimbra {

namespace {
constexpr std::array<std::pair<HLSIngestDiagnosticReason, std::string_view>, 27> kReasons{{
    {HLSIngestDiagnosticReason::missingEXTM3U, "missing_extm3u"},
    {HLSIngestDiagnosticReason::missingTargetDuration, "missing_target_duration"},
    {HLSIngestDiagnosticReason::noSegments, "no_segments"},
    {HLSIngestDiagnosticReason::noVariants, "no_variants"},
    {HLSIngestDiagnosticReason::noUsableVariant, "no_usable_variant"},
    {HLSIngestDiagnosticReason::expectedMediaPlaylist, "expected_media_playlist"},
    {HLSIngestDiagnosticReason::missingEndList, "missing_endlist"},
    {HLSIngestDiagnosticReason::invalidSegmentURI, "invalid_segment_uri"},
    {HLSIngestDiagnosticReason::invalidMediaSequence, "invalid_media_sequence"},
    {HLSIngestDiagnosticReason::invalidTargetDuration, "invalid_target_duration"},
    {HLSIngestDiagnosticReason::invalidSegmentDuration, "invalid_segment_duration"},
    {HLSIngestDiagnosticReason::durationLimitExceeded, "duration_limit_exceeded"},
    {HLSIngestDiagnosticReason::playlistSizeLimitExceeded, "playlist_size_limit_exceeded"},
    {HLSIngestDiagnosticReason::playlistLineLimitExceeded, "playlist_line_limit_exceeded"},
    {HLSIngestDiagnosticReason::bodySizeLimitExceeded, "body_size_limit_exceeded"},
    {HLSIngestDiagnosticReason::invalidPlaylistEncoding, "invalid_playlist_encoding"},
    {HLSIngestDiagnosticReason::invalidResponse, "invalid_response"},
    {HLSIngestDiagnosticReason::httpResponseRefused, "http_response_refused"},
    {HLSIngestDiagnosticReason::playlistInvalid, "playlist_invalid_other"},
    {HLSIngestDiagnosticReason::encryptionUnsupported, "encryption_unsupported"},
    {HLSIngestDiagnosticReason::invalidKeyURI, "invalid_key_uri"},
    {HLSIngestDiagnosticReason::invalidKeyLength, "invalid_key_length"},
    {HLSIngestDiagnosticReason::keySizeLimitExceeded, "key_size_limit_exceeded"},
    {HLSIngestDiagnosticReason::decryptionFailed, "decryption_failed"},
    {HLSIngestDiagnosticReason::segmentFormatUnsupported, "segment_format_unsupported"},
    {HLSIngestDiagnosticReason::ingestStalled, "ingest_stalled"},
    {HLSIngestDiagnosticReason::demuxedAudioUnsupported, "demuxed_audio_unsupported"},
}};

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

HLSIngestDiagnosticReason playlistReason(const std::string& text)
{
    using R = HLSIngestDiagnosticReason;
    struct Rule {
        std::string_view text;
        bool prefix;
        R reason;
    };
    static constexpr Rule rules[] = {
        {"missing #EXTM3U", false, R::missingEXTM3U},
        {"missing TARGETDURATION", false, R::missingTargetDuration},
        {"no segments", false, R::noSegments},
        {"master playlist without variants", false, R::noVariants},
        {"no usable variant", false, R::noUsableVariant},
        {"selected variant is not a media playlist", false, R::expectedMediaPlaylist},
        {"expected media playlist on refresh", false, R::expectedMediaPlaylist},
        {"finite VOD requires EXT-X-ENDLIST", false, R::missingEndList},
        {"unresolvable segment URI", false, R::invalidSegmentURI},
        {"media sequence out of range", false, R::invalidMediaSequence},
        {"TARGETDURATION out of range", false, R::invalidTargetDuration},
        {"EXTINF out of range", false, R::invalidSegmentDuration},
        {"segment duration must be positive", false, R::invalidSegmentDuration},
        {"non-UTF8 playlist", false, R::invalidPlaylistEncoding},
        {"playlist is not bounded UTF-8", false, R::invalidPlaylistEncoding},
        {"rendition payload is not UTF-8", false, R::invalidPlaylistEncoding},
        {"playlist line exceeds ", true, R::playlistLineLimitExceeded},
        {"playlist exceeds ", true, R::playlistSizeLimitExceeded},
        {"segment body over its limit", false, R::bodySizeLimitExceeded},
        {"segment exceeds ", true, R::bodySizeLimitExceeded},
        {"body exceeds ", true, R::bodySizeLimitExceeded},
        {"program duration exceeds ", true, R::durationLimitExceeded},
    };
    for (const Rule& rule : rules) {
        if (rule.prefix ? startsWith(text, rule.text) : text == rule.text)
            return rule.reason;
    }
    return R::playlistInvalid;
}
} // namespace

std::string_view rawValue(HLSIngestDiagnosticReason reason)
{
    return kReasons[static_cast<std::size_t>(reason)].second;
}

std::optional<HLSIngestDiagnosticReason> diagnosticReasonFromRawValue(std::string_view raw)
{
    for (const auto& [reason, text] : kReasons) {
        if (text == raw)
            return reason;
    }
    return std::nullopt;
}

const std::vector<HLSIngestDiagnosticReason>& allHLSIngestDiagnosticReasons()
{
    static const std::vector<HLSIngestDiagnosticReason> all = [] {
        std::vector<HLSIngestDiagnosticReason> list;
        for (const auto& entry : kReasons)
            list.push_back(entry.first);
        return list;
    }();
    return all;
}

HLSIngestError::HLSIngestError(Case errorCase, int status, std::string reason)
    : _case(errorCase), _status(status), _reasonText(std::move(reason))
{
    _description = description();
}

HLSIngestError HLSIngestError::playlistUnreachable(int status)
{
    return HLSIngestError(Case::playlistUnreachable, status);
}

HLSIngestError HLSIngestError::playlistInvalid(std::string reason)
{
    return HLSIngestError(Case::playlistInvalid, 0, std::move(reason));
}

HLSIngestError HLSIngestError::segmentDecryptFailed(std::string reason)
{
    return HLSIngestError(Case::segmentDecryptFailed, 0, std::move(reason));
}

std::string HLSIngestError::description() const
{
    switch (_case) {
    case Case::playlistUnreachable:
        return "playlistUnreachable(" + std::to_string(_status) + ")";
    case Case::playlistInvalid:
        return "playlistInvalid(" + _reasonText + ")";
    case Case::segmentDecryptFailed:
        return "segmentDecryptFailed(" + _reasonText + ")";
    case Case::encryptedNotSupported:
        return "encryptedNotSupported";
    case Case::unsupportedSegmentFormat:
        return "unsupportedSegmentFormat";
    case Case::ingestStalled:
        return "ingestStalled";
    case Case::demuxedAudioNotSupported:
        return "demuxedAudioNotSupported";
    }
    return {};
}

HLSIngestDiagnosticReason HLSIngestError::reason() const
{
    using R = HLSIngestDiagnosticReason;
    switch (_case) {
    case Case::playlistUnreachable:
        return (_status >= 100 && _status <= 599) ? R::httpResponseRefused : R::invalidResponse;
    case Case::segmentDecryptFailed:
        if (_reasonText == "unresolvable key URI")
            return R::invalidKeyURI;
        if (startsWith(_reasonText, "key length "))
            return R::invalidKeyLength;
        if (startsWith(_reasonText, "key exceeds "))
            return R::keySizeLimitExceeded;
        return R::decryptionFailed;
    case Case::encryptedNotSupported:
        return R::encryptionUnsupported;
    case Case::unsupportedSegmentFormat:
        return R::segmentFormatUnsupported;
    case Case::ingestStalled:
        return R::ingestStalled;
    case Case::demuxedAudioNotSupported:
        return R::demuxedAudioUnsupported;
    case Case::playlistInvalid:
        return playlistReason(_reasonText);
    }
    return R::playlistInvalid;
}

std::map<std::string, std::string> HLSIngestError::errorUserInfo() const
{
    return {
        {localizedDescriptionKey, description()},
        {diagnosticReasonKey, std::string(rawValue(reason()))},
    };
}

std::optional<HLSIngestDiagnosticReason> HLSIngestError::diagnosticReason(const std::exception_ptr& error)
{
    std::exception_ptr current = error;
    for (int examined = 0; current && examined < 6; ++examined) {
        std::exception_ptr next;
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            if (const auto* reportable = dynamic_cast<const ReportableError*>(&e)) {
                if (reportable->errorDomain() == domain) {
                    if (auto raw = reportable->hlsDiagnosticReason()) {
                        if (auto reason = diagnosticReasonFromRawValue(*raw))
                            return reason;
                    }
                }
            }
            if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e))
                next = nested->nested_ptr();
        } catch (...) {
        }
        current = next;
    }
    return std::nullopt;
}

} // namespace nimbra
