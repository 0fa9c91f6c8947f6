#include "sign_in_dialog_host.h"

#include "client_certificate_import.h"
#include "profile_pin_gate.h"
#include "server_certificate_trust.h"
#include "sign_in_services.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"
#include "app/util/pin/pin_entry_dialog.h"

#include <QCoroSignal>
#include <QQmlEngine>

namespace orvane {
namespace {

QCoro::Task<bool> confirmAndTrust(QPointer<SignInDialogHost> host, std::shared_ptr<ServerCertificateTrust> trust,
                                  QString address)
{
    if (!host)
        co_return false;
    const bool confirmed = co_await host->confirmAllowSelfSigned();
    if (!confirmed)
        co_return false;
    const bool trusted = co_await trust->trust(address);
    co_return trusted;
}

QCoro::Task<bool> importFor(QPointer<SignInDialogHost> host, std::shared_ptr<ClientCertificateStore> certificates,
                            QString serverHost)
{
    if (!host)
        co_return false;
    const bool imported = co_await host->importClientCertificate(serverHost, certificates);
    co_return imported;
}

QPointer<SignInDialogHost>& installed()
{
    static QPointer<SignInDialogHost> host;
    return host;
}

} // namespace

SignInDialogHost::SignInDialogHost(QObject* parent) : QObject(parent) {}

SignInDialogHost::~SignInDialogHost()
{
    // Whoever still waits is answered: nothing confirmed, nothing imported.
    if (confirming_) {
        confirming_ = false;
        emit confirmationAnswered(false);
    }
    if (import_)
        import_->cancel();
    for (auto& dialog : pins_)
        if (dialog)
            dialog->cancel();
    if (currentPin_)
        currentPin_->cancel();
}

SignInDialogHost* SignInDialogHost::instance()
{
    if (!installed()) {
        static SignInDialogHost idle(nullptr);
        return &idle;
    }
    return installed();
}

void SignInDialogHost::install(SignInDialogHost* host) { installed() = host; }

SignInDialogHost* SignInDialogHost::create(QQmlEngine*, QJSEngine*)
{
    SignInDialogHost* host = instance();
    QQmlEngine::setObjectOwnership(host, QQmlEngine::CppOwnership);
    return host;
}

void SignInDialogHost::attach(ProfilePinGate& gate)
{
    connect(&gate, &ProfilePinGate::pinRequested, this, &SignInDialogHost::showPin);
}

void SignInDialogHost::showPin(PinEntryDialog* dialog)
{
    if (!dialog)
        return;
    pins_.emplace_back(dialog);
    if (!currentPin_)
        showNextPin();
}

void SignInDialogHost::showNextPin()
{
    currentPin_.clear();
    while (!pins_.empty() && !currentPin_) {
        currentPin_ = pins_.front();
        pins_.pop_front();
        if (currentPin_ && !currentPin_->isOpen())
            currentPin_.clear();
    }
    if (currentPin_) {
        connect(currentPin_, &PinEntryDialog::finished, this, [this, dialog = currentPin_.data()] {
            if (currentPin_ == dialog)
                showNextPin();
        });
        connect(currentPin_, &QObject::destroyed, this, [this, dialog = currentPin_.data()] {
            if (currentPin_.isNull() || currentPin_ == dialog)
                showNextPin();
        });
    }
    emit pinDialogChanged();
}

QObject* SignInDialogHost::pinDialog() const { return currentPin_.data(); }

QString SignInDialogHost::confirmationTitle() const
{
    return currentAppLocalizations().tr(QStringLiteral("settingsAllowSelfSignedCerts"));
}

QString SignInDialogHost::confirmationText() const
{
    return currentAppLocalizations().tr(QStringLiteral("settingsAllowSelfSignedCertsSubtitle"));
}

QString SignInDialogHost::cancelLabel() const { return currentAppLocalizations().tr(QStringLiteral("cancel")); }

QString SignInDialogHost::confirmLabel() const
{
    return currentAppLocalizations().tr(QStringLiteral("settingsAllowSelfSignedCerts"));
}

QCoro::Task<bool> SignInDialogHost::confirmAllowSelfSigned()
{
    if (confirming_)
        co_return false;
    QPointer<SignInDialogHost> self(this);
    confirming_ = true;
    emit confirmationChanged();
    const bool confirmed = co_await qCoro(this, &SignInDialogHost::confirmationAnswered);
    co_return confirmed;
}

void SignInDialogHost::answerConfirmation(bool confirmed)
{
    if (!confirming_)
        return;
    confirming_ = false;
    emit confirmationChanged();
    emit confirmationAnswered(confirmed);
}

QCoro::Task<bool> SignInDialogHost::importClientCertificate(QString host, std::shared_ptr<ClientCertificateStore> store)
{
    if (import_ || !store)
        co_return false;
    QPointer<SignInDialogHost> self(this);
    auto* dialog = new ClientCertificateImport(host, std::move(store), this);
    import_ = dialog;
    emit certificateImportChanged();
    const bool imported = co_await qCoro(dialog, &ClientCertificateImport::finished);
    if (self && import_ == dialog) {
        import_.clear();
        emit certificateImportChanged();
    }
    dialog->deleteLater();
    co_return imported;
}

QObject* SignInDialogHost::certificateImport() const { return import_.data(); }

} // namespace orvane

namespace orvane {

void connectSignInDialogs(SignInServices& services, SignInDialogHost& host,
                          std::shared_ptr<ServerCertificateTrust> trust,
                          std::shared_ptr<ClientCertificateStore> certificates)
{
    if (auto* gate = dynamic_cast<ProfilePinGate*>(services.pins.get()))
        host.attach(*gate);
    QPointer<SignInDialogHost> target(&host);
    if (trust)
        services.confirmAllowSelfSigned = [target, trust](QString address) {
            return confirmAndTrust(target, trust, address);
        };
    if (certificates)
        services.importClientCertificate = [target, certificates](QString serverHost) {
            return importFor(target, certificates, serverHost);
        };
}

} // namespace orvane
