#pragma once
#include <QString>

namespace orvane {

// Scheme, host, port (when not the scheme's default) and path only: no user information,
// query or fragment, so tokens in query strings never reach a log. "unparsable url" when the
// text does not parse.
QString loggableUrl(const QString& text);

} // namespace orvane
