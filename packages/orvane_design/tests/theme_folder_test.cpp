// Theme files on disk: folder names from outside values, reading, writing, deleting.
#include <orvane_design/builtin_themes.h>
#include <orvane_design/theme_folder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane {
namespace {

ThemeSpec themeWithId(const QString& id)
{
    ThemeSpec spec = BuiltinThemes::all()[1];
    spec.id = id;
    spec.displayName = QStringLiteral("Custom ") + id;
    return spec;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ThemeFolderTest, ServerSyncKeysAreSafeFolderNames)
{
    EXPECT_EQ(ThemeFolder::serverSyncKey("  a1b2c3  ", "https://x"), "a1b2c3");
    EXPECT_EQ(ThemeFolder::serverSyncKey("", " HTTPS://Media.Example:8096/jf "), "https_media_example_8096_jf");
    EXPECT_EQ(ThemeFolder::serverSyncKey("   ", "http://10.0.0.2"), "http_10_0_0_2");
    // Ids from outside that could leave the folder are reduced like addresses.
    EXPECT_EQ(ThemeFolder::serverSyncKey("../../etc", ""), "_etc");
    EXPECT_EQ(ThemeFolder::serverSyncKey("..", ""), "_");
    EXPECT_EQ(ThemeFolder::serverSyncKey("a/b", ""), "a_b");
}

TEST(ThemeFolderTest, ServerFolderStaysInsideTheRoot)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto folder = ThemeFolder::serverFolder(root.path(), "server1");
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(QFileInfo(*folder).isDir());
    EXPECT_FALSE(ThemeFolder::serverFolder(root.path(), "..").has_value());
    EXPECT_FALSE(ThemeFolder::serverFolder(root.path(), "../x").has_value());
    EXPECT_FALSE(ThemeFolder::serverFolder(root.path(), "").has_value());
}

TEST(ThemeFolderTest, ReadsSortedValidThemesAndSkipsTheRest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("b.json"), QByteArray::fromStdString(themeWithId("beta").toJson().dump()));
    writeFile(dir.filePath("A.JSON"), QByteArray::fromStdString(themeWithId("alpha").toJson().dump()));
    writeFile(dir.filePath("c.json"), "{broken");
    writeFile(dir.filePath("d.json"), R"({"id": "x"})");
    writeFile(dir.filePath("e.json"), QByteArray::fromStdString(BuiltinThemes::all()[2].toJson().dump()));
    writeFile(dir.filePath("f.txt"), QByteArray::fromStdString(themeWithId("text").toJson().dump()));
    QDir(dir.path()).mkdir("sub.json");
    // A link to a theme outside the folder is not followed.
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath("outside.json"), QByteArray::fromStdString(themeWithId("outside").toJson().dump()));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("outside.json"), dir.filePath("c2.json")));

    const auto themes = ThemeFolder::readThemes(dir.path());
    ASSERT_EQ(themes.size(), 2u);
    EXPECT_EQ(themes[0].spec.id, "alpha"); // "A.JSON" sorts before "b.json"
    EXPECT_EQ(themes[1].spec.id, "beta");
    EXPECT_EQ(themes[1].path, dir.filePath("b.json"));
    EXPECT_TRUE(ThemeFolder::readThemes(dir.filePath("missing")).empty());
}

TEST(ThemeFolderTest, WritesAtomicallyUnderASafeNameAndDeletesOnlyInside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ThemeSpec evil = themeWithId("../../escape");
    const auto path = ThemeFolder::writeTheme(dir.path(), evil);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(QFileInfo(*path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(*path).fileName(), ".._.._escape.json");
    EXPECT_FALSE(QFileInfo(*path).permissions().testFlag(QFileDevice::ReadOther));

    const auto read = ThemeFolder::readThemes(dir.path());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].spec, evil);

    EXPECT_EQ(ThemeFolder::fileNameForId(".."), "theme..");
    EXPECT_EQ(ThemeFolder::fileNameForId(""), "theme");

    QTemporaryDir outside;
    writeFile(outside.filePath("keep.json"), "{}");
    EXPECT_FALSE(ThemeFolder::deleteThemeFile(dir.path(), outside.filePath("keep.json")));
    EXPECT_FALSE(ThemeFolder::deleteThemeFile(dir.path(), dir.filePath("../keep.json")));
    EXPECT_TRUE(QFile::exists(outside.filePath("keep.json")));
    EXPECT_TRUE(ThemeFolder::deleteThemeFile(dir.path(), *path));
    EXPECT_FALSE(QFile::exists(*path));
}

TEST(ThemeFolderTest, RootIsUnderTheDataFolder)
{
    QStandardPaths::setTestModeEnabled(true);
    EXPECT_TRUE(ThemeFolder::themesRoot().endsWith("/orvane/themes"));
    EXPECT_TRUE(ThemeFolder::themesRoot().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
}

TEST(ThemeFolderTest, ServerFoldersAreOwnerOnlyAndKeysWithControlCharactersAreRefused)
{
    QTemporaryDir root;
    for (const char* key : {"x\n", "x\r", "a\tb", "\n"})
        EXPECT_FALSE(ThemeFolder::serverFolder(root.path(), QString::fromLatin1(key)).has_value()) << key;
    const QString themes = root.path() + QStringLiteral("/themes");
    ASSERT_TRUE(QDir().mkpath(themes + QStringLiteral("/s1")));
    QFile::setPermissions(themes, QFileDevice::Permissions(0x7755));
    QFile::setPermissions(themes + QStringLiteral("/s1"), QFileDevice::Permissions(0x7755));
    const auto folder = ThemeFolder::serverFolder(themes, QStringLiteral("s1"));
    ASSERT_TRUE(folder);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString& path : {themes, *folder})
        EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                  QFileDevice::Permissions(ownerOnly))
            << path.toStdString();
}

TEST(ThemeFolderTest, OversizedOrDeeplyNestedThemesAreRefusedUnread)
{
    QTemporaryDir dir;
    ThemeSpec huge = themeWithId("huge");
    // A 100 MB name is refused at the field; a 300 MB file is never read whole.
    huge.displayName = QString(ThemeSpec::kMaxNameLength + 1, QLatin1Char('n'));
    writeFile(dir.filePath("a.json"), QByteArray::fromStdString(huge.toJson().dump()));
    {
        QFile big(dir.filePath("b.json"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(300) << 20)); // sparse: no disk used
    }
    writeFile(dir.filePath("c.json"), QByteArray(100000, '{'));
    writeFile(dir.filePath("d.json"), QByteArray::fromStdString(themeWithId("fine").toJson().dump()));
    const auto themes = ThemeFolder::readThemes(dir.path());
    ASSERT_EQ(themes.size(), 1u);
    EXPECT_EQ(themes[0].spec.id, "fine");

    QString error;
    EXPECT_FALSE(ThemeSpec::tryFromJsonText(QByteArray::fromStdString(huge.toJson().dump()), &error));
    EXPECT_TRUE(error.contains("displayName")) << error.toStdString();
    EXPECT_FALSE(ThemeSpec::tryFromJsonText(QByteArray(100000, '[') + QByteArray(100000, ']'), &error));
    EXPECT_TRUE(error.contains("nests deeper")) << error.toStdString();
    EXPECT_FALSE(ThemeSpec::tryFromJsonText(QByteArray(ThemeSpec::kMaxDocumentBytes + 1, ' '), &error));
    EXPECT_TRUE(error.contains("larger than")) << error.toStdString();
    for (const char* field : {"description", "fontFamily", "id"}) {
        auto json = themeWithId("t").toJson();
        json[field] = std::string(5000, 'x');
        EXPECT_FALSE(ThemeSpec::tryFromJson(json, &error)) << field;
        EXPECT_TRUE(error.contains(field)) << error.toStdString();
    }
}

} // namespace
} // namespace orvane
