#pragma once
// SignInDialogHost (QML singleton SignInDialogs of Orvane.SignIn): the dialogs that the sign-in
// flow and the account switcher ask for while a screen waits on the answer. The host keeps what
// is to be shown now, and the shell's SignInDialogLayer.qml draws it above every page:
//  - the profile-PIN dialog of each ProfilePinGate::pinRequested (one at a time, in order);
//  - the confirmation that allows a server's self-signed certificate;
//  - the client-certificate import for a host.
// Every ask completes exactly once: with the dialog's answer, or refused when the host goes away.
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace orvane {

class ClientCertificateImport;
class ClientCertificateStore;
class PinEntryDialog;
class ProfilePinGate;
class ServerCertificateTrust;
struct SignInServices;

class SignInDialogHost : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SignInDialogs)
    QML_SINGLETON
    Q_PROPERTY(QObject* pinDialog READ pinDialog NOTIFY pinDialogChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmationTitle READ confirmationTitle CONSTANT)
    Q_PROPERTY(QString confirmationText READ confirmationText CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(QObject* certificateImport READ certificateImport NOTIFY certificateImportChanged)
public:
    // Not default-constructible, so that QML takes the installed host through create().
    explicit SignInDialogHost(QObject* parent);
    ~SignInDialogHost() override;

    // The host QML reaches: the one installed by the composition root, else an idle one.
    static SignInDialogHost* instance();
    static void install(SignInDialogHost* host);
    static SignInDialogHost* create(QQmlEngine*, QJSEngine*);

    // Shows the gate's PIN dialogs.
    void attach(ProfilePinGate& gate);
    // Queues a PIN dialog; it is shown until it finishes (its owner deletes it).
    void showPin(PinEntryDialog* dialog);
    // The self-signed confirmation; true when the user confirmed.
    QCoro::Task<bool> confirmAllowSelfSigned();
    // The import dialog for a host; true once a certificate was stored.
    QCoro::Task<bool> importClientCertificate(QString host, std::shared_ptr<ClientCertificateStore> store);

    QObject* pinDialog() const;
    bool confirming() const { return confirming_; }
    QString confirmationTitle() const;
    QString confirmationText() const;
    QString cancelLabel() const;
    QString confirmLabel() const;
    QObject* certificateImport() const;

    // The confirmation's buttons (Back and Escape answer false).
    Q_INVOKABLE void answerConfirmation(bool confirmed);

signals:
    void pinDialogChanged();
    void confirmationChanged();
    void certificateImportChanged();
    void confirmationAnswered(bool confirmed);

private:
    void showNextPin();

    std::deque<QPointer<PinEntryDialog>> pins_;
    QPointer<PinEntryDialog> currentPin_;
    bool confirming_ = false;
    QPointer<ClientCertificateImport> import_;
};

// Lets `host` answer the services' profile-PIN dialogs (when the gate is a ProfilePinGate), the
// self-signed confirmation (then `trust` pins the server's certificate) and the client-certificate
// import (into `certificates`).
void connectSignInDialogs(SignInServices& services, SignInDialogHost& host,
                          std::shared_ptr<ServerCertificateTrust> trust,
                          std::shared_ptr<ClientCertificateStore> certificates);

} // namespace orvane
