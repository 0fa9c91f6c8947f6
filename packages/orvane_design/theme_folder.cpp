#include "theme_folder.h"

#include "builtin_themes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <orvane_core/private_files.h>

#include <algorithm>

namespace orvane {

namespace {

QString reduceToSafe(const QString& text)
{
    static const QRegularExpression unsafe(QStringLiteral("[^a-z0-9]+"));
    QString out = text.toLower().trimmed();
    out.replace(unsafe, QStringLiteral("_"));
    return out;
}

bool isSafeName(const QString& name)
{
    // Anchored at the very end: "$" alone would let a final newline through.
    static const QRegularExpression safe(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]+")));
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && safe.match(name).hasMatch();
}

} // namespace

QString ThemeFolder::dataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvane");
}

QString ThemeFolder::themesRoot()
{
    return dataRoot() + QStringLiteral("/themes");
}

QString ThemeFolder::serverSyncKey(const QString& serverId, const QString& baseUrl)
{
    const QString id = serverId.trimmed();
    if (!id.isEmpty())
        return isSafeName(id) ? id : reduceToSafe(id);
    return reduceToSafe(baseUrl);
}

std::optional<QString> ThemeFolder::serverFolder(const QString& root, const QString& key)
{
    if (!isSafeName(key))
        return std::nullopt;
    const QString path = QDir(root).filePath(key);
    if (!isDirectlyInside(root, path))
        return std::nullopt;
    // Owner-only from the application's data folder down when the root lies in it, else from the
    // root down, whatever the umask and whatever mode an older folder has.
    const QString data = QDir::cleanPath(dataRoot());
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString top = cleanRoot == data || cleanRoot.startsWith(data + QLatin1Char('/')) ? data : cleanRoot;
    if (!ensurePrivateFolder(top, path))
        return std::nullopt;
    return path;
}

std::vector<ThemeFile> ThemeFolder::readThemes(const QString& folder)
{
    std::vector<ThemeFile> out;
    QDir dir(folder);
    if (!dir.exists())
        return out;
    QStringList paths;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (info.fileName().toLower().endsWith(QLatin1String(".json")))
            paths.append(info.filePath());
    }
    std::sort(paths.begin(), paths.end());
    for (const QString& path : paths) {
        QFile file(path);
        // A file far larger than any theme is skipped unread; one that grows meanwhile is cut
        // just past the limit and refused as too large.
        if (file.size() > ThemeSpec::kMaxDocumentBytes || !file.open(QIODevice::ReadOnly))
            continue;
        auto spec = ThemeSpec::tryFromJsonText(file.read(ThemeSpec::kMaxDocumentBytes + 1));
        if (!spec || BuiltinThemes::isReservedId(spec->id))
            continue;
        out.push_back({std::move(*spec), path});
    }
    return out;
}

QString ThemeFolder::fileNameForId(const QString& id)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString name = id;
    name.replace(unsafe, QStringLiteral("_"));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("theme") + name;
    return name;
}

bool ThemeFolder::isDirectlyInside(const QString& folder, const QString& path)
{
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo info(path);
    const QString parent = QDir::cleanPath(info.absolutePath());
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (parent != base)
        return false;
    // A symbolic link may point anywhere: follow it and compare again.
    if (info.isSymLink())
        return QDir::cleanPath(QFileInfo(info.symLinkTarget()).absolutePath()) == base;
    return true;
}

std::optional<QString> ThemeFolder::writeTheme(const QString& folder, const ThemeSpec& spec)
{
    const QString path = QDir(folder).filePath(fileNameForId(spec.id) + QStringLiteral(".json"));
    if (!isDirectlyInside(folder, path))
        return std::nullopt;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = spec.toJson().dump(2);
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        return std::nullopt;
    if (!file.commit())
        return std::nullopt;
    return path;
}

bool ThemeFolder::deleteThemeFile(const QString& folder, const QString& path)
{
    if (!isDirectlyInside(folder, path))
        return false;
    return QFile::remove(path);
}

} // namespace orvane
