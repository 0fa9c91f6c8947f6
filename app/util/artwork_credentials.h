#pragma once
// The credentials our artwork loaders (the image disk cache and the QML engine's network
// managers) add to a request: the signed-in session installs a source that answers the
// server's authorization for its own addresses and nothing for any other. The source is called
// on any thread, so it holds only values fixed when it was made.
#include <QHash>
#include <QtGlobal>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace orvane {

using ArtworkCredentialSource = std::function<std::vector<std::pair<QString, QString>>(const QString& url)>;

// Installs the source of the moment; an empty function removes it.
void setArtworkCredentialSource(ArtworkCredentialSource source);
// Further sources beside the session's, asked before it: artwork that goes with an account other
// than the signed-in one (the stored accounts' avatars) carries that account's authorization.
// Keep the handle to remove the source again.
using ArtworkCredentialHandle = quint64;
ArtworkCredentialHandle addArtworkCredentialSource(ArtworkCredentialSource source);
void removeArtworkCredentialSource(ArtworkCredentialHandle handle);
// Adds the source's headers for `url` to `headers` (a header already present is kept).
void addArtworkCredentials(const QString& url, QHash<QString, QString>& headers);

} // namespace orvane
