#pragma once

#include <memory>
#include <optional>
#include <string>

namespace nimbra {

// URL-loading error codes, with the numeric values the engine compares and reports.
enum class UrlErrorCode : int {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    dnsLookupFailed = -1006,
    httpTooManyRedirects = -1007,
    resourceUnavailable = -1008,
    notConnectedToInternet = -1009,
    redirectToNonExistentLocation = -1010,
    badServerResponse = -1011,
    userCancelledAuthentication = -1012,
    userAuthenticationRequired = -1013,
    zeroByteResource = -1014,
    cannotDecodeRawData = -1015,
    cannotDecodeContentData = -1016,
    cannotParseResponse = -1017,
    fileDoesNotExist = -1100,
    noPermissionsToReadFile = -1102,
    dataLengthExceedsMaximum = -1103,
    secureConnectionFailed = -1200,
    serverCertificateHasBadDate = -1201,
    serverCertificateUntrusted = -1202,
    serverCertificateHasUnknownRoot = -1203,
    serverCertificateNotYetValid = -1204,
    clientCertificateRejected = -1205,
    clientCertificateRequired = -1206,
    cannotLoadFromNetwork = -2000,
};

// The domain text of URL-loading errors, as reported in playback failures.
inline constexpr const char* kUrlErrorDomain = "NSURLErrorDomain";

struct UrlError {
    UrlErrorCode code = UrlErrorCode::unknown;
    std::string message;
    std::string failingUrl;
    // The transport's own result code (a CURLcode) when one caused the error, else 0.
    int transportCode = 0;
    std::shared_ptr<const UrlError> underlying;

    int numericCode() const { return static_cast<int>(code); }
    std::string domain() const { return kUrlErrorDomain; }
    bool isCancellation() const { return code == UrlErrorCode::cancelled; }
};

// A short English description of a code ("The request timed out.").
std::string describeUrlErrorCode(UrlErrorCode code);

} // namespace nimbra
