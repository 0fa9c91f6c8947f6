#pragma once

#include "source/avio_reader_error.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace nimbra {

// FFmpeg's text for an error code (at most 127 bytes) followed by " (<code>)", or the bare code
// when FFmpeg has no text for it.
std::string ffmpegErrorDescription(int32_t code);

// A failure of the demuxer's FFmpeg calls, carrying FFmpeg's result code.
class DemuxerError : public std::runtime_error {
public:
    enum class Case { openFailed, streamInfoFailed, readFailed };
    static constexpr const char* kDomain = "NimbraEngine.DemuxerError";

    // With a `cause`, the network reader's typed failure behind FFmpeg's code, the text is
    // the cause's instead of FFmpeg's text for the code.
    DemuxerError(Case errorCase, int32_t code, std::optional<AVIOReaderError> cause = std::nullopt);
    static DemuxerError openFailed(int32_t code, std::optional<AVIOReaderError> cause = std::nullopt)
    {
        return DemuxerError(Case::openFailed, code, std::move(cause));
    }
    static DemuxerError streamInfoFailed(int32_t code) { return DemuxerError(Case::streamInfoFailed, code); }
    static DemuxerError readFailed(int32_t code, std::optional<AVIOReaderError> cause = std::nullopt)
    {
        return DemuxerError(Case::readFailed, code, std::move(cause));
    }

    Case errorCase() const { return _case; }
    int32_t code() const { return _code; }
    const std::optional<AVIOReaderError>& cause() const { return _cause; }
    // The case number as the system error code (0, 1, 2).
    int errorCode() const { return static_cast<int>(_case); }
    bool operator==(const DemuxerError& other) const { return _case == other._case && _code == other._code; }

    // The FFmpeg code of a demuxer error found on `error` or its nested errors (at most six
    // deep), when it is a negative 32-bit value.
    static std::optional<int32_t> ffmpegCode(std::exception_ptr error);

private:
    Case _case;
    int32_t _code;
    std::optional<AVIOReaderError> _cause;
};

} // namespace nimbra
