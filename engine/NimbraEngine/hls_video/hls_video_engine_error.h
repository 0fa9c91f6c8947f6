#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace nimbra {

// The failures of preparing and serving a loopback session; what() is the fixed text shown to
// the owner and written to the log.
class HLSVideoEngineError : public std::runtime_error {
public:
    enum class Kind { openFailed, unsupportedCodec, unsupportedDVProfile, muxerInit, noVideoStream, zeroDuration,
                      alreadyStarted, notStarted };

    static HLSVideoEngineError openFailed(const std::string& reason);
    static HLSVideoEngineError unsupportedCodec(uint32_t rawCodecID);
    static HLSVideoEngineError unsupportedDVProfile(int profile, int compatID);
    static HLSVideoEngineError muxerInit(const std::exception& underlying);
    static HLSVideoEngineError noVideoStream();
    static HLSVideoEngineError zeroDuration();
    static HLSVideoEngineError alreadyStarted();
    static HLSVideoEngineError notStarted();

    Kind kind() const { return _kind; }
    // openFailed's reason, else empty.
    const std::string& reason() const { return _reason; }

private:
    HLSVideoEngineError(Kind kind, const std::string& text, std::string reason = {});
    Kind _kind;
    std::string _reason;
};

} // namespace nimbra
