#include "orvane_core/private_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace orvane {
namespace {

bool makeOwnerOnly(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        // Created with the final mode at once, never wider for a moment.
        if (::mkdir(name.constData(), 0700) != 0 || ::lstat(name.constData(), &info) != 0)
            return false;
    }
    if (!S_ISDIR(info.st_mode))
        return false; // a link could point anywhere: never change another folder's mode
    return (info.st_mode & 07777) == 0700 || ::chmod(name.constData(), 0700) == 0;
}

} // namespace

bool ensurePrivateFolder(const QString& root, const QString& path)
{
    const QString base = QDir::cleanPath(QDir(root).absolutePath());
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    if (target != base && !target.startsWith(base + QLatin1Char('/')))
        return false;
    const QFileInfo baseInfo(base);
    if (!QDir().mkpath(baseInfo.absolutePath()))
        return false;
    if (!makeOwnerOnly(base))
        return false;
    QString current = base;
    for (const QString& part : target.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        if (!makeOwnerOnly(current))
            return false;
    }
    return true;
}

int removeStaleSaveFiles(const QString& folder, bool recursive)
{
    // "prefs.json.Ab3xYz": the target's name with its extension, then six random characters.
    static const QRegularExpression leftover(QStringLiteral("\\A[^/]+\\.[A-Za-z0-9]+\\.[A-Za-z0-9]{6}\\z"));
    int removed = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        if (leftover.match(it.fileName()).hasMatch() && QFile::remove(path))
            ++removed;
    }
    return removed;
}

} // namespace orvane
