#pragma once
// Files of the private caches: folders 0700, files 0600, written through a temporary file that
// is flushed to disk and renamed over the target.
#include <QByteArray>
#include <QString>

namespace orvane {

// Creates the folder (and its parents) and makes it private.
bool ensurePrivateFolder(const QString& path);
// Writes `bytes` to `tempPath` (0600, synced) and renames it to `path`. On failure the
// temporary file is left as it is, and the target untouched.
bool writePrivateFileVia(const QString& tempPath, const QString& path, const QByteArray& bytes);

} // namespace orvane
