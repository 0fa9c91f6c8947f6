#include "app/util/pin/pin_code_util.h"

#include <jellyfin_preference/store/preference_store.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace orvane {
namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kMaxStoredIterations = 10'000'000;
const QLatin1String kScheme("pbkdf2-sha256");

QByteArray deriveKey(const QString& pin, const QByteArray& salt, int iterations)
{
    const QByteArray password = pin.toUtf8();
    QByteArray out(kKeyBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(), kKeyBytes,
                                     reinterpret_cast<unsigned char*>(out.data()));
    if (ok != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size())) == 0;
}

QCoro::Task<void> written(WriteCompletion write)
{
    const bool ok = co_await write.wait();
    if (!ok)
        throw PreferenceWriteError(write.error().toStdString());
}

} // namespace

PinCodeUtil::PinCodeUtil(PreferenceStore& store, QString ownerId, QString scope, Clock& clock)
    : store_(&store), ownerId_(std::move(ownerId)), scope_(std::move(scope)), clock_(&clock)
{
}

QString PinCodeUtil::key(const char* middle) const
{
    return scope_ + QLatin1String(middle) + ownerId_;
}

qint64 PinCodeUtil::nowMs() const
{
    return clock_->wallNow().toMSecsSinceEpoch();
}

bool PinCodeUtil::isPinEnabled() const
{
    return store_->getBool(pinEnabledKey()).value_or(false) || isServerBacked();
}

bool PinCodeUtil::isServerBacked() const
{
    return store_->getBool(serverBackedKey()).value_or(false);
}

QCoro::Task<void> PinCodeUtil::setServerBacked()
{
    co_await written(store_->setBool(serverBackedKey(), true));
}

QCoro::Task<void> PinCodeUtil::setPin(QString pin)
{
    co_await written(store_->setString(pinHashKey(), hashPin(pin)));
    co_await written(store_->setBool(pinEnabledKey(), true));
    co_await clearFailedAttempts();
}

QCoro::Task<void> PinCodeUtil::setPinEnabled(bool enabled)
{
    co_await written(store_->setBool(pinEnabledKey(), enabled));
}

QCoro::Task<void> PinCodeUtil::removePin()
{
    co_await written(store_->remove(pinHashKey()));
    co_await written(store_->setBool(pinEnabledKey(), false));
    co_await written(store_->remove(serverBackedKey()));
    co_await clearFailedAttempts();
}

QString PinCodeUtil::hashPin(const QString& pin)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random salt available");
    const QByteArray derived = deriveKey(pin, salt, kPbkdf2Iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kPbkdf2Iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(derived.toHex()));
}

bool PinCodeUtil::isLegacyHash(const QString& stored)
{
    if (stored.size() != 64)
        return false;
    return std::all_of(stored.begin(), stored.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

bool PinCodeUtil::matchesStoredHash(const QString& pin, const QString& stored)
{
    if (isLegacyHash(stored)) {
        const QByteArray digest = QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256);
        return sameBytes(digest, QByteArray::fromHex(stored.toLatin1()));
    }
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxStoredIterations)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    if (salt.isEmpty() || expected.size() != kKeyBytes)
        return false;
    return sameBytes(deriveKey(pin, salt, iterations), expected);
}

bool PinCodeUtil::verifyPin(const QString& pin)
{
    if (isLockedOut())
        return false;
    const QString stored = store_->getString(pinHashKey()).value_or(QString());
    if (stored.isEmpty())
        return false;
    if (!matchesStoredHash(pin, stored)) {
        countFailureNow();
        return false;
    }
    if (isLegacyHash(stored))
        store_->setString(pinHashKey(), hashPin(pin));
    clearFailuresNow();
    return true;
}

std::chrono::milliseconds PinCodeUtil::lockoutFor(int failures)
{
    if (failures <= kMaxFreeFailures)
        return std::chrono::milliseconds::zero();
    return std::min<std::chrono::milliseconds>(kLockoutStep * (failures - kMaxFreeFailures), kMaxLockout);
}

int PinCodeUtil::failedAttempts() const
{
    return static_cast<int>(store_->getInt(failedAttemptsKey()).value_or(0));
}

PinCodeUtil::FailureWrite PinCodeUtil::countFailureNow()
{
    const int failures = failedAttempts() + 1;
    FailureWrite out;
    out.writes.push_back(store_->setInt(failedAttemptsKey(), failures));
    out.lockout = lockoutFor(failures);
    if (out.lockout.count() > 0)
        out.writes.push_back(store_->setInt(lockedUntilKey(), nowMs() + out.lockout.count()));
    return out;
}

void PinCodeUtil::clearFailuresNow()
{
    store_->remove(failedAttemptsKey());
    store_->remove(lockedUntilKey());
}

QCoro::Task<std::chrono::milliseconds> PinCodeUtil::registerFailedAttempt()
{
    FailureWrite counted = countFailureNow();
    for (const WriteCompletion& write : counted.writes)
        co_await written(write);
    co_return counted.lockout;
}

QCoro::Task<void> PinCodeUtil::clearFailedAttempts()
{
    co_await written(store_->remove(failedAttemptsKey()));
    co_await written(store_->remove(lockedUntilKey()));
}

std::chrono::milliseconds PinCodeUtil::lockoutRemaining() const
{
    const qint64 end = store_->getInt(lockedUntilKey()).value_or(0);
    const qint64 left = end - nowMs();
    return std::chrono::milliseconds(std::max<qint64>(0, left));
}

} // namespace orvane
