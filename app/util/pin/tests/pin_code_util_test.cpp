// The PIN store: the lockout table on a virtual clock, every check counting, the state surviving
// a restart of the store, the stored form (salted PBKDF2, checked with the openssl command) and
// the one-time upgrade of an old unsalted hash.
#include "app/util/pin/pin_code_util.h"

#include <clock/virtual_clock.h>
#include <jellyfin_preference/store/preference_store.h>
#include <orvane/testing/run_task.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

class PinStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testing::VirtualClock clock;
    std::unique_ptr<PreferenceStore> store;

    void SetUp() override { reopen(); }
    void reopen()
    {
        if (store)
            runTask(store->flushPendingWrites());
        store = std::make_unique<PreferenceStore>(dir.path() + QStringLiteral("/preferences.json"));
        runTask(store->init());
    }
    PinCodeUtil pins(const QString& owner = QStringLiteral("u1"), const QString& scope = QStringLiteral("user"))
    {
        return PinCodeUtil(*store, owner, scope, clock);
    }
    static QString sha256Hex(const char* pin)
    {
        return QString::fromLatin1(QCryptographicHash::hash(QByteArray(pin), QCryptographicHash::Sha256).toHex());
    }
};

TEST_F(PinStoreTest, NothingStored)
{
    PinCodeUtil util = pins();
    EXPECT_FALSE(util.isPinEnabled());
    EXPECT_FALSE(util.verifyPin(QStringLiteral("0000")));
    EXPECT_EQ(util.lockoutRemaining(), 0ms);
    EXPECT_EQ(util.failedAttempts(), 0) << "with no PIN there is nothing to guess";
}

TEST_F(PinStoreTest, LockoutTableOnTheInjectedClock)
{
    PinCodeUtil util = pins();
    for (int n = 1; n <= 40; ++n) {
        const std::chrono::milliseconds expected = n <= 5 ? 0ms : std::min<std::chrono::milliseconds>(30s * (n - 5), 900s);
        const qint64 start = clock.wallNow().toMSecsSinceEpoch();
        const std::chrono::milliseconds lockout = runTask(util.registerFailedAttempt());
        ASSERT_EQ(lockout, expected) << "failure " << n;
        if (n == 6) {
            EXPECT_EQ(store->getInt(util.lockedUntilKey()).value_or(0), start + 30'000);
        }
        EXPECT_EQ(util.lockoutRemaining(), expected);
        clock.advance(expected);
        EXPECT_FALSE(util.isLockedOut());
        clock.advance(1ms);
    }
    EXPECT_EQ(PinCodeUtil::lockoutFor(34), 870s);
    EXPECT_EQ(PinCodeUtil::lockoutFor(35), 900s);
    EXPECT_EQ(PinCodeUtil::lockoutFor(36), 900s);
}

TEST_F(PinStoreTest, EveryCheckCountsAndALockoutBlocksEvenTheRightPin)
{
    PinCodeUtil util = pins();
    runTask(util.setPin(QStringLiteral("2468")));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(util.verifyPin(QStringLiteral("1111")));
    EXPECT_FALSE(util.isLockedOut());
    EXPECT_FALSE(util.verifyPin(QStringLiteral("1111")));
    EXPECT_EQ(util.lockoutRemaining(), 30s);
    EXPECT_FALSE(util.verifyPin(QStringLiteral("2468"))) << "locked out";
    EXPECT_EQ(util.failedAttempts(), 6) << "a check while locked out is not counted";
    clock.advance(30s);
    EXPECT_FALSE(util.verifyPin(QStringLiteral("1111")));
    EXPECT_EQ(util.lockoutRemaining(), 60s) << "the count is not reset when a lockout ends";
    clock.advance(60s);
    EXPECT_TRUE(util.verifyPin(QStringLiteral("2468")));
    EXPECT_EQ(util.failedAttempts(), 0);
    EXPECT_FALSE(store->getInt(util.lockedUntilKey()).has_value());
}

TEST_F(PinStoreTest, PinAndLockoutSurviveARestart)
{
    runTask(pins().setPin(QStringLiteral("1357")));
    for (int i = 0; i < 6; ++i)
        pins().verifyPin(QStringLiteral("0000"));
    reopen();
    PinCodeUtil again = pins();
    EXPECT_TRUE(again.isPinEnabled());
    EXPECT_EQ(again.failedAttempts(), 6);
    EXPECT_EQ(again.lockoutRemaining(), 30s);
    EXPECT_FALSE(again.verifyPin(QStringLiteral("1357")));
    clock.advance(30s);
    EXPECT_TRUE(again.verifyPin(QStringLiteral("1357")));
}

TEST_F(PinStoreTest, StoredFormIsSaltedPbkdf2ThatOpensslReproduces)
{
    PinCodeUtil util = pins();
    runTask(util.setPin(QStringLiteral("1234")));
    const QString stored = store->getString(util.pinHashKey()).value_or(QString());
    EXPECT_NE(stored, QStringLiteral("1234"));
    EXPECT_NE(stored, sha256Hex("1234"));
    EXPECT_FALSE(PinCodeUtil::isLegacyHash(stored));
    const QStringList parts = stored.split('$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1].toInt(), PinCodeUtil::kPbkdf2Iterations);
    EXPECT_EQ(parts[2].size(), 32) << "16-byte salt";

    // The derived key as the openssl command computes it from the same salt and count.
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt", "pass:1234", "-kdfopt",
                   "hexsalt:" + parts[2], "-kdfopt", "iter:" + parts[1], "PBKDF2"});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    const QString reference = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().remove(':').toLower();
    EXPECT_EQ(reference, parts[3]);

    runTask(util.setPin(QStringLiteral("1234")));
    EXPECT_NE(store->getString(util.pinHashKey()).value_or(QString()), stored) << "a new salt each time";
    EXPECT_TRUE(util.verifyPin(QStringLiteral("1234")));
}

TEST_F(PinStoreTest, LegacyHashIsAcceptedOnceAndReplaced)
{
    PinCodeUtil util = pins();
    store->setString(util.pinHashKey(), sha256Hex("4321"));
    store->setBool(util.pinEnabledKey(), true);
    EXPECT_FALSE(util.verifyPin(QStringLiteral("0000")));
    EXPECT_EQ(sha256Hex("4321"), store->getString(util.pinHashKey()).value_or(QString())) << "a wrong PIN upgrades nothing";
    EXPECT_TRUE(util.verifyPin(QStringLiteral("4321")));
    const QString upgraded = store->getString(util.pinHashKey()).value_or(QString());
    EXPECT_TRUE(upgraded.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_TRUE(util.verifyPin(QStringLiteral("4321")));
    EXPECT_EQ(store->getString(util.pinHashKey()).value_or(QString()), upgraded) << "upgraded once only";
    reopen();
    EXPECT_EQ(store->getString(pins().pinHashKey()).value_or(QString()), upgraded);
}

TEST_F(PinStoreTest, SwitchesRemovalAndSeparateOwners)
{
    PinCodeUtil anna = pins(QStringLiteral("anna"));
    PinCodeUtil bob = pins(QStringLiteral("bob"));
    PinCodeUtil kids = pins(QStringLiteral("anna"), QStringLiteral("kids"));
    runTask(anna.setPin(QStringLiteral("1111")));
    runTask(kids.setPin(QStringLiteral("2222")));
    EXPECT_FALSE(bob.isPinEnabled());
    EXPECT_FALSE(anna.verifyPin(QStringLiteral("2222")));
    EXPECT_EQ(kids.failedAttempts(), 0);
    EXPECT_TRUE(kids.verifyPin(QStringLiteral("2222")));
    EXPECT_EQ(anna.pinHashKey(), QStringLiteral("user_pin_hash_anna"));
    EXPECT_EQ(kids.lockedUntilKey(), QStringLiteral("kids_pin_locked_until_anna"));

    runTask(anna.setPinEnabled(false));
    EXPECT_FALSE(anna.isPinEnabled());
    runTask(bob.setServerBacked());
    EXPECT_TRUE(bob.isPinEnabled()) << "server-backed without a local flag";

    runTask(anna.registerFailedAttempt());
    runTask(anna.removePin());
    EXPECT_EQ(store->getBool(anna.pinEnabledKey()), std::optional<bool>(false));
    for (const QString& key : {anna.pinHashKey(), anna.serverBackedKey(), anna.failedAttemptsKey(), anna.lockedUntilKey()})
        EXPECT_FALSE(store->getValue(key).has_value()) << key.toStdString();
}

} // namespace
} // namespace orvane
