#include "app/ui/components/private_files.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace orvane {

bool ensurePrivateFolder(const QString& path)
{
    return QDir().mkpath(path)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool writePrivateFileVia(const QString& tempPath, const QString& path, const QByteArray& bytes)
{
    constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile temp(tempPath);
    bool ok = temp.open(QIODevice::WriteOnly | QIODevice::Truncate, kPrivate) && temp.setPermissions(kPrivate)
        && temp.write(bytes) == bytes.size() && temp.flush() && ::fsync(temp.handle()) == 0;
    temp.close();
    return ok && std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace orvane
