#pragma once
// ProfilePinGate: the profile-PIN check of the sign-in screens over the PIN stores. A user whose
// profile PIN is switched on is asked through a PinEntryDialog in verify mode; the store counts
// every wrong PIN and keeps the lockout, so the dialog refuses entries while locked out.
//
// The gate shows nothing itself: each check emits pinRequested with the dialog's view model,
// and whoever draws dialogs (the shell's PinEntryDialog.qml) answers it. Without a receiver the
// check is refused, never skipped.
#include "app/ui/screens/auth/sign_in_services.h"

#include <orvane_core/clock.h>

#include <QObject>

#include <memory>

namespace orvane {

class PinCodeStores;
class PinEntryDialog;

class ProfilePinGate : public QObject, public PinGate {
    Q_OBJECT
public:
    explicit ProfilePinGate(std::shared_ptr<PinCodeStores> stores, Clock& clock = defaultClock(),
                            QObject* parent = nullptr);

    QCoro::Task<bool> hasPin(QString userId) override;
    QCoro::Task<Entry> verify(QString userId) override;
    QCoro::Task<bool> resetForgotten(QString userId) override;

signals:
    // A PIN dialog to show; it is deleted once it has finished.
    void pinRequested(orvane::PinEntryDialog* dialog);
    // A dialog of this gate has finished and run its forgot-PIN action, if any.
    void entryClosed(orvane::PinEntryDialog* dialog);

private:
    std::shared_ptr<PinCodeStores> stores_;
    Clock& clock_;
};

} // namespace orvane
