#include "profile_pin_gate.h"

#include "app/util/pin/pin_code_util.h"
#include "app/util/pin/pin_entry_dialog.h"

#include <QCoroSignal>
#include <QMetaMethod>

namespace orvane {

ProfilePinGate::ProfilePinGate(std::shared_ptr<PinCodeStores> stores, Clock& clock, QObject* parent)
    : QObject(parent), stores_(std::move(stores)), clock_(clock)
{
}

QCoro::Task<bool> ProfilePinGate::hasPin(QString userId)
{
    co_return stores_->profile(userId).isPinEnabled();
}

QCoro::Task<PinGate::Entry> ProfilePinGate::verify(QString userId)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&ProfilePinGate::pinRequested)))
        co_return Entry{};
    auto entry = std::make_shared<Entry>();
    auto* dialog = new PinEntryDialog(
        PinEntryMode::verify,
        PinEntryDialog::verifyWithStore(stores_->profile(userId), [entry] { entry->forgotPin = true; }), clock_, {},
        this);
    // The forgot-PIN action closes the dialog before it runs its callback: the entry is settled
    // on the next turn of the loop, once both have run.
    connect(dialog, &PinEntryDialog::finished, this, [entry](bool accepted) { entry->verified = accepted; });
    connect(dialog, &PinEntryDialog::finished, this, [this, dialog] { emit entryClosed(dialog); }, Qt::QueuedConnection);
    emit pinRequested(dialog);
    while (co_await qCoro(this, &ProfilePinGate::entryClosed) != dialog) {
    }
    dialog->deleteLater();
    co_return *entry;
}

QCoro::Task<bool> ProfilePinGate::resetForgotten(QString userId)
{
    co_await stores_->profile(userId).removePin();
    co_return true;
}

} // namespace orvane
