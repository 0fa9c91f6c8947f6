#pragma once
// PinCodeUtil: one four-digit PIN of one owner in the preference store: its hash, whether it is
// switched on, whether the server companion backs it, the count of consecutive wrong entries and
// the end of the current lockout.
//
// The PIN itself is never stored. Its hash is PBKDF2-HMAC-SHA-256 with a random 16-byte salt,
// stored as "pbkdf2-sha256$<iterations>$<salt hex>$<derived key hex>". A hash written by earlier
// versions (the bare SHA-256 of the digits, 64 hex digits) is still accepted once: the first
// right PIN against it replaces it with the salted form.
//
// Every check counts: verifyPin() records a wrong PIN (from the sixth in a row a lockout of
// 30 s times (failures - 5), at most 900 s) and clears the count on a right one, so callers never
// count on their own. The count and the lockout end live in the store and survive a restart;
// time comes from the injected clock's wall time.
#include <jellyfin_preference/store/write_completion.h>
#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

namespace orvane {

class PreferenceStore;

class PinCodeUtil {
public:
    static constexpr int kPbkdf2Iterations = 200000;
    static constexpr int kMaxFreeFailures = 5;
    static constexpr std::chrono::seconds kLockoutStep{30};
    static constexpr std::chrono::seconds kMaxLockout{900};

    // scope: "user" for a profile PIN, "kids" for the kids-mode PIN.
    PinCodeUtil(PreferenceStore& store, QString ownerId, QString scope = QStringLiteral("user"),
                Clock& clock = defaultClock());

    QString pinHashKey() const { return key("_pin_hash_"); }
    QString pinEnabledKey() const { return key("_pin_enabled_"); }
    QString serverBackedKey() const { return key("_pin_server_"); }
    QString failedAttemptsKey() const { return key("_pin_failed_"); }
    QString lockedUntilKey() const { return key("_pin_locked_until_"); }

    bool isPinEnabled() const;
    bool isServerBacked() const;
    QCoro::Task<void> setServerBacked();
    // Stores the hash of a new PIN, switches it on, clears the failed attempts.
    QCoro::Task<void> setPin(QString pin);
    // Switches the PIN on or off; the hash and counters stay.
    QCoro::Task<void> setPinEnabled(bool enabled);
    QCoro::Task<void> removePin();

    // The salted hash of a PIN (a new salt each time).
    static QString hashPin(const QString& pin);
    // Whether a PIN matches a stored hash of either form.
    static bool matchesStoredHash(const QString& pin, const QString& stored);
    static bool isLegacyHash(const QString& stored);

    // False while locked out (nothing counted) and when no PIN is stored; otherwise checks the
    // PIN, counts a wrong one and clears the count on a right one.
    bool verifyPin(const QString& pin);
    // Counts one wrong PIN and returns the lockout it causes (zero up to the fifth).
    QCoro::Task<std::chrono::milliseconds> registerFailedAttempt();
    QCoro::Task<void> clearFailedAttempts();
    std::chrono::milliseconds lockoutRemaining() const;
    bool isLockedOut() const { return lockoutRemaining().count() > 0; }
    int failedAttempts() const;

    // The lockout after `failures` wrong PINs in a row.
    static std::chrono::milliseconds lockoutFor(int failures);

private:
    QString key(const char* middle) const;
    qint64 nowMs() const;
    // Writes issued at once (the store answers reads from memory); the completions are kept
    // by the store's pending-write tracking.
    struct FailureWrite {
        std::chrono::milliseconds lockout{0};
        std::vector<WriteCompletion> writes;
    };
    FailureWrite countFailureNow();
    void clearFailuresNow();

    PreferenceStore* store_;
    QString ownerId_;
    QString scope_;
    Clock* clock_;
};

// The PIN stores of the process, as the service locator hands them out: one PinCodeUtil per
// owner and scope, built on demand over the one preference store.
class PinCodeStores {
public:
    explicit PinCodeStores(std::shared_ptr<PreferenceStore> store, Clock& clock = defaultClock())
        : store_(std::move(store)), clock_(&clock)
    {
    }
    // The profile PIN of a server user.
    PinCodeUtil profile(const QString& userId) const { return PinCodeUtil(*store_, userId, QStringLiteral("user"), *clock_); }
    // The kids-mode PIN of the signed-in user ("" without a session).
    PinCodeUtil kids(const QString& userId) const { return PinCodeUtil(*store_, userId, QStringLiteral("kids"), *clock_); }

private:
    std::shared_ptr<PreferenceStore> store_;
    Clock* clock_;
};

} // namespace orvane
