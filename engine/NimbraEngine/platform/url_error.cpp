#include "platform/url_error.h"

namespace nimbra {

std::string describeUrlErrorCode(UrlErrorCode code)
{
    switch (code) {
    case UrlErrorCode::cancelled: return "cancelled";
    case UrlErrorCode::badURL: return "unsupported URL";
    case UrlErrorCode::timedOut: return "The request timed out.";
    case UrlErrorCode::unsupportedURL: return "unsupported URL";
    case UrlErrorCode::cannotFindHost: return "A server with the specified hostname could not be found.";
    case UrlErrorCode::cannotConnectToHost: return "Could not connect to the server.";
    case UrlErrorCode::networkConnectionLost: return "The network connection was lost.";
    case UrlErrorCode::dnsLookupFailed: return "The host name lookup failed.";
    case UrlErrorCode::httpTooManyRedirects: return "too many HTTP redirects";
    case UrlErrorCode::resourceUnavailable: return "The requested resource is unavailable.";
    case UrlErrorCode::notConnectedToInternet: return "The network is not reachable.";
    case UrlErrorCode::redirectToNonExistentLocation: return "A redirect pointed to a location that does not exist.";
    case UrlErrorCode::badServerResponse: return "The server's response could not be understood.";
    case UrlErrorCode::userAuthenticationRequired: return "Authentication is required to access this resource.";
    case UrlErrorCode::zeroByteResource: return "The resource is empty.";
    case UrlErrorCode::cannotDecodeContentData: return "The response body could not be decoded.";
    case UrlErrorCode::cannotParseResponse: return "The response could not be parsed.";
    case UrlErrorCode::secureConnectionFailed: return "A TLS error occurred and a secure connection to the server cannot be made.";
    case UrlErrorCode::serverCertificateHasBadDate: return "The certificate for this server has expired.";
    case UrlErrorCode::serverCertificateUntrusted: return "The certificate for this server is invalid.";
    case UrlErrorCode::serverCertificateHasUnknownRoot: return "The certificate for this server was signed by an unknown certifying authority.";
    case UrlErrorCode::serverCertificateNotYetValid: return "The certificate for this server is not yet valid.";
    case UrlErrorCode::clientCertificateRejected: return "The server did not accept the certificate.";
    case UrlErrorCode::clientCertificateRequired: return "The server requires a client certificate.";
    default: return "The operation could not be completed.";
    }
}

} // namespace nimbra
