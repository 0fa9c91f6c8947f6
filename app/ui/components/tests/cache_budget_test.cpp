// The byte-budget sweeps of the artwork caches on disk: sparse files of known sizes whose
// modification times are set against the injected clock's wall time (utimensat).
#include "app/ui/components/image_cache_budget.h"

#include <clock/virtual_clock.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {
namespace {

using testing::VirtualClock;
using namespace std::chrono_literals;
constexpr std::int64_t MiB = 1048576;

// A sparse file of `size` bytes last modified `age` before the clock's wall time.
void makeFile(const QString& path, std::int64_t size, const VirtualClock& clock, std::chrono::seconds age)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    const std::int64_t when = clock.wallNow().toSecsSinceEpoch() - age.count();
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::int64_t folderBytes(const QString& dir)
{
    std::int64_t total = 0;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        if (!f.fileName().startsWith(".orvane-"))
            total += f.size();
    return total;
}

struct Sweeps : ::testing::Test {
    QTemporaryDir root;
    VirtualClock clock;
    QString images() const { return imageCacheDirectoryIn(root.path()); }
    void SetUp() override { CacheSweeps::reset(); }
    void TearDown() override { CacheSweeps::reset(); }
};

TEST_F(Sweeps, TrimsOldestFilesToNinetyPercentAndLeavesTheIndexAlone)
{
    // 120 files of 1 MiB, the first the oldest; index files count for nothing.
    for (int i = 0; i < 120; ++i)
        makeFile(images() + QStringLiteral("/f%1.jpg").arg(i, 3, 10, QLatin1Char('0')), MiB, clock,
                 std::chrono::seconds(10000 - i));
    makeFile(images() + "/.orvane-image-index.json", 50 * MiB, clock, 99999s);
    makeFile(images() + "/.orvane-image-index.json.tmp", 50 * MiB, clock, 99999s);

    CacheSweeps::enforceImageCacheBudget(root.path(), 100 * MiB, false, clock);
    EXPECT_EQ(folderBytes(images()), 90 * MiB);
    EXPECT_LE(folderBytes(images()), 94371840);
    EXPECT_FALSE(QFile::exists(images() + "/f029.jpg")) << "the oldest go first";
    EXPECT_TRUE(QFile::exists(images() + "/f030.jpg"));
    EXPECT_TRUE(QFile::exists(images() + "/.orvane-image-index.json"));
    EXPECT_TRUE(QFile::exists(images() + "/.orvane-image-index.json.tmp"));
}

TEST_F(Sweeps, SparesFilesYoungerThanThirtySecondsEvenAboveTheTarget)
{
    makeFile(images() + "/old.jpg", 40 * MiB, clock, 31s);
    makeFile(images() + "/young1.jpg", 40 * MiB, clock, 10s);
    makeFile(images() + "/young2.jpg", 40 * MiB, clock, 29s);
    CacheSweeps::enforceImageCacheBudget(root.path(), 50 * MiB, false, clock);
    EXPECT_FALSE(QFile::exists(images() + "/old.jpg"));
    EXPECT_TRUE(QFile::exists(images() + "/young1.jpg"));
    EXPECT_TRUE(QFile::exists(images() + "/young2.jpg"));
    EXPECT_EQ(folderBytes(images()), 80 * MiB) << "still above the target: the young files stay";
}

TEST_F(Sweeps, AtOrUnderTheBudgetNothingGoes)
{
    makeFile(images() + "/a.jpg", 100 * MiB, clock, 1000s);
    CacheSweeps::enforceImageCacheBudget(root.path(), 100 * MiB, false, clock);
    EXPECT_TRUE(QFile::exists(images() + "/a.jpg"));
    CacheSweeps::enforceImageCacheBudget(root.path(), 0, false, clock);
    EXPECT_TRUE(QFile::exists(images() + "/a.jpg"));
}

TEST_F(Sweeps, ThrottledSweepsRunAtMostEvery180Seconds)
{
    CacheSweeps::enforceImageCacheBudget(root.path(), 10 * MiB, true, clock);
    clock.advance(60s);
    makeFile(images() + "/a.jpg", 20 * MiB, clock, 1000s);
    CacheSweeps::enforceImageCacheBudget(root.path(), 10 * MiB, true, clock);
    EXPECT_TRUE(QFile::exists(images() + "/a.jpg")) << "throttled 60 s after the last sweep";
    CacheSweeps::enforceImageCacheBudget(root.path(), 10 * MiB, false, clock);
    EXPECT_FALSE(QFile::exists(images() + "/a.jpg")) << "an unthrottled sweep runs regardless";

    makeFile(images() + "/b.jpg", 20 * MiB, clock, 1000s);
    clock.advance(179s);
    CacheSweeps::enforceImageCacheBudget(root.path(), 10 * MiB, true, clock);
    EXPECT_TRUE(QFile::exists(images() + "/b.jpg"));
    clock.advance(1s);
    CacheSweeps::enforceImageCacheBudget(root.path(), 10 * MiB, true, clock);
    EXPECT_FALSE(QFile::exists(images() + "/b.jpg"));
    EXPECT_FALSE(CacheSweeps::isSweeping(kImageCacheKey));
}

// Game artwork: one folder per scope, an access marker inside telling its last use.
QString gameFolder(const QString& root, const QString& scope)
{
    return root + "/" + gameArtworkCacheKeyForScope(scope);
}

TEST_F(Sweeps, GameArtworkSparesRetainedAndCoolingScopes)
{
    makeFile(gameFolder(root.path(), "active") + "/a.png", 100 * MiB, clock, 10s);
    makeFile(gameFolder(root.path(), "cooling") + "/b.png", 40 * MiB, clock, 100s);
    makeFile(gameFolder(root.path(), "stale") + "/c.png", 30 * MiB, clock, 3600s);
    makeFile(gameFolder(root.path(), "stale") + "/.orvane-scope-access", 0, clock, 3600s);
    retainGameArtworkCacheScope(root.path(), "active", clock);
    retainGameArtworkCacheScope(root.path(), "cooling", clock);
    clock.advance(50s);
    releaseGameArtworkCacheScope("cooling", clock);
    clock.advance(10s);

    CacheSweeps::enforceGameArtworkCacheBudget(root.path(), false, clock);
    EXPECT_FALSE(QDir(gameFolder(root.path(), "stale")).exists());
    EXPECT_TRUE(QFile::exists(gameFolder(root.path(), "active") + "/a.png"));
    EXPECT_TRUE(QFile::exists(gameFolder(root.path(), "cooling") + "/b.png"))
        << "released 10 s ago: still protected, though the sum stays above 135 MiB";

    // After the cooling period the released scope is a candidate too.
    makeFile(gameFolder(root.path(), "other") + "/d.png", 20 * MiB, clock, 5s);
    clock.advance(20s);
    CacheSweeps::enforceGameArtworkCacheBudget(root.path(), false, clock);
    EXPECT_FALSE(QDir(gameFolder(root.path(), "cooling")).exists());
    EXPECT_TRUE(QDir(gameFolder(root.path(), "active")).exists());
}

TEST_F(Sweeps, GameArtworkEvictsLeastRecentlyUsedAboveTheBudgetOnly)
{
    const QString r = root.path();
    // Exactly 150 MiB: nothing goes; markers count for nothing.
    makeFile(gameFolder(r, "one") + "/x", 75 * MiB, clock, 10s);
    makeFile(gameFolder(r, "one") + "/.orvane-scope-access", 0, clock, 500s);
    makeFile(gameFolder(r, "two") + "/deep/y", 75 * MiB, clock, 10s);
    makeFile(gameFolder(r, "two") + "/.orvane-scope-access", 0, clock, 300s);
    EXPECT_TRUE(evictInactiveGameArtworkCaches(r, {}).isEmpty());

    // Look-alikes are not game artwork folders.
    makeFile(r + "/orvane-game-artworkX/z", 500 * MiB, clock, 9000s);
    makeFile(r + "/orvane-game-artwork", 500 * MiB, clock, 9000s);
    EXPECT_TRUE(evictInactiveGameArtworkCaches(r, {}).isEmpty());

    // One more MiB: the least recently used folder ("one", by its marker) goes.
    makeFile(r + "/orvane-game-artwork-three/w", MiB, clock, 1s);
    ::utimensat(AT_FDCWD, QFile::encodeName(r + "/orvane-game-artwork-three").constData(), nullptr, 0);
    const QStringList evicted = evictInactiveGameArtworkCaches(r, {});
    EXPECT_EQ(evicted, QStringList{gameArtworkCacheKeyForScope("one")});

    // A live cache manager empties itself: only its marker goes.
    makeFile(gameFolder(r, "one") + "/x", 75 * MiB, clock, 10s);
    makeFile(gameFolder(r, "one") + "/.orvane-scope-access", 0, clock, 5000s);
    setClearLiveGameArtworkCache([](const QString&) { return true; });
    EXPECT_EQ(evictInactiveGameArtworkCaches(r, {}), QStringList{gameArtworkCacheKeyForScope("one")});
    EXPECT_TRUE(QDir(gameFolder(r, "one")).exists());
    EXPECT_FALSE(QFile::exists(gameFolder(r, "one") + "/.orvane-scope-access"));
}

TEST(GameArtworkKeys, ScopeBecomesUrlSafeBase64WithoutPadding)
{
    EXPECT_EQ(gameArtworkCacheKeyForScope("a"), "orvane-game-artwork-YQ");
    EXPECT_EQ(gameArtworkCacheKeyForScope(QString::fromUtf8("\xff\xfe?")).indexOf('/'), -1);
}

} // namespace
} // namespace orvane
