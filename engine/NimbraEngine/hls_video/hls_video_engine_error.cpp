#include "hls_video/hls_video_engine_error.h"

namespace nimbra {

HLSVideoEngineError::HLSVideoEngineError(Kind kind, const std::string& text, std::string reason)
    : std::runtime_error(text), _kind(kind), _reason(std::move(reason))
{
}

HLSVideoEngineError HLSVideoEngineError::openFailed(const std::string& reason)
{
    return {Kind::openFailed, "HLSVideoEngine: open failed (" + reason + ")", reason};
}

HLSVideoEngineError HLSVideoEngineError::unsupportedCodec(uint32_t rawCodecID)
{
    return {Kind::unsupportedCodec,
            "HLSVideoEngine: unsupported codec id " + std::to_string(rawCodecID) + " (only HEVC and H.264 supported)"};
}

HLSVideoEngineError HLSVideoEngineError::unsupportedDVProfile(int profile, int compatID)
{
    return {Kind::unsupportedDVProfile, "HLSVideoEngine: unsupported Dolby Vision profile " + std::to_string(profile) +
                                            "." + std::to_string(compatID)};
}

HLSVideoEngineError HLSVideoEngineError::muxerInit(const std::exception& underlying)
{
    return {Kind::muxerInit, std::string("HLSVideoEngine: muxer init failed (") + underlying.what() + ")"};
}

HLSVideoEngineError HLSVideoEngineError::noVideoStream()
{
    return {Kind::noVideoStream, "HLSVideoEngine: source has no video stream"};
}

HLSVideoEngineError HLSVideoEngineError::zeroDuration()
{
    return {Kind::zeroDuration, "HLSVideoEngine: source has zero duration (cannot build segment plan)"};
}

HLSVideoEngineError HLSVideoEngineError::alreadyStarted()
{
    return {Kind::alreadyStarted, "HLSVideoEngine: session already started"};
}

HLSVideoEngineError HLSVideoEngineError::notStarted()
{
    return {Kind::notStarted, "HLSVideoEngine: session not started"};
}

} // namespace nimbra
