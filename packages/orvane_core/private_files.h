#pragma once
// Owner-only folders for what the application stores, and clean-up of the temporary files an
// interrupted atomic save (QSaveFile) leaves behind.
#include <QString>

namespace orvane {

// Creates `path` owner-only (0700), with every missing folder from `root` down to it, and sets
// `root`, `path` and every folder between them to 0700 when they exist with a wider mode (the
// umask never decides). `root` must be `path` or one of its parents; folders above `root` are
// created the ordinary way. False when a folder cannot be made or its mode set.
bool ensurePrivateFolder(const QString& root, const QString& path);

// Removes the temporary files that QSaveFile leaves next to their target when the process dies
// mid-write ("<name>.<ext>.XXXXXX", six letters or digits), in `folder` and, when `recursive`,
// below it. Meant for start-up, before anything writes. Returns how many were removed.
int removeStaleSaveFiles(const QString& folder, bool recursive = true);

} // namespace orvane
