#pragma once
// The credentials the artwork loader adds to a request: the signed-in session installs a source
// that answers the server's authorization for its own addresses and nothing for any other.
#include <QHash>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace orvane {

using ArtworkCredentialSource = std::function<std::vector<std::pair<QString, QString>>(const QString& url)>;

// Installs the source of the moment; an empty function removes it.
void setArtworkCredentialSource(ArtworkCredentialSource source);
// Adds the source's headers for `url` to `headers` (a header already present is kept).
void addArtworkCredentials(const QString& url, QHash<QString, QString>& headers);

} // namespace orvane
