// Runs twice from CTest: once inside a private D-Bus session with an unlocked keyring
// (ORVANE_SECRET_SERVICE=keyring), once with no session bus at all (ORVANE_SECRET_SERVICE=none).
#include "app/platform/secure_storage.h"

#include <orvane/testing/run_task.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::runTask;

namespace {

QString mode() { return qEnvironmentVariable("ORVANE_SECRET_SERVICE"); }

// True when `needle` appears in any file under `root` (the throwaway HOME).
bool appearsOnDisk(const QString& root, const QByteArray& needle)
{
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            return true;
    }
    return false;
}

TEST(SecureStorageKeyring, SecretsRoundTripThroughTheSecretService)
{
    if (mode() != QLatin1String("keyring"))
        GTEST_SKIP() << "needs the private keyring session";
    SecureStorage storage(QStringLiteral("orvane-test"));
    EXPECT_EQ(runTask(storage.read(QStringLiteral("tmdbApiKey_s_u"))), std::nullopt);
    EXPECT_TRUE(runTask(storage.write(QStringLiteral("tmdbApiKey_s_u"), QStringLiteral("k-123"))));
    EXPECT_TRUE(storage.available());

    // A second instance (as after a restart) reads what the first one stored.
    SecureStorage other(QStringLiteral("orvane-test"));
    EXPECT_EQ(runTask(other.read(QStringLiteral("tmdbApiKey_s_u"))), QStringLiteral("k-123"));
    runTask(other.remove(QStringLiteral("tmdbApiKey_s_u")));
    EXPECT_EQ(runTask(storage.read(QStringLiteral("tmdbApiKey_s_u"))), std::nullopt);
    runTask(other.remove(QStringLiteral("never-stored")));
    EXPECT_TRUE(other.available());
}

TEST(SecureStorageNoService, KeepsSecretsInMemoryAndReportsUnavailable)
{
    if (mode() != QLatin1String("none"))
        GTEST_SKIP() << "needs a process without a session bus";
    SecureStorage storage(QStringLiteral("orvane-test"));
    EXPECT_FALSE(runTask(storage.write(QStringLiteral("mdblistApiKey"), QStringLiteral("plain-secret-xyz"))));
    EXPECT_FALSE(storage.available());
    EXPECT_EQ(runTask(storage.read(QStringLiteral("mdblistApiKey"))), QStringLiteral("plain-secret-xyz"));
    runTask(storage.remove(QStringLiteral("mdblistApiKey")));
    EXPECT_EQ(runTask(storage.read(QStringLiteral("mdblistApiKey"))), std::nullopt);
    EXPECT_FALSE(appearsOnDisk(QDir::homePath(), "plain-secret-xyz"));

    // Another instance cannot see it: nothing outlived the first one.
    SecureStorage first(QStringLiteral("orvane-test"));
    runTask(first.write(QStringLiteral("k"), QStringLiteral("v")));
    SecureStorage second(QStringLiteral("orvane-test"));
    EXPECT_EQ(runTask(second.read(QStringLiteral("k"))), std::nullopt);
}

} // namespace
