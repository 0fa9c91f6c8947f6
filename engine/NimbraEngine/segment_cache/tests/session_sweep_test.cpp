#include "cache_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbra::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A second process that holds a folder's live marker until the test lets it go.
class MarkerHolder {
public:
    explicit MarkerHolder(const fs::path& folder)
    {
        const std::string marker = (folder / SegmentCache::liveMarkerName).string();
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("pipe");
        _pid = ::fork();
        if (_pid == 0) {
            // Only async-signal-safe calls in the child.
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(marker.c_str(), O_RDWR | O_CREAT, 0600);
            const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char byte;
            (void)!::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        _release = release[1];
        char ok = 'n';
        (void)!::read(ready[0], &ok, 1);
        ::close(ready[0]);
        _locked = ok == 'y';
    }
    ~MarkerHolder()
    {
        ::close(_release); // the child's read returns; it exits and its lock goes with it
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }
    bool locked() const { return _locked; }

private:
    pid_t _pid = -1;
    int _release = -1;
    bool _locked = false;
};

class SessionSweepTest : public CacheFixture {
protected:
    fs::path leftover(const std::string& name, bool withMarker = true)
    {
        const auto folder = root / name;
        fs::create_directories(folder);
        std::ofstream(folder / "seg-1-1.m4s") << "old";
        if (withMarker)
            std::ofstream(folder / SegmentCache::liveMarkerName);
        return folder;
    }
    SegmentCache::SweepResult sweep(SegmentCache::WallTime now, int maxInspected = 128, int maxRemoved = 16)
    {
        return SegmentCache::sweepStaleSessions(root, "CURRENT", now, maxInspected, maxRemoved);
    }
    const SegmentCache::WallTime created = std::chrono::system_clock::now();
};

TEST_F(SessionSweepTest, ConstructionMakesAPrivateMarkedSessionFolder)
{
    LogCapture log;
    auto cache = SegmentCache::create(config("CURRENT"));
    EXPECT_EQ(cache->sessionDir(), root / "CURRENT");
    EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(cache->sessionDir()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(cache->sessionDir() / "session.lock").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(SegmentCache::acquireLiveMarker(cache->sessionDir(), "[Test]"), -1);
    EXPECT_EQ(log.count("[Test] live marker lock failed at "), 1);
    EXPECT_FALSE(cache->lastFailure());
    EXPECT_EQ(log.count("[SegmentCache]"), 0);

    // Closing releases the marker with the folder.
    cache->close(SessionCacheCleanupReason::sessionStopped);
    EXPECT_FALSE(fs::exists(root / "CURRENT"));
}

TEST_F(SessionSweepTest, DefaultRootIsInTheUsersCacheFolder)
{
    ::setenv("XDG_CACHE_HOME", (base / "xdg").c_str(), 1);
    EXPECT_EQ(SegmentCache::defaultRootDirectory(), base / "xdg" / "orvane" / "nimbra-segments");
    ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(SessionSweepTest, AWidelyOpenRootIsMadePrivateAndALinkedRootRefused)
{
    fs::create_directories(root);
    fs::permissions(root, fs::perms::all);
    EXPECT_FALSE(SegmentCache::preparePrivateRoot(root));
    EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);

    const auto elsewhere = base / "elsewhere";
    fs::create_directories(elsewhere);
    const auto linked = base / "linked-root";
    fs::create_directory_symlink(elsewhere, linked);
    auto config = this->config("CURRENT");
    config.rootDirectory = linked;
    LogCapture log;
    auto cache = SegmentCache::create(config);
    EXPECT_FALSE(fs::exists(elsewhere / "CURRENT"));
    // The creation failure is overwritten by the sweep's: the linked root is not enumerated.
    EXPECT_EQ(cache->lastFailure(), SessionCacheFailureReason::staleSweepFailed);
    EXPECT_EQ(log.count("[SegmentCache] session dir create failed at "), 1);
    EXPECT_EQ(log.count("[SegmentCache] bounded stale sweep: inspected=0 removed=0 failures=1"), 1);
}

TEST_F(SessionSweepTest, StaleFoldersGoYoungOnesAndFilesStay)
{
    fs::create_directories(root);
    leftover("OLD");
    leftover("OLD-NO-MARKER", false);
    std::ofstream(root / "plain-file") << "x";
    fs::create_directories(root / ".hidden");
    fs::create_directories(root / "CURRENT");

    EXPECT_EQ(sweep(created + 59min), (SegmentCache::SweepResult{4, 0, 0}));
    EXPECT_EQ(sweep(created + 61min), (SegmentCache::SweepResult{4, 2, 0}));
    EXPECT_FALSE(fs::exists(root / "OLD"));
    EXPECT_FALSE(fs::exists(root / "OLD-NO-MARKER"));
    EXPECT_TRUE(fs::exists(root / "plain-file"));
    EXPECT_TRUE(fs::exists(root / ".hidden"));
    EXPECT_TRUE(fs::exists(root / "CURRENT"));
    EXPECT_EQ(sweep(created + 61min, 0), (SegmentCache::SweepResult{0, 0, 0}));
}

TEST_F(SessionSweepTest, AFolderLockedByAnotherProcessIsSpared)
{
    fs::create_directories(root);
    const auto live = leftover("LIVE");
    leftover("DEAD");
    LogCapture log;
    {
        MarkerHolder holder(live);
        ASSERT_TRUE(holder.locked());
        EXPECT_EQ(sweep(created + 2h), (SegmentCache::SweepResult{2, 1, 0}));
        EXPECT_TRUE(fs::exists(live / "seg-1-1.m4s"));
        EXPECT_FALSE(fs::exists(root / "DEAD"));
        EXPECT_EQ(log.count("[SegmentCache] sweep spared live session dir LIVE"), 1);
    }
    // Once that process is gone, its folder is a leftover like any other.
    EXPECT_EQ(sweep(created + 2h), (SegmentCache::SweepResult{1, 1, 0}));
}

TEST_F(SessionSweepTest, LinksPlantedInTheRootAreNeverFollowed)
{
    fs::create_directories(root);
    const auto victim = base / "victim";
    fs::create_directories(victim / "inner");
    std::ofstream(victim / "precious") << "keep";
    std::ofstream(victim / "inner" / "precious") << "keep";
    fs::create_directory_symlink(victim, root / "LINK-TO-FOLDER");
    // A stale folder whose contents link outside: the folder goes, the targets stay.
    const auto stale = leftover("STALE");
    fs::create_directory_symlink(victim / "inner", stale / "inner-link");
    fs::create_symlink(victim / "precious", stale / "file-link");
    // A marker that is a link to a file someone else locks does not count as the folder's.
    const auto tricky = leftover("TRICKY", false);
    fs::create_symlink(victim / "precious", tricky / SegmentCache::liveMarkerName);

    EXPECT_EQ(sweep(created + 2h), (SegmentCache::SweepResult{3, 2, 0}));
    EXPECT_TRUE(fs::is_symlink(root / "LINK-TO-FOLDER"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(tricky));
    EXPECT_EQ(readFile(victim / "precious"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::exists(victim / "inner" / "precious"));
}

TEST_F(SessionSweepTest, SweepStopsAtItsCaps)
{
    fs::create_directories(root);
    for (int i = 0; i < 20; ++i)
        leftover("S" + std::to_string(i));
    EXPECT_EQ(sweep(created + 2h), (SegmentCache::SweepResult{20, 16, 0}));
    EXPECT_EQ(sweep(created + 2h), (SegmentCache::SweepResult{4, 4, 0}));

    for (int i = 0; i < 200; ++i)
        std::ofstream(root / ("f" + std::to_string(i))) << "x";
    EXPECT_EQ(sweep(created + 2h).inspected, 128);
}

} // namespace
} // namespace nimbra::testing
