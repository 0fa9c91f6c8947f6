// The index file of the image disk cache: its format read back as written, what a reader
// skips, the 30 s flush on the injected clock, and a failed replace that a later write mends.
#include "app/ui/components/image_cache_index.h"

#include "component_test_support.h"

#include <clock/virtual_clock.h>
#include <orvane/testing/wait_until.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>


namespace orvane {
namespace {

using testing::VirtualClock;
using testing::modeOf;
using namespace std::chrono_literals;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

CacheObject object(const QString& url, const QString& key, const QString& path)
{
    CacheObject o;
    o.url = url;
    o.key = key;
    o.relativePath = path;
    o.validTill = QDateTime::fromMSecsSinceEpoch(1800000000000);
    return o;
}

TEST(ImageCacheIndex, WrittenIndexReadsBackTheSameObjects)
{
    QTemporaryDir dir;
    VirtualClock clock;
    const QString folder = dir.path() + "/libCachedImageData";
    {
        ImageCacheIndex index(folder, clock);
        index.open();
        auto a = index.insert(object("http://h/a.jpg", "http://h/a.jpg", "a.jpg"));
        CacheObject b = object("http://h/b.jpg", "custom-key", "b.png");
        b.eTag = "\"v1\"";
        b.length = 4321;
        auto inserted = index.insert(b);
        ASSERT_TRUE(a && inserted);
        EXPECT_EQ(*a->id, 1);
        EXPECT_EQ(*inserted->id, 2);
        EXPECT_FALSE(index.insert(*a)) << "an object with an id is not inserted";
        EXPECT_TRUE(index.close());
    }
    // The file as an outside reader sees it.
    const auto doc = nlohmann::json::parse(readAll(folder + "/.orvane-image-index.json").toStdString());
    EXPECT_EQ(doc["v"], 1);
    EXPECT_EQ(doc["next"], 3);
    ASSERT_EQ(doc["e"].size(), 2u);
    const auto& rowA = doc["e"][0];
    ASSERT_EQ(rowA.size(), 8u);
    EXPECT_EQ(rowA[0], 1);
    EXPECT_EQ(rowA[1], "http://h/a.jpg");
    EXPECT_TRUE(rowA[2].is_null()) << "a key equal to the url is written as null";
    EXPECT_EQ(rowA[3], "a.jpg");
    EXPECT_TRUE(rowA[4].is_null());
    EXPECT_EQ(rowA[5], 1800000000000);
    EXPECT_EQ(rowA[6], clock.wallNow().toMSecsSinceEpoch());
    EXPECT_TRUE(rowA[7].is_null());
    EXPECT_EQ(doc["e"][1][2], "custom-key");
    EXPECT_EQ(doc["e"][1][4], "\"v1\"");
    EXPECT_EQ(doc["e"][1][7], 4321);
    EXPECT_EQ(modeOf(folder + "/.orvane-image-index.json"), 0600);
    EXPECT_EQ(modeOf(folder), 0700);

    ImageCacheIndex reopened(folder, clock);
    reopened.open();
    auto a = reopened.get("http://h/a.jpg");
    auto b = reopened.get("custom-key");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->key, "http://h/a.jpg");
    EXPECT_EQ(a->validTill.toMSecsSinceEpoch(), 1800000000000);
    EXPECT_EQ(b->url, "http://h/b.jpg");
    EXPECT_EQ(b->eTag, "\"v1\"");
    EXPECT_EQ(b->length, 4321);
    EXPECT_EQ(reopened.nextId(), 3);
    EXPECT_FALSE(reopened.dirty());
}

TEST(ImageCacheIndex, ReaderSkipsBadRowsAndRefusesOtherFormats)
{
    VirtualClock clock;
    ImageCacheIndex index(QString(), clock);
    index.decode(R"({"v":1,"e":[
        [4,"http://h/x",null,"x.jpg",null,10,0,null],
        [5,"http://h/y"],
        ["6","http://h/z",null,"z.jpg",null,10,0,null],
        [7,"http://h/w",null,7,null,10,0,null],
        [9,"http://h/v","k","v.jpg","e",10,20,99,"extra"]]})");
    ASSERT_EQ(index.getAllObjects().size(), 2u);
    EXPECT_EQ(index.nextId(), 10) << "without \"next\", one more than the largest id";
    EXPECT_FALSE(index.get("http://h/x")->touched) << "0 reads back as never touched";
    EXPECT_EQ(index.get("k")->length, 99);

    for (const char* other : {R"({"v":2,"e":[]})", R"([1,2])", "not json", R"({"v":1,"e":{}})"}) {
        index.decode(other);
        EXPECT_TRUE(index.getAllObjects().empty()) << other;
        EXPECT_EQ(index.nextId(), 1) << other;
    }
}

TEST(ImageCacheIndex, NeverTouchedSortsFirstForEviction)
{
    VirtualClock clock;
    ImageCacheIndex index(QString(), clock);
    index.decode(R"({"v":1,"next":4,"e":[
        [1,"u1",null,"1",null,0,500,null],
        [2,"u2",null,"2",null,0,0,null],
        [3,"u3",null,"3",null,0,100,null]]})");
    const auto over = index.getObjectsOverCapacity(1);
    ASSERT_EQ(over.size(), 2u);
    EXPECT_EQ(over[0].key, "u2");
    EXPECT_EQ(over[1].key, "u3");
    EXPECT_TRUE(index.getObjectsOverCapacity(3).empty());
}

TEST(ImageCacheIndex, ChangesAreWrittenOnce30SecondsAfterTheFirst)
{
    QTemporaryDir dir;
    VirtualClock clock;
    ImageCacheIndex index(dir.path(), clock);
    index.open();
    const QString file = index.filePath();
    index.insert(object("u1", "u1", "1"));
    clock.advance(10s);
    index.insert(object("u2", "u2", "2"));
    clock.advance(19s);
    EXPECT_FALSE(QFile::exists(file)) << "a second change does not restart the timer, nor write";
    clock.advance(1s);
    EXPECT_FALSE(index.flushPending());
    EXPECT_FALSE(index.dirty());
    // The timed write encodes and syncs on the writer thread.
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(file); }));
    EXPECT_EQ(nlohmann::json::parse(readAll(file).toStdString())["e"].size(), 2u);

    // An explicit flush writes at once and cancels the pending timer.
    index.insert(object("u3", "u3", "3"));
    EXPECT_TRUE(index.flushPending());
    setImageCacheIndex(&index);
    flushImageCacheIndex();
    setImageCacheIndex(nullptr);
    EXPECT_FALSE(index.flushPending());
    EXPECT_EQ(nlohmann::json::parse(readAll(file).toStdString())["e"].size(), 3u);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ImageCacheIndex, FailedReplaceKeepsTheOldFileAndTheNextWriteMendsIt)
{
    QTemporaryDir dir;
    VirtualClock clock;
    ImageCacheIndex index(dir.path(), clock);
    index.open();
    index.insert(object("u1", "u1", "1"));
    index.flush();
    const QByteArray first = readAll(index.filePath());

    // A folder in the temporary file's place makes the write fail.
    QDir().mkpath(index.tempFilePath() + "/blocker");
    index.insert(object("u2", "u2", "2"));
    index.flush();
    EXPECT_TRUE(index.dirty()) << "a failed write leaves the changes unsaved";
    EXPECT_EQ(readAll(index.filePath()), first);

    QDir(index.tempFilePath()).removeRecursively();
    index.flush();
    EXPECT_FALSE(index.dirty());
    EXPECT_FALSE(QFile::exists(index.tempFilePath()));
    EXPECT_EQ(nlohmann::json::parse(readAll(index.filePath()).toStdString())["e"].size(), 2u);
}

TEST(ImageCacheIndex, AFailedTimedWriteIsTriedAgain)
{
    QTemporaryDir dir;
    VirtualClock clock;
    ImageCacheIndex index(dir.path(), clock);
    index.open();
    QDir().mkpath(index.tempFilePath() + "/blocker");
    index.insert(object("u1", "u1", "1"));
    clock.advance(30s);
    ASSERT_TRUE(testing::waitUntil([&] { return index.dirty(); })) << "the failure marks the changes unsaved again";
    EXPECT_TRUE(index.flushPending());
    EXPECT_FALSE(QFile::exists(index.filePath()));

    QDir(index.tempFilePath()).removeRecursively();
    clock.advance(30s);
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(index.filePath()); }));
    EXPECT_EQ(nlohmann::json::parse(readAll(index.filePath()).toStdString())["e"].size(), 1u);
    EXPECT_FALSE(index.dirty());
}

TEST(ImageCacheIndex, DeleteRemovesTheFileAndUpdateMovesTheKey)
{
    QTemporaryDir dir;
    VirtualClock clock;
    ImageCacheIndex index(dir.path(), clock);
    index.open();
    QFile f(dir.path() + "/a.jpg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto a = index.insert(object("u1", "u1", "a.jpg"));
    a->key = "moved";
    clock.advance(5s);
    auto updated = index.update(*a);
    EXPECT_FALSE(index.get("u1"));
    EXPECT_EQ(index.get("moved")->touched, clock.wallNow().toLocalTime());
    EXPECT_FALSE(index.update(object("x", "x", "x"))) << "an object without an id is not updated";
    EXPECT_EQ(index.remove(*updated->id), 1);
    EXPECT_EQ(index.remove(*updated->id), 0);
    EXPECT_FALSE(QFile::exists(dir.path() + "/a.jpg"));
}

} // namespace
} // namespace orvane
