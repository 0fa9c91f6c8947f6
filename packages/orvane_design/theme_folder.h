#pragma once
// ThemeFolder: theme documents kept on the device as JSON files, one folder per server under
// the themes directory ($XDG_DATA_HOME/orvane/themes). Names that come from outside (server ids,
// addresses, theme ids) are reduced to safe file names, and every path is checked to stay
// inside its folder.
#include "theme_document.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvane {

struct ThemeFile {
    ThemeSpec spec;
    QString path;
};

class ThemeFolder {
public:
    // $XDG_DATA_HOME/orvane: the application's data folder (owner-only).
    static QString dataRoot();
    // $XDG_DATA_HOME/orvane/themes.
    static QString themesRoot();

    // The per-server folder name: the server id trimmed when it is non-empty, else the base
    // address lower-cased and trimmed; any run of characters other than a-z and 0-9 becomes
    // one "_" (ids are reduced the same way when they hold anything but letters, digits, "-",
    // "_" and "."; "." and ".." never pass).
    static QString serverSyncKey(const QString& serverId, const QString& baseUrl);

    // `root`/`key`, created with its parents, owner-only (0700) from the data folder (or from
    // `root` when it lies elsewhere) down, older folders corrected; nothing when the key is
    // unusable (control characters and newlines included) or the folder cannot be created.
    static std::optional<QString> serverFolder(const QString& root, const QString& key);

    // The ".json" files directly in `folder` (case-insensitive extension), sorted by path, each
    // parsed as a theme; unreadable or invalid files, symbolic links and built-in ids are skipped.
    static std::vector<ThemeFile> readThemes(const QString& folder);

    // Writes the theme as `<safe id>.json` in `folder` atomically (owner-only file). Returns
    // the file path, or nothing on failure.
    static std::optional<QString> writeTheme(const QString& folder, const ThemeSpec& spec);

    // Deletes `path` when it lies directly inside `folder`; false otherwise or on failure.
    static bool deleteThemeFile(const QString& folder, const QString& path);

    // A file name for a theme id: letters, digits, "-", "_" and "." kept, anything else "_";
    // never empty, never "." or "..".
    static QString fileNameForId(const QString& id);
    // True when `path` resolves to an entry directly inside `folder`.
    static bool isDirectlyInside(const QString& folder, const QString& path);
};

} // namespace orvane
