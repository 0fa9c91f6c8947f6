#pragma once
// The setup every HTTP client of the server clients shares, and redirect following.
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include "server_core/network/http_client.h"

namespace orvane {

inline constexpr int kServerRequestSlots = 6;
inline constexpr qint64 kOffThreadJsonBytes = 51200;
inline constexpr int kMaxRedirects = 5;
inline const QString kConnectionRetryExtra = QStringLiteral("orvane.connectionRetry");
inline const QString kRedirectDepthExtra = QStringLiteral("_redirectDepth");
// Set on a follow-up request that must not carry credentials (another origin, or https to http).
inline const QString kNoCredentialsExtra = QStringLiteral("orvane.noCredentials");

// User-Agent, request slots, large-JSON decoding off the UI thread, connection pools
// (12 connections per host) and the one retry of a GET whose connection died.
void configureServerHttpClient(HttpClient& client, std::optional<std::chrono::milliseconds> idleTimeout = std::nullopt,
                               bool limitRequests = true);

// Follows 301/302/307/308 itself (at most five hops) so the request interceptors run on every
// hop; credentials never go to another origin or from https to http.
HttpInterceptor redirectInterceptor(HttpClient& client);

// A plain client for server artwork: the server User-Agent on every request and nothing else
// (no interceptors, no request slots).
std::unique_ptr<HttpClient> createServerImageHttpClient();

// The request address for log lines: no user information or fragment; secrets in the query
// and in the path ("/Auth/Keys/<key>") masked.
QString logSafeUrl(const QUrl& url);

// Same scheme, host and port (default ports filled in).
bool sameOrigin(const QUrl& a, const QUrl& b);
// Whether a request may get the session's credentials: it goes to the client's own origin (its
// base address) and is no cross-origin follow-up of a redirect. An absolute address elsewhere,
// such as a key a server hands out, never gets them.
bool mayCarryCredentials(const HttpClient& client, const HttpRequestOptions& request);

// Removes the credentials a request carries (authorization headers, token query values, a
// sign-in body).
void stripCredentials(HttpRequestOptions& request);

} // namespace orvane
