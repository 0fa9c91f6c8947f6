#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "orvane_core/private_files.h"

namespace orvane {
namespace {

int modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

TEST(PrivateFiles, FoldersAreOwnerOnlyWhateverTheUmaskAndExistingModes)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/data/orvane");
    const mode_t previous = ::umask(0);
    const bool made = ensurePrivateFolder(root, root + QStringLiteral("/themes/server-1"));
    ::umask(previous);
    ASSERT_TRUE(made);
    for (const char* sub : {"", "/themes", "/themes/server-1"})
        EXPECT_EQ(modeOf(root + QLatin1String(sub)), 0700) << sub;

    // An existing folder made wider before (an mtls folder at 0755, say) is corrected.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/mtls")));
    ::chmod(QFile::encodeName(root + QStringLiteral("/mtls")).constData(), 0755);
    ::chmod(QFile::encodeName(root).constData(), 0777);
    ASSERT_TRUE(ensurePrivateFolder(root, root + QStringLiteral("/mtls")));
    EXPECT_EQ(modeOf(root + QStringLiteral("/mtls")), 0700);
    EXPECT_EQ(modeOf(root), 0700);

    // Nothing outside the root, and no folder behind a link, is touched.
    EXPECT_FALSE(ensurePrivateFolder(root, dir.path() + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/shared")));
    ::chmod(QFile::encodeName(dir.path() + QStringLiteral("/shared")).constData(), 0755);
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/shared"), root + QStringLiteral("/linked")));
    EXPECT_FALSE(ensurePrivateFolder(root, root + QStringLiteral("/linked")));
    EXPECT_EQ(modeOf(dir.path() + QStringLiteral("/shared")), 0755);
}

TEST(PrivateFiles, StaleSaveFileLeftoversAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    const QString themes = dir.path() + QStringLiteral("/themes/s1");
    ASSERT_TRUE(QDir().mkpath(themes));
    const QStringList stale{dir.path() + QStringLiteral("/settings.json.aB3xY9"), themes + QStringLiteral("/dark.json.Q1w2E3")};
    const QStringList kept{dir.path() + QStringLiteral("/settings.json"), themes + QStringLiteral("/dark.json"),
                           themes + QStringLiteral("/notes.txt"), dir.path() + QStringLiteral("/a.json.toolongname"),
                           dir.path() + QStringLiteral("/plain.ab12cd")};
    for (const QString& path : stale + kept)
        touch(path);
    // A save in progress in this process names its file the same way: what a crash leaves.
    EXPECT_EQ(removeStaleSaveFiles(dir.path(), false), 1);
    EXPECT_EQ(removeStaleSaveFiles(dir.path()), 1);
    for (const QString& path : stale)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

} // namespace
} // namespace orvane
