#include "source/avio_reader_error.h"

#include "platform/engine_tls.h"

namespace nimbra {

AVIOReaderError::AVIOReaderError(Case errorCase, int value)
    : std::runtime_error(describe(errorCase, value)), _case(errorCase),
      _value(errorCase == Case::httpStatus || errorCase == Case::transportSecurityFailed ? value : 0)
{
}

std::string AVIOReaderError::describe(Case errorCase, int value)
{
    switch (errorCase) {
    case Case::httpStatus:
        return "Origin answered HTTP " + std::to_string(value) + " for the source";
    case Case::transportSecurityFailed:
        return EngineTLS::failureDescription(value);
    case Case::allocationFailed:
        return "Failed to allocate AVIO buffer";
    case Case::noResponse:
        return "No response from server";
    case Case::requestTimeout:
        return "Request timed out";
    case Case::hlsPlaylistOnRawLivePath:
        return "HLS playlist supplied to the raw live path";
    case Case::hlsPlaylistOnVODPath:
        return "HLS playlist supplied to the VOD loopback path";
    case Case::dashManifest:
        return "MPEG-DASH manifest supplied where container bytes belong";
    case Case::discImageMediaType:
        return "Disc image supplied where container bytes belong";
    case Case::originIgnoresRange:
        return "The origin ignores HTTP Range requests, which a remote disc image needs";
    case Case::originIgnoresFlowControl:
        return "The origin kept sending after the reader paused it, past the streaming buffer's bound";
    }
    return "Unknown reader error";
}

} // namespace nimbra
