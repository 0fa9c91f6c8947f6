#pragma once
#include <QString>

namespace orvane {

// Scheme, host, port (when not the scheme's default) and path only: no user information,
// query or fragment, so tokens in query strings never reach a log; path segments that carry a
// secret are masked (see maskSecretPathSegments). "unparsable url" when the text does not parse.
QString loggableUrl(const QString& text);

// Query parameter names whose values are credentials or one-time secrets (tokens, API keys,
// passwords, the Quick Connect secret); compared without regard to case.
bool isSecretParameter(const QString& name);

// An encoded URL path with the segment after a secret-bearing prefix ("/Auth/Keys/<key>")
// replaced by "REDACTED".
QString maskSecretPathSegments(const QString& encodedPath);

} // namespace orvane
