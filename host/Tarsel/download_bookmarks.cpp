#include "download_bookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zerivu {
namespace {

constexpr int kKeySize = 32;
constexpr const char* kKeyFileName = "bookmark.key";

QByteArray signedContent(const QString& path, int version)
{
    QByteArray content("orvane-folder-bookmark");
    content.append('\0');
    content.append(QByteArray::number(version));
    content.append('\0');
    content.append(path.toUtf8());
    return content;
}

QByteArray hmac(const QByteArray& key, const QByteArray& content)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), key.size(), reinterpret_cast<const unsigned char*>(content.constData()),
              static_cast<size_t>(content.size()), digest, &length))
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

QString systemError(const QString& what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

// Writes the key through a private temporary file (0600 from its creation), synced and
// renamed into place, so the key is never readable by others and never half-written.
bool writeKeyFile(const QString& directory, const QByteArray& key, QString* error)
{
    if (!QDir().mkpath(directory) || ::chmod(QFile::encodeName(directory).constData(), 0700) != 0) {
        *error = systemError(QStringLiteral("The folder for bookmark keys could not be created"));
        return false;
    }
    const QByteArray finalPath = QFile::encodeName(QDir(directory).filePath(QString::fromLatin1(kKeyFileName)));
    QByteArray temporary = finalPath + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        *error = systemError(QStringLiteral("The bookmark key could not be written"));
        return false;
    }
    bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, key.constData(), key.size()) == key.size() && ::fsync(fd) == 0;
    written = (::close(fd) == 0) && written;
    // link() refuses to replace a key another process created meanwhile; the winner's key counts.
    if (written && ::link(temporary.constData(), finalPath.constData()) != 0 && errno != EEXIST)
        written = false;
    ::unlink(temporary.constData());
    if (!written) {
        *error = systemError(QStringLiteral("The bookmark key could not be written"));
        return false;
    }
    return true;
}

} // namespace

DownloadBookmarks::DownloadBookmarks(QString keyDirectory)
    : m_keyDirectory(std::move(keyDirectory))
{
}

QString DownloadBookmarks::defaultKeyDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("orvane"));
}

std::optional<QByteArray> DownloadBookmarks::readKey(QString* error) const
{
    QFile file(QDir(m_keyDirectory).filePath(QString::fromLatin1(kKeyFileName)));
    if (!file.exists()) {
        *error = QStringLiteral("No bookmark was made by this installation.");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The bookmark key could not be read: %1").arg(file.errorString());
        return std::nullopt;
    }
    const QByteArray key = file.read(kKeySize + 1);
    if (key.size() != kKeySize) {
        *error = QStringLiteral("The bookmark key of this installation is damaged.");
        return std::nullopt;
    }
    return key;
}

std::optional<QByteArray> DownloadBookmarks::readOrCreateKey(QString* error) const
{
    if (!QFile::exists(QDir(m_keyDirectory).filePath(QString::fromLatin1(kKeyFileName)))) {
        QByteArray key(kKeySize, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) {
            *error = QStringLiteral("No random key could be made for bookmarks.");
            return std::nullopt;
        }
        if (!writeKeyFile(m_keyDirectory, key, error))
            return std::nullopt;
    }
    return readKey(error);
}

std::optional<QByteArray> DownloadBookmarks::encodeRecord(const QString& path, int version) const
{
    QString error;
    const std::optional<QByteArray> key = readOrCreateKey(&error);
    if (!key)
        return std::nullopt;
    QJsonObject record;
    record.insert(QStringLiteral("v"), version);
    record.insert(QStringLiteral("path"), path);
    record.insert(QStringLiteral("mac"), QString::fromLatin1(hmac(*key, signedContent(path, version)).toBase64()));
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

DownloadBookmarks::Created DownloadBookmarks::create(const QString& folderPath) const
{
    const QFileInfo info(folderPath);
    if (!info.isDir())
        return {{}, QStringLiteral("The folder “%1” does not exist.").arg(folderPath)};
    const QString canonical = info.canonicalFilePath();
    QString error;
    if (!readOrCreateKey(&error))
        return {{}, error};
    const std::optional<QByteArray> record = encodeRecord(canonical, kCurrentVersion);
    if (!record)
        return {{}, QStringLiteral("The bookmark of “%1” could not be made.").arg(folderPath)};
    return {QString::fromLatin1(record->toBase64()), {}};
}

DownloadBookmarks::Resolved DownloadBookmarks::resolve(const QByteArray& data) const
{
    Resolved result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    const QJsonObject record = document.object();
    const QJsonValue version = record.value(QStringLiteral("v"));
    const QJsonValue path = record.value(QStringLiteral("path"));
    const QJsonValue mac = record.value(QStringLiteral("mac"));
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !version.isDouble()
        || !path.isString() || !mac.isString()) {
        result.error = QStringLiteral("The data is not a folder bookmark.");
        return result;
    }
    const int recordVersion = version.toInt(-1);
    if (recordVersion < 1 || recordVersion > kCurrentVersion || version.toDouble() != recordVersion) {
        result.error = QStringLiteral("The bookmark was made by an unknown version.");
        return result;
    }

    QString keyError;
    const std::optional<QByteArray> key = readKey(&keyError);
    if (!key) {
        result.error = QStringLiteral("The bookmark cannot be verified. %1").arg(keyError);
        return result;
    }
    const QByteArray expected = hmac(*key, signedContent(path.toString(), recordVersion));
    const QByteArray given = QByteArray::fromBase64(mac.toString().toLatin1());
    if (expected.isEmpty() || given.size() != expected.size()
        || CRYPTO_memcmp(given.constData(), expected.constData(), static_cast<size_t>(expected.size())) != 0) {
        result.error = QStringLiteral("The bookmark is damaged or was not made by this installation.");
        return result;
    }

    const QFileInfo info(path.toString());
    if (!info.isDir()) {
        result.error = QStringLiteral("The folder “%1” no longer exists.").arg(path.toString());
        return result;
    }
    result.path = info.canonicalFilePath();
    // A record of an older format, or a path that now reaches its folder by another way
    // (a symbolic link changed), still resolves but should be replaced.
    result.stale = recordVersion < kCurrentVersion || result.path != path.toString();
    return result;
}

} // namespace zerivu
