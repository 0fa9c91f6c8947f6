// Construction of a segment cache: the session folder under the private per-user root, its
// live marker, and the bounded sweep of folders left behind by sessions that did not clean up.
#include "segment_cache/segment_cache.h"

#include "diagnostics/engine_log.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra {

namespace fs = std::filesystem;

namespace {

int openRetrying(int dirfd, const char* name, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::openat(dirfd, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The folder's age as the file system knows it, without following a link: its birth time
// where the file system records one, else its last modification.
bool entryTimes(int dirfd, const char* name, bool& isDirectory, SegmentCache::WallTime& created)
{
    struct statx info {};
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_BTIME | STATX_MTIME, &info) != 0)
        return false;
    isDirectory = S_ISDIR(info.stx_mode);
    const auto& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    created = SegmentCache::WallTime(std::chrono::duration_cast<SegmentCache::WallTime::duration>(
        std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
    return true;
}

// True when another descriptor holds the folder's live marker.
bool markerIsHeld(int dirfd, const char* name)
{
    const int folder = openRetrying(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const int marker = openRetrying(folder, SegmentCache::liveMarkerName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder);
    if (marker < 0)
        return false;
    const bool held = ::flock(marker, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held)
        ::flock(marker, LOCK_UN);
    ::close(marker);
    return held;
}

} // namespace

std::shared_ptr<SegmentCache> SegmentCache::create(Config config)
{
    std::shared_ptr<SegmentCache> cache(new SegmentCache(config));
    cache->construct(config.now, config.rootDirectory, config.sessionName);
    return cache;
}

SegmentCache::SegmentCache(Config& config)
    : _condition(std::move(config.clock)), _onResidentSetChanged(std::move(config.onResidentSetChanged)),
      _forwardWindow(config.forwardWindow), _backwardWindow(config.backwardWindow),
      _retentionBudgetBytes(config.retentionBudgetBytes), _nativeLiveDVRPolicy(std::move(config.nativeLiveDVRPolicy))
{
}

SegmentCache::Path SegmentCache::defaultRootDirectory()
{
    Path base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = Path(home) / ".cache";
    else
        base = Path("/nonexistent"); // no home: creation fails and is reported
    return base / "orvane" / "nimbra-segments";
}

std::error_code SegmentCache::preparePrivateRoot(const Path& root)
{
    std::error_code error;
    Path built;
    for (const auto& part : root) {
        built /= part;
        if (built == built.root_path())
            continue;
        if (::mkdir(built.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return {errno, std::generic_category()};
    }
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0)
        return {errno, std::generic_category()};
    if (!S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    if (info.st_uid != ::geteuid())
        return std::make_error_code(std::errc::permission_denied);
    if ((info.st_mode & 077) != 0 && ::chmod(root.c_str(), S_IRWXU) != 0)
        return {errno, std::generic_category()};
    return error;
}

void SegmentCache::construct(WallTime now, const std::optional<Path>& rootDirectory, const std::string& sessionName)
{
    const Path root = rootDirectory ? *rootDirectory : defaultRootDirectory();
    _sessionDir = root / sessionName;

    std::error_code error = preparePrivateRoot(root);
    if (!error && ::mkdir(_sessionDir.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        error = std::error_code(errno, std::generic_category());
    if (error) {
        _lastFailure = SessionCacheFailureReason::sessionDirectoryCreationFailed;
        log("[SegmentCache] session dir create failed at " + _sessionDir.string() + ": " + error.message());
        if (isOutOfSpaceError(error))
            _storageExhaustedLatch = true;
    }

    _lockFD = acquireLiveMarker(_sessionDir, "[SegmentCache]");

    const SweepResult sweep = sweepStaleSessions(root, sessionName, now, sweepInspectionCap, sweepRemovalCap);
    if (sweep.failures > 0) {
        _lastFailure = SessionCacheFailureReason::staleSweepFailed;
        log("[SegmentCache] bounded stale sweep: inspected=" + std::to_string(sweep.inspected) +
            " removed=" + std::to_string(sweep.removed) + " failures=" + std::to_string(sweep.failures));
    }
}

int SegmentCache::acquireLiveMarker(const Path& folder, std::string_view logPrefix)
{
    const Path marker = folder / liveMarkerName;
    const int fd = openRetrying(AT_FDCWD, marker.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        log(std::string(logPrefix) + " live marker open failed at " + marker.string() + ": errno=" + std::to_string(errno));
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        log(std::string(logPrefix) + " live marker lock failed at " + marker.string() + ": errno=" + std::to_string(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

SegmentCache::SweepResult SegmentCache::sweepStaleSessions(const Path& root, std::string_view sparing, WallTime now,
                                                           int maxInspected, int maxRemoved)
{
    SweepResult result;
    if (maxInspected < 1 || maxRemoved < 1)
        return result;
    const WallTime cutoff = now - std::chrono::seconds(staleAgeSeconds);

    const int rootFD = openRetrying(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = rootFD >= 0 ? ::fdopendir(rootFD) : nullptr;
    if (!dir) {
        if (rootFD >= 0)
            ::close(rootFD);
        result.failures = 1;
        return result;
    }
    while (result.inspected < maxInspected) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                ++result.failures;
            break;
        }
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        ++result.inspected;
        if (name == sparing || result.removed >= maxRemoved)
            continue;
        bool isDirectory = false;
        WallTime created;
        if (!entryTimes(rootFD, name.c_str(), isDirectory, created)) {
            ++result.failures;
            continue;
        }
        // Links (to folders or anything else) and plain files are never candidates.
        if (!isDirectory || created >= cutoff)
            continue;
        if (markerIsHeld(rootFD, name.c_str())) {
            log("[SegmentCache] sweep spared live session dir " + name);
            continue;
        }
        // remove_all deletes links it meets, never what they point at.
        std::error_code error;
        fs::remove_all(root / name, error);
        if (error)
            ++result.failures;
        else
            ++result.removed;
    }
    ::closedir(dir);
    return result;
}

} // namespace nimbra
