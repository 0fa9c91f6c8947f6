#include "download_dir_channel.h"
#include "fake_folder_picker.h"
#include "strict_base64.h"

#include <orvane/testing/run_task.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zerivu {
namespace {

using orvane::ChannelMap;
using orvane::ChannelValue;
using orvane::MethodResult;

class DownloadDirChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_keys = m_root.filePath("config/orvane");
        m_downloads = m_root.filePath("Downloads");
        ASSERT_TRUE(QDir().mkpath(m_downloads));
        m_channel = std::make_unique<DownloadDirChannel>(
            m_messenger, m_picker, DownloadBookmarks(m_keys), [this](const QUrl& url) { m_accessed.push_back(url); });
    }

    MethodResult call(const QString& method, const ChannelValue& arguments = {})
    {
        return orvane::testing::runTask(m_caller.invoke(method, arguments));
    }
    // Starts "pickDirectory", lets the dialog answer `folder`, and returns the answer.
    MethodResult pick(std::optional<QString> folder)
    {
        auto task = m_caller.invoke("pickDirectory");
        EXPECT_TRUE(orvane::testing::waitUntil([&] { return m_picker.isOpen(); }));
        m_picker.choose(std::move(folder));
        return orvane::testing::runTask(std::move(task));
    }
    QString bookmarkOf(const QString& folder)
    {
        const MethodResult result = pick(folder);
        EXPECT_TRUE(result.isSuccess()) << result.toDebugString().toStdString();
        return result.value()["bookmark"].toString();
    }
    MethodResult startAccess(const QString& bookmark)
    {
        return call("startAccess", ChannelMap{{"bookmark", bookmark}});
    }
    static QString base64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

    QTemporaryDir m_root;
    QString m_keys;
    QString m_downloads;
    orvane::BinaryMessenger m_messenger;
    testing::FakeFolderPicker m_picker;
    std::unique_ptr<DownloadDirChannel> m_channel;
    orvane::MethodChannel m_caller{QString::fromLatin1(kDownloadDirChannelName), &m_messenger};
    std::vector<QUrl> m_accessed;
};

TEST_F(DownloadDirChannelTest, PickAnswersPathAndBookmarkAfterTheDialogCloses)
{
    const MethodResult result = pick(m_downloads);
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.value()["path"], ChannelValue(m_downloads));
    const QString bookmark = result.value()["bookmark"].toString();
    EXPECT_FALSE(bookmark.isEmpty());
    EXPECT_TRUE(decodeStrictBase64(bookmark.toStdString()).has_value()) << "standard Base64 without line breaks";
    EXPECT_TRUE(m_accessed.empty()) << "picking does not start access";

    // The signing key is private to the user.
    struct stat keyStat {};
    ASSERT_EQ(::stat(QFile::encodeName(m_keys + "/bookmark.key").constData(), &keyStat), 0);
    EXPECT_EQ(keyStat.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(m_keys).constData(), &keyStat), 0);
    EXPECT_EQ(keyStat.st_mode & 0777, 0700u);

    // Cancelling, or a dialog that returns nothing, answers an empty success.
    for (const std::optional<QString>& nothing : {std::optional<QString>(), std::optional<QString>(QString())}) {
        const MethodResult cancelled = pick(nothing);
        EXPECT_TRUE(cancelled.isSuccess());
        EXPECT_TRUE(cancelled.value().isNull());
    }
}

TEST_F(DownloadDirChannelTest, BookmarkFailureIsReported)
{
    // The key folder cannot be made where a file stands.
    QFile blocker(m_root.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DownloadDirChannel blocked(m_messenger, m_picker, DownloadBookmarks(m_root.filePath("blocked/orvane")), {});
    const MethodResult result = pick(m_downloads);
    EXPECT_TRUE(result.isError());
    EXPECT_EQ(result.errorCode(), "bookmark_failed");
    EXPECT_FALSE(result.errorMessage().isEmpty());
}

TEST_F(DownloadDirChannelTest, StartAccessResolvesTheBookmarkAndRecordsTheFolder)
{
    const QString bookmark = bookmarkOf(m_downloads);
    const MethodResult result = startAccess(bookmark);
    ASSERT_TRUE(result.isSuccess()) << result.toDebugString().toStdString();
    EXPECT_EQ(result.value(), ChannelValue(ChannelMap{{"path", QFileInfo(m_downloads).canonicalFilePath()}}));
    ASSERT_EQ(m_accessed.size(), 1u);
    EXPECT_EQ(m_accessed.front(), QUrl::fromLocalFile(QFileInfo(m_downloads).canonicalFilePath()));
}

TEST_F(DownloadDirChannelTest, UnreadableArgumentsAnswerEmptySuccess)
{
    const QString bookmark = bookmarkOf(m_downloads);
    const QString wrapped = bookmark.left(8) + "\n" + bookmark.mid(8);
    for (const ChannelValue& arguments :
         {ChannelValue(), ChannelValue(bookmark), ChannelValue(ChannelMap{}),
          ChannelValue(ChannelMap{{"bookmark", 7}}), ChannelValue(ChannelMap{{"bookmark", "not base64!"}}),
          ChannelValue(ChannelMap{{"bookmark", wrapped}}), ChannelValue(ChannelMap{{"bookmark", " " + bookmark}})}) {
        const MethodResult result = call("startAccess", arguments);
        EXPECT_TRUE(result.isSuccess()) << arguments.toDebugString().toStdString();
        EXPECT_TRUE(result.value().isNull()) << arguments.toDebugString().toStdString();
    }
    EXPECT_TRUE(m_accessed.empty());
    EXPECT_TRUE(call("stopAccess", ChannelMap{{"bookmark", bookmark}}).isNotImplemented());
}

TEST_F(DownloadDirChannelTest, ForeignTamperedAndVanishedBookmarksFailToResolve)
{
    const QString bookmark = bookmarkOf(m_downloads);
    QJsonObject record = QJsonDocument::fromJson(QByteArray::fromBase64(bookmark.toLatin1())).object();
    QJsonObject moved = record;
    moved["path"] = m_root.path();
    QJsonObject future = record;
    future["v"] = 99;

    // A bookmark made by another installation (another key).
    QTemporaryDir otherRoot;
    const DownloadBookmarks other(otherRoot.filePath("keys"));
    const QString foreign = other.create(m_downloads).bookmark;
    ASSERT_FALSE(foreign.isEmpty());

    const QString cases[] = {
        base64("just some bytes"),
        QString(), // decodes to no data at all
        base64(QJsonDocument(moved).toJson(QJsonDocument::Compact)),
        base64(QJsonDocument(future).toJson(QJsonDocument::Compact)),
        foreign,
    };
    for (const QString& text : cases) {
        const MethodResult result = startAccess(text);
        EXPECT_TRUE(result.isError()) << text.toStdString();
        EXPECT_EQ(result.errorCode(), "resolve_failed");
        EXPECT_FALSE(result.errorMessage().isEmpty());
        EXPECT_TRUE(result.errorDetails().isNull());
    }

    // The folder itself went away.
    ASSERT_TRUE(QDir(m_downloads).removeRecursively());
    const MethodResult gone = startAccess(bookmark);
    EXPECT_EQ(gone.errorCode(), "resolve_failed");
    EXPECT_TRUE(gone.errorMessage().contains("no longer exists"));
    EXPECT_TRUE(m_accessed.empty());
}

TEST_F(DownloadDirChannelTest, StaleBookmarkIsAnsweredWithAFreshOne)
{
    // A record that reaches its folder through a link is stale: it resolves to the real folder
    // and a fresh bookmark replaces it.
    const QString link = m_root.filePath("current");
    ASSERT_TRUE(QFile::link(m_downloads, link));
    const DownloadBookmarks bookmarks(m_keys);
    const std::optional<QByteArray> record = bookmarks.encodeRecord(link, DownloadBookmarks::kCurrentVersion);
    ASSERT_TRUE(record);
    const MethodResult result = startAccess(base64(*record));
    ASSERT_TRUE(result.isSuccess()) << result.toDebugString().toStdString();
    const QString canonical = QFileInfo(m_downloads).canonicalFilePath();
    EXPECT_EQ(result.value()["path"], ChannelValue(canonical));
    const QString fresh = result.value()["bookmark"].toString();
    ASSERT_FALSE(fresh.isEmpty());

    // The fresh bookmark resolves without needing another refresh.
    const MethodResult again = startAccess(fresh);
    EXPECT_EQ(again.value(), ChannelValue(ChannelMap{{"path", canonical}}));
    EXPECT_EQ(m_accessed.size(), 2u);
}

} // namespace
} // namespace zerivu
