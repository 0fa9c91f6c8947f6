#pragma once
// PinEntryDialog: the view model of the modal four-digit PIN dialog, verifying a PIN or setting
// a new one entered twice. It checks nothing itself: its owner passes the check or the store as
// callbacks (usually those of PinCodeUtil, through verifyWithStore / setWithStore). The QML
// dialog (PinEntryDialog.qml) draws it and closes when finished(accepted) is emitted.
#include "app/util/pin/pin_code_util.h"

#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QObject>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace orvane {

enum class PinEntryMode { set, verify };

// What an asynchronous check answered.
struct PinVerifyOutcome {
    enum Kind { accepted, rejected, lockedOut };
    Kind kind = rejected;
    std::chrono::milliseconds wait{0}; // lockedOut only
};

// Storing a new PIN was refused by the server.
class PinChangeRefused : public std::runtime_error {
public:
    PinChangeRefused(bool serverUnreachable, std::optional<std::chrono::milliseconds> lockedOutWait)
        : std::runtime_error("PIN change refused"), serverUnreachable(serverUnreachable), lockedOutWait(lockedOutWait)
    {
    }
    bool serverUnreachable;
    std::optional<std::chrono::milliseconds> lockedOutWait;
};

class PinEntryDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY stateChanged)
    Q_PROPERTY(int enteredCount READ enteredCount NOTIFY stateChanged)
    Q_PROPERTY(int pinLength READ pinLength CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY stateChanged)
    Q_PROPERTY(bool verifying READ verifying NOTIFY stateChanged)
    Q_PROPERTY(bool showsForgot READ showsForgot CONSTANT)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
public:
    struct Callbacks {
        std::function<bool(const QString&)> onVerify;
        std::function<QCoro::Task<PinVerifyOutcome>(QString)> onVerifyAsync;
        std::function<QCoro::Task<void>(QString)> onPinSet;
        std::function<void()> onForgotPin;
        std::function<QCoro::Task<std::chrono::milliseconds>()> onFailedAttempt;
        std::function<std::chrono::milliseconds()> lockoutRemaining;
    };
    // Text of a catalogue key with its arguments.
    using Texts = std::function<QString(const QString& key, const QVariantList& args)>;

    static constexpr int kPinLength = 4;
    static constexpr std::chrono::milliseconds kKeypadDebounce{140};

    PinEntryDialog(PinEntryMode mode, Callbacks callbacks, Clock& clock = defaultClock(), Texts texts = {},
                   QObject* parent = nullptr);

    // Verify mode over a PIN store: its check (which counts wrong PINs) and its lockout.
    static Callbacks verifyWithStore(PinCodeUtil store, std::function<void()> onForgotPin = {});
    // Set mode over a PIN store.
    static Callbacks setWithStore(PinCodeUtil store);

    // "45s" below a minute, whole minutes with "m" from a minute on.
    static QString formatWait(std::chrono::milliseconds wait);

    PinEntryMode mode() const { return mode_; }
    QString title() const;
    QString subtitle() const;
    int enteredCount() const { return static_cast<int>(entered_.size()); }
    int pinLength() const { return kPinLength; }
    QString errorMessage() const { return error_.value_or(QString()); }
    bool confirming() const { return confirming_; }
    bool verifying() const { return verifying_; }
    bool showsForgot() const { return mode_ == PinEntryMode::verify && static_cast<bool>(callbacks_.onForgotPin); }
    bool isOpen() const { return open_; }

    // A keypad key: 0 to 9, 10 clear, 11 backspace. Ignored within 140 ms of the last accepted press.
    Q_INVOKABLE void pressKeypad(int key);
    // A hardware key event reaching the dialog (kind 0 down, 1 repeat, 2 up); true when consumed.
    Q_INVOKABLE bool hardwareKey(int kind, int key);
    Q_INVOKABLE void cancel();
    // A plain catalogue text for the dialog's buttons and labels.
    Q_INVOKABLE QString label(const QString& key) const { return texts_(key, {}); }
    Q_INVOKABLE void forgotPin();

    void digit(int value);
    void backspace();
    void clear();

signals:
    void stateChanged();
    void finished(bool accepted);

private:
    QString text(const char* key, const QVariantList& args = {}) const;
    void close(bool accepted);
    QCoro::Task<void> complete();
    QCoro::Task<void> completeVerifyAsync(QString pin);
    QCoro::Task<void> completeVerify(QString pin);
    QCoro::Task<void> completeSet(QString pin);
    void showError(QString message);

    PinEntryMode mode_;
    Callbacks callbacks_;
    Clock& clock_;
    Texts texts_;
    QString entered_;
    std::optional<QString> firstPin_;
    std::optional<QString> error_;
    bool confirming_ = false;
    bool verifying_ = false;
    bool open_ = true;
    std::optional<Clock::TimePoint> lastButtonPress_;
};

} // namespace orvane
