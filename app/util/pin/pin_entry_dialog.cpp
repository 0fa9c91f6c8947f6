#include "app/util/pin/pin_entry_dialog.h"

#include "app/l10n/current_app_locale.h"

#include <QPointer>

namespace orvane {
namespace {

int digitOfKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    return -1;
}

bool isDialogBackKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Back || key == Qt::Key_Backspace;
}

} // namespace

PinEntryDialog::PinEntryDialog(PinEntryMode mode, Callbacks callbacks, Clock& clock, Texts texts, QObject* parent)
    : QObject(parent), mode_(mode), callbacks_(std::move(callbacks)), clock_(clock), texts_(std::move(texts))
{
    if (!texts_) {
        texts_ = [](const QString& key, const QVariantList& args) {
            return currentAppLocalizations().message(key, args);
        };
    }
}

PinEntryDialog::Callbacks PinEntryDialog::verifyWithStore(PinCodeUtil store, std::function<void()> onForgotPin)
{
    Callbacks callbacks;
    // verifyPin counts wrong PINs itself; the failure step only reads the lockout it caused.
    callbacks.onVerify = [store](const QString& pin) mutable { return store.verifyPin(pin); };
    callbacks.onFailedAttempt = [store]() -> QCoro::Task<std::chrono::milliseconds> {
        co_return store.lockoutRemaining();
    };
    callbacks.lockoutRemaining = [store] { return store.lockoutRemaining(); };
    callbacks.onForgotPin = std::move(onForgotPin);
    return callbacks;
}

PinEntryDialog::Callbacks PinEntryDialog::setWithStore(PinCodeUtil store)
{
    Callbacks callbacks;
    callbacks.onPinSet = [store](QString pin) mutable -> QCoro::Task<void> { co_await store.setPin(std::move(pin)); };
    return callbacks;
}

QString PinEntryDialog::formatWait(std::chrono::milliseconds wait)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    if (seconds < 60)
        return QString::number(seconds) + QLatin1Char('s');
    return QString::number(seconds / 60) + QLatin1Char('m');
}

QString PinEntryDialog::text(const char* key, const QVariantList& args) const
{
    return texts_(QString::fromLatin1(key), args);
}

QString PinEntryDialog::title() const
{
    if (mode_ == PinEntryMode::set)
        return text(confirming_ ? "pinConfirmTitle" : "pinSetTitle");
    return text("pinEnterTitle");
}

QString PinEntryDialog::subtitle() const
{
    if (mode_ == PinEntryMode::set)
        return confirming_ ? text("pinReenterToConfirm") : text("pinEnterNDigit", {kPinLength});
    return text("pinEnterYourNDigit", {kPinLength});
}

void PinEntryDialog::showError(QString message)
{
    error_ = std::move(message);
    entered_.clear();
    emit stateChanged();
}

void PinEntryDialog::close(bool accepted)
{
    if (!open_)
        return;
    open_ = false;
    emit stateChanged();
    emit finished(accepted);
}

void PinEntryDialog::pressKeypad(int key)
{
    const Clock::TimePoint now = clock_.now();
    if (lastButtonPress_ && now - *lastButtonPress_ < kKeypadDebounce)
        return;
    lastButtonPress_ = now;
    if (key >= 0 && key <= 9)
        digit(key);
    else if (key == 10)
        clear();
    else if (key == 11)
        backspace();
}

bool PinEntryDialog::hardwareKey(int kind, int key)
{
    const int value = digitOfKey(key);
    const bool relevant = isDialogBackKey(key) || value >= 0;
    if (kind != 0)
        return relevant;
    if (isDialogBackKey(key)) {
        close(false);
        return true;
    }
    if (value >= 0) {
        digit(value);
        return true;
    }
    return false;
}

void PinEntryDialog::cancel()
{
    close(false);
}

void PinEntryDialog::forgotPin()
{
    close(false);
    if (callbacks_.onForgotPin)
        callbacks_.onForgotPin();
}

void PinEntryDialog::digit(int value)
{
    if (verifying_ || entered_.size() >= kPinLength || !open_)
        return;
    entered_.append(QChar(u'0' + value));
    error_.reset();
    emit stateChanged();
    if (entered_.size() == kPinLength)
        complete();
}

void PinEntryDialog::backspace()
{
    if (verifying_ || entered_.isEmpty())
        return;
    entered_.chop(1);
    error_.reset();
    emit stateChanged();
}

void PinEntryDialog::clear()
{
    if (verifying_)
        return;
    entered_.clear();
    error_.reset();
    emit stateChanged();
}

QCoro::Task<void> PinEntryDialog::complete()
{
    const QString pin = entered_;
    if (mode_ == PinEntryMode::set)
        co_await completeSet(pin);
    else if (callbacks_.onVerifyAsync)
        co_await completeVerifyAsync(pin);
    else
        co_await completeVerify(pin);
}

QCoro::Task<void> PinEntryDialog::completeVerifyAsync(QString pin)
{
    QPointer<PinEntryDialog> self(this);
    verifying_ = true;
    emit stateChanged();
    std::optional<PinVerifyOutcome> outcome;
    try {
        outcome = co_await callbacks_.onVerifyAsync(pin);
    } catch (...) {
        outcome.reset();
    }
    if (!self || !open_)
        co_return;
    verifying_ = false;
    if (outcome && outcome->kind == PinVerifyOutcome::accepted) {
        close(true);
        co_return;
    }
    if (outcome && outcome->kind == PinVerifyOutcome::lockedOut)
        showError(text("pinTryAgainIn", {formatWait(outcome->wait)}));
    else
        showError(text("pinIncorrect"));
}

QCoro::Task<void> PinEntryDialog::completeVerify(QString pin)
{
    QPointer<PinEntryDialog> self(this);
    const std::chrono::milliseconds remaining =
        callbacks_.lockoutRemaining ? callbacks_.lockoutRemaining() : std::chrono::milliseconds::zero();
    if (remaining.count() > 0) {
        showError(text("pinTryAgainIn", {formatWait(remaining)}));
        co_return;
    }
    if (callbacks_.onVerify && callbacks_.onVerify(pin)) {
        close(true);
        co_return;
    }
    std::chrono::milliseconds wait{0};
    if (callbacks_.onFailedAttempt)
        wait = co_await callbacks_.onFailedAttempt();
    if (!self || !open_)
        co_return;
    showError(wait.count() > 0 ? text("pinTryAgainIn", {formatWait(wait)}) : text("pinIncorrect"));
}

QCoro::Task<void> PinEntryDialog::completeSet(QString pin)
{
    QPointer<PinEntryDialog> self(this);
    if (!confirming_) {
        firstPin_ = pin;
        entered_.clear();
        confirming_ = true;
        emit stateChanged();
        co_return;
    }
    if (pin != firstPin_) {
        confirming_ = false;
        firstPin_.reset();
        showError(text("pinMismatch"));
        co_return;
    }
    if (callbacks_.onPinSet) {
        std::optional<PinChangeRefused> refused;
        try {
            co_await callbacks_.onPinSet(pin);
        } catch (const PinChangeRefused& e) {
            refused = e;
        } catch (...) {
            // Any other failure leaves the second entry as it is; backspace or clear starts over.
            co_return;
        }
        if (!self || !open_)
            co_return;
        if (refused) {
            confirming_ = false;
            firstPin_.reset();
            if (refused->serverUnreachable)
                showError(text("unableToConnectToServer"));
            else if (refused->lockedOutWait)
                showError(text("pinTryAgainIn", {formatWait(*refused->lockedOutWait)}));
            else
                showError(text("pinIncorrect"));
            co_return;
        }
    }
    close(true);
}

} // namespace orvane
