#pragma once

#include <stdexcept>
#include <string>

namespace nimbra {

// The typed failures of the engine's network byte readers (and of the custom I/O bridge's
// allocation). Two values are equal when they are the same case with the same value.
class AVIOReaderError : public std::runtime_error {
public:
    enum class Case {
        httpStatus,
        transportSecurityFailed,
        allocationFailed,
        noResponse,
        requestTimeout,
        hlsPlaylistOnRawLivePath,
        hlsPlaylistOnVODPath,
        dashManifest,
        discImageMediaType,
        originIgnoresRange,
        originIgnoresFlowControl
    };

    AVIOReaderError(Case errorCase, int value = 0);

    static AVIOReaderError httpStatus(int status) { return AVIOReaderError(Case::httpStatus, status); }
    static AVIOReaderError transportSecurityFailed(int code) { return AVIOReaderError(Case::transportSecurityFailed, code); }
    static AVIOReaderError allocationFailed() { return AVIOReaderError(Case::allocationFailed); }

    Case errorCase() const { return _case; }
    // The HTTP status of httpStatus, the URL error code of transportSecurityFailed, else 0.
    int value() const { return _value; }
    bool operator==(const AVIOReaderError& other) const { return _case == other._case && _value == other._value; }

    static std::string describe(Case errorCase, int value);

private:
    Case _case;
    int _value;
};

} // namespace nimbra
