// The home-row cache: what goes in, what comes back and when a file counts as stale, judged on
// a virtual clock; file modes; and the write chain.
#include <gtest/gtest.h>

#include "app/data/services/home_row_cache_store.h"

#include <clock/virtual_clock.h>
#include <orvane/testing/run_task.h>

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace orvane {
namespace {

using testing::runTask;

HomeRow row(QString id, HomeRowType type, int items, bool loading = false)
{
    HomeRow r;
    r.id = id;
    r.title = QStringLiteral("Title ") + id;
    r.rowType = type;
    r.isLoading = loading;
    r.isAudio = true;
    r.totalCount = 40;
    for (int i = 0; i < items; ++i) {
        Json raw = Json::object();
        raw["Id"] = (id + QString::number(i)).toStdString();
        raw["Name"] = "Item";
        r.items.push_back(AggregatedItem::fromServer(raw, QStringLiteral("srv")));
    }
    return r;
}

class HomeRowCacheStoreTest : public ::testing::Test {
protected:
    QString path() const { return store.filePath(); }
    void writeFile(const Json& envelope)
    {
        QDir().mkpath(dir.path() + QStringLiteral("/orvane"));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(envelope.dump()));
    }
    std::optional<std::vector<HomeRow>> read(const QString& key = QStringLiteral("k")) { return runTask(store.read(key)); }
    Json envelope(std::int64_t savedAt, Json rows) const
    {
        return Json{{"key", "k"}, {"savedAt", savedAt}, {"rows", std::move(rows)}};
    }
    Json oneRow() const
    {
        return Json::array({{{"id", "resume"}, {"title", "Continue"}, {"rowType", "resume"}, {"totalCount", 3},
                             {"items", Json::array({{{"id", "a"}, {"serverId", "s"}, {"rawData", {{"Id", "a"}}}}})}}});
    }
    std::int64_t now() const { return clock.wallNow().toMSecsSinceEpoch(); }

    QTemporaryDir dir;
    testing::VirtualClock clock;
    HomeRowCacheStore store{dir.path() + QStringLiteral("/orvane"), &clock};
};

TEST_F(HomeRowCacheStoreTest, AgeLimitIsSeventyTwoHoursToTheMillisecond)
{
    constexpr std::int64_t limit = 72LL * 3600 * 1000;
    struct Case {
        std::int64_t age;
        bool read;
    };
    for (const Case c : {Case{limit - 1, true}, Case{limit, true}, Case{limit + 1, false}, Case{0, true},
                         Case{-1, false}, Case{-3600000, false}}) {
        writeFile(envelope(now() - c.age, oneRow()));
        EXPECT_EQ(read().has_value(), c.read) << "age " << c.age;
    }
    // Without a whole-number "savedAt" the age plays no part.
    Json noDate = envelope(0, oneRow());
    noDate.erase("savedAt");
    writeFile(noDate);
    EXPECT_TRUE(read().has_value());
    noDate["savedAt"] = "yesterday";
    writeFile(noDate);
    EXPECT_TRUE(read().has_value());
}

TEST_F(HomeRowCacheStoreTest, WrittenRowsComeBackWithTheirItemsButNotTheirFlags)
{
    std::vector<HomeRow> rows = {row(QStringLiteral("resume"), HomeRowType::resume, 2),
                                 row(QStringLiteral("loading"), HomeRowType::nextUp, 2, true),
                                 row(QStringLiteral("empty"), HomeRowType::latestMedia, 0),
                                 row(QStringLiteral("onNow"), HomeRowType::liveTvOnNow, 2),
                                 row(QStringLiteral("albums"), HomeRowType::audioAlbums, 1)};
    store.write(QStringLiteral("k"), rows).waitForFinished();

    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json stored = Json::parse(file.readAll().toStdString());
    EXPECT_EQ(stored["savedAt"], now());
    EXPECT_EQ(stored.begin().key(), "key");
    EXPECT_EQ(stored["rows"][0].dump(),
              R"({"id":"resume","title":"Title resume","rowType":"resume","totalCount":40,"items":[)"
              R"({"id":"resume0","serverId":"srv","rawData":{"Id":"resume0","Name":"Item"}},)"
              R"({"id":"resume1","serverId":"srv","rawData":{"Id":"resume1","Name":"Item"}}]})");

    const auto back = read();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[1].id, QStringLiteral("albums"));
    EXPECT_EQ((*back)[1].rowType, HomeRowType::audioAlbums);
    EXPECT_FALSE((*back)[1].isAudio);
    EXPECT_EQ((*back)[0].items[1].id(), QStringLiteral("resume1"));
    EXPECT_EQ((*back)[0].totalCount, 40);
    EXPECT_FALSE(read(QStringLiteral("other key")).has_value());

    struct stat info {};
    ASSERT_EQ(::stat(path().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir.path() + QStringLiteral("/orvane")).toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(HomeRowCacheStoreTest, BrokenEntriesAndWholeFileFailures)
{
    Json rows = oneRow();
    rows.push_back({{"id", "old"}, {"title", "Old"}, {"rowType", "noSuchType"}, {"items", Json::array()}});
    rows.push_back({{"id", "onNow"}, {"title", "On"}, {"rowType", "liveTvOnNow"},
                    {"items", Json::array({{{"id", "x"}, {"serverId", "s"}, {"rawData", Json::object()}}})}});
    rows.push_back({{"id", "skipped"}, {"title", "All skipped"}, {"rowType", "nextUp"}, {"totalCount", 9},
                    {"items", Json::array({{{"id", "x"}, {"rawData", Json::object()}}, {{"id", "y"}, {"serverId", "s"}, {"rawData", 3}}})}});
    rows.push_back(7);
    writeFile(envelope(now(), rows));
    auto back = read();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[1].id, QStringLiteral("skipped"));
    EXPECT_TRUE((*back)[1].items.empty());
    EXPECT_EQ((*back)[1].totalCount, 9);

    rows.push_back({{"id", "bad"}, {"title", 5}, {"rowType", "resume"}});
    writeFile(envelope(now(), rows));
    EXPECT_FALSE(read().has_value());

    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(envelope(now(), oneRow()).dump()).left(30));
    file.close();
    EXPECT_FALSE(read().has_value());
}

TEST_F(HomeRowCacheStoreTest, NothingCacheableClearsOnlyAFreshFileOfTheSameKey)
{
    const std::vector<HomeRow> nothing = {row(QStringLiteral("l"), HomeRowType::resume, 1, true),
                                          row(QStringLiteral("o"), HomeRowType::liveTvOnNow, 1)};
    writeFile(Json{{"key", "other"}, {"savedAt", now()}, {"rows", oneRow()}});
    store.write(QStringLiteral("k"), nothing).waitForFinished();
    EXPECT_TRUE(QFile::exists(path()));

    writeFile(envelope(now() - 72LL * 3600 * 1000 - 1, oneRow()));
    store.write(QStringLiteral("k"), nothing).waitForFinished();
    EXPECT_TRUE(QFile::exists(path()));

    writeFile(envelope(now(), oneRow()));
    store.write(QStringLiteral("k"), nothing).waitForFinished();
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(HomeRowCacheStoreTest, BackToBackWritesLeaveTheSecond)
{
    store.write(QStringLiteral("first"), {row(QStringLiteral("a"), HomeRowType::resume, 1)});
    clock.advance(std::chrono::milliseconds(5));
    store.write(QStringLiteral("second"), {row(QStringLiteral("b"), HomeRowType::nextUp, 1)}).waitForFinished();
    EXPECT_FALSE(read(QStringLiteral("first")).has_value());
    auto back = read(QStringLiteral("second"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->front().id, QStringLiteral("b"));
}

} // namespace
} // namespace orvane
