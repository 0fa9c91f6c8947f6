#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace nimbra {

// The kind of a published playback failure: a text raw value. Kinds can be made from any
// text; the ones the engine publishes are named constants.
struct PlaybackErrorKind {
    std::string rawValue;

    PlaybackErrorKind() = default;
    explicit PlaybackErrorKind(std::string raw)
        : rawValue(std::move(raw))
    {
    }
    bool operator==(const PlaybackErrorKind&) const = default;

    static const PlaybackErrorKind vodSourceFailed;
    static const PlaybackErrorKind sourceRateLimited;
    static const PlaybackErrorKind sourceCertificateRejected;
    static const PlaybackErrorKind liveSourceUnavailable;
    static const PlaybackErrorKind reloadFailed;
    static const PlaybackErrorKind audioTrackSwitchFailed;
    static const PlaybackErrorKind liveReloadNeverReady;
    static const PlaybackErrorKind sourceRefused;
    static const PlaybackErrorKind storageExhausted;
    static const PlaybackErrorKind audioBridgeProducedNoOutput;
    static const PlaybackErrorKind softwarePipelineFailed;
    static const PlaybackErrorKind nativeItemFailed;
    static const PlaybackErrorKind noPlayableTrackWithinBudget;
    static const PlaybackErrorKind audioSessionFailed;
    static const PlaybackErrorKind masterPlaylistRejected;
};

// An error that knows how it is reported: the domain and code of its platform error form,
// and optionally the HLS ingest diagnostic reason and the FFmpeg error code it carries.
class ReportableError {
public:
    virtual ~ReportableError() = default;
    virtual std::string errorDomain() const = 0;
    virtual int64_t errorCode() const = 0;
    virtual std::optional<std::string> hlsDiagnosticReason() const { return std::nullopt; }
    virtual std::optional<int> ffmpegErrorCode() const { return std::nullopt; }
};

// Every published playback failure. The HLS diagnostic reason is kept as its text raw value.
struct PlaybackErrorInfo {
    PlaybackErrorKind kind;
    std::optional<std::string> underlyingDomain;
    std::optional<int64_t> underlyingCode;
    std::optional<std::string> hlsDiagnosticReason;
    std::optional<int> ffmpegErrorCode;
    std::string message;

    PlaybackErrorInfo() = default;
    PlaybackErrorInfo(PlaybackErrorKind kind, std::string message);
    // Takes the domain and code of `error` (and its HLS reason and FFmpeg code when it carries
    // them) without keeping the error. A null `error` leaves the four fields empty.
    PlaybackErrorInfo(PlaybackErrorKind kind, std::string message, const std::exception_ptr& error);
    PlaybackErrorInfo(PlaybackErrorKind kind, std::string message, const std::exception& error);

    bool operator==(const PlaybackErrorInfo&) const = default;
};

// The domain and code an error reports as: a ReportableError's own; a std::system_error's
// category name and value; otherwise the error's type name and code 1.
struct ErrorIdentity {
    std::string domain;
    int64_t code = 0;
};
ErrorIdentity errorIdentity(const std::exception& error);

} // namespace nimbra
