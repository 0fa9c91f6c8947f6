#include "app/ui/components/image_cache_budget.h"

#include "app/ui/components/private_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {

namespace {

QSet<QString> g_sweeping;
QHash<QString, Clock::TimePoint> g_lastSweep;
QHash<QString, int> g_activeScopes;
QHash<QString, Clock::TimePoint> g_coolingScopes;
ClearLiveGameArtworkCache g_clearLive;

const QString kAccessMarker = QStringLiteral(".orvane-scope-access");
const QString kGamePrefix = QStringLiteral("orvane-game-artwork");

// Claims a sweep of `key`: false while one runs, or when throttled within 180 s of the last.
bool beginSweep(const QString& key, bool throttle, Clock::TimePoint now)
{
    if (g_sweeping.contains(key))
        return false;
    if (throttle) {
        auto last = g_lastSweep.find(key);
        if (last != g_lastSweep.end() && now - *last < CacheSweeps::kThrottle)
            return false;
    }
    g_sweeping.insert(key);
    g_lastSweep.insert(key, now);
    return true;
}

struct SweepGuard {
    QString key;
    ~SweepGuard() { g_sweeping.remove(key); }
};

bool isGameArtworkFolderName(const QString& name)
{
    return name == kGamePrefix || name.startsWith(kGamePrefix + QLatin1Char('-'));
}

struct GameArtworkFolder {
    QString path;
    QString cacheKey;
    std::int64_t size = 0;
    QDateTime lastAccess;
};

std::optional<GameArtworkFolder> inspect(const QString& path)
{
    GameArtworkFolder folder;
    folder.path = path;
    const QFileInfo marker(path + QLatin1Char('/') + kAccessMarker);
    std::optional<QDateTime> markerTime;
    if (marker.exists())
        markerTime = marker.lastModified();
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        if (!info.filePath().endsWith(kAccessMarker))
            folder.size += info.size();
    }
    const QFileInfo self(path);
    if (!self.exists())
        return std::nullopt;
    folder.cacheKey = self.fileName();
    folder.lastAccess = markerTime ? *markerTime : self.lastModified();
    return folder;
}

} // namespace

QString orvaneCacheRoot()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString root = base + QStringLiteral("/orvane");
    ensurePrivateFolder(root);
    return root;
}

QString imageCacheDirectoryIn(const QString& root)
{
    return root + QLatin1Char('/') + kImageCacheKey;
}

void CacheSweeps::enforceImageCacheBudget(const QString& root, std::int64_t budgetBytes, bool throttle, Clock& clock)
{
    if (budgetBytes <= 0)
        return;
    const auto now = clock.now();
    const QDateTime wallNow = clock.wallNow();
    if (!beginSweep(kImageCacheKey, throttle, now))
        return;
    SweepGuard guard{kImageCacheKey};
    try {
        const QDir dir(imageCacheDirectoryIn(root));
        if (!dir.exists())
            return;
        struct Entry {
            QString path;
            std::int64_t size;
            QDateTime modified;
        };
        std::vector<Entry> files;
        std::int64_t total = 0;
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
            if (info.fileName().startsWith(QLatin1String(".orvane-")) || !info.isFile())
                continue;
            files.push_back({info.filePath(), info.size(), info.lastModified()});
            total += info.size();
        }
        if (total <= budgetBytes)
            return;
        std::stable_sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
        const auto target = static_cast<std::int64_t>(std::llround(static_cast<double>(budgetBytes) * 0.9));
        const QDateTime youngest = wallNow.addSecs(-kYoungFileAge.count());
        for (const Entry& file : files) {
            if (total <= target)
                break;
            if (file.modified > youngest)
                continue;
            if (QFile::remove(file.path))
                total -= file.size;
        }
    } catch (...) {
    }
}

QStringList evictInactiveGameArtworkCaches(const QString& root, const QSet<QString>& protectedKeys)
{
    QStringList evicted;
    const QDir dir(root);
    if (!dir.exists())
        return evicted;
    std::vector<GameArtworkFolder> folders;
    std::int64_t total = 0;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!isGameArtworkFolderName(info.fileName()))
            continue;
        if (auto folder = inspect(info.filePath())) {
            total += folder->size;
            folders.push_back(*folder);
        }
    }
    if (total <= CacheSweeps::kGameArtworkBudget)
        return evicted;
    std::vector<GameArtworkFolder> candidates;
    for (const auto& folder : folders)
        if (!protectedKeys.contains(folder.cacheKey))
            candidates.push_back(folder);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const GameArtworkFolder& a, const GameArtworkFolder& b) { return a.lastAccess < b.lastAccess; });
    for (const auto& folder : candidates) {
        if (total <= CacheSweeps::kGameArtworkTarget)
            break;
        bool ok = false;
        try {
            if (g_clearLive && g_clearLive(folder.cacheKey)) {
                const QString marker = folder.path + QLatin1Char('/') + kAccessMarker;
                ok = !QFile::exists(marker) || QFile::remove(marker);
            } else {
                ok = QDir(folder.path).removeRecursively();
            }
        } catch (...) {
            ok = false;
        }
        if (!ok)
            continue;
        total -= folder.size;
        evicted << folder.cacheKey;
    }
    return evicted;
}

void CacheSweeps::enforceGameArtworkCacheBudget(const QString& root, bool throttle, Clock& clock)
{
    const auto now = clock.now();
    if (!beginSweep(kGameArtworkBudgetKey, throttle, now))
        return;
    SweepGuard guard{kGameArtworkBudgetKey};
    try {
        for (auto it = g_coolingScopes.begin(); it != g_coolingScopes.end();) {
            if (now - *it >= kGameScopeCooling)
                it = g_coolingScopes.erase(it);
            else
                ++it;
        }
        QSet<QString> protectedKeys;
        for (auto it = g_activeScopes.cbegin(); it != g_activeScopes.cend(); ++it)
            protectedKeys.insert(gameArtworkCacheKeyForScope(it.key()));
        for (auto it = g_coolingScopes.cbegin(); it != g_coolingScopes.cend(); ++it)
            protectedKeys.insert(gameArtworkCacheKeyForScope(it.key()));
        evictInactiveGameArtworkCaches(root, protectedKeys);
    } catch (...) {
    }
}

bool CacheSweeps::isSweeping(const QString& key)
{
    return g_sweeping.contains(key);
}

void CacheSweeps::reset()
{
    g_sweeping.clear();
    g_lastSweep.clear();
    g_activeScopes.clear();
    g_coolingScopes.clear();
    g_clearLive = {};
}

QString gameArtworkCacheKeyForScope(const QString& scope)
{
    const QByteArray encoded =
        scope.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return kGamePrefix + QLatin1Char('-') + QString::fromLatin1(encoded);
}

void retainGameArtworkCacheScope(const QString& root, const QString& scope, Clock& clock)
{
    g_activeScopes[scope] += 1;
    g_coolingScopes.remove(scope);
    const QString folder = root + QLatin1Char('/') + gameArtworkCacheKeyForScope(scope);
    if (!ensurePrivateFolder(folder))
        return;
    QFile marker(folder + QLatin1Char('/') + kAccessMarker);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    marker.close();
    // The marker tells the retain time on the application's clock.
    const std::int64_t ms = clock.wallNow().toMSecsSinceEpoch();
    const struct timespec when = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    const struct timespec times[2] = {when, when};
    ::utimensat(AT_FDCWD, QFile::encodeName(marker.fileName()).constData(), times, 0);
}

void releaseGameArtworkCacheScope(const QString& scope, Clock& clock)
{
    auto it = g_activeScopes.find(scope);
    if (it != g_activeScopes.end() && *it > 1) {
        --*it;
        return;
    }
    g_activeScopes.remove(scope);
    g_coolingScopes.insert(scope, clock.now());
}

void setClearLiveGameArtworkCache(ClearLiveGameArtworkCache clear)
{
    g_clearLive = std::move(clear);
}

} // namespace orvane
