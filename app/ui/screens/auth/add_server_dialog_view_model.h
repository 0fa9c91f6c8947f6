#pragma once
// AddServerDialogViewModel: the dialog that adds a server by its address. It probes the typed
// address, shows the server it found, and ends with an outcome: the saved server (its user
// picker follows) or a Plex address (the Plex sign-in follows). A failed attempt is explained
// with the fix the user can apply in place (allow self-signed certificates, add a client
// certificate).
#include "sign_in_services.h"

#include "app/auth/models/server.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace orvane {

class CustomTVTextFieldState;

class AddServerDialogViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString step READ step NOTIFY changed)           // "address" or "found"
    Q_PROPERTY(QString failure READ failure NOTIFY changed)     // "", "unreachable", "untrusted", "clientCert"
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool offerClientCertificate READ offerClientCertificate NOTIFY changed)
    Q_PROPERTY(QVariantMap found READ found NOTIFY changed)
    Q_PROPERTY(QStringList recentAddresses READ recentAddresses CONSTANT)
    // The TV layout's address field (on-screen keyboard for URLs, the recent server addresses as
    // suggestions, the user's keyboard style); its text is the address and its submit connects.
    Q_PROPERTY(QObject* addressField READ addressFieldObject CONSTANT)
public:
    // Asks whether a Plex server answers at the address; none when not.
    using PlexFinder = std::function<QCoro::Task<std::optional<QString>>(QString address)>;

    AddServerDialogViewModel(SignInServices services, PlexFinder plexFinder = {}, QObject* parent = nullptr);

    Q_INVOKABLE void submit();
    Q_INVOKABLE void continueWithServer();
    Q_INVOKABLE void useDifferentAddress();
    Q_INVOKABLE void back();
    Q_INVOKABLE void close();
    // After the user allowed self-signed certificates / stored a client certificate.
    Q_INVOKABLE void retryUntrusted();
    Q_INVOKABLE void retryWithClientCertificate();

    QString step() const { return found_ ? QStringLiteral("found") : QStringLiteral("address"); }
    QString failure() const { return failure_; }
    bool connecting() const { return connecting_; }
    QString address() const { return address_; }
    void setAddress(const QString& value);
    QString note() const;
    bool offerClientCertificate() const { return clientCertificateAddress_.has_value(); }
    QVariantMap found() const;
    QStringList recentAddresses() const;
    bool isClosed() const { return closed_; }
    CustomTVTextFieldState& addressField() { return *addressField_; }
    QObject* addressFieldObject();

signals:
    void changed();
    void addressChanged();
    // The outcomes; `closed` alone when the dialog ends without one.
    void saved(const QString& serverId);
    void plexSignIn(const QString& address);
    void closed();

private:
    QCoro::Task<void> connectTo(QString address);
    void fail(const QString& kind);
    QCoro::Task<void> retryAfter(std::function<QCoro::Task<bool>()> fix, QString address);
    void finish();

    SignInServices services_;
    PlexFinder plexFinder_;
    QString address_;
    bool connecting_ = false;
    bool closed_ = false;
    QString failure_;
    std::optional<QString> untrustedAddress_;
    std::optional<QString> clientCertificateAddress_;
    std::optional<Server> found_;
    CustomTVTextFieldState* addressField_ = nullptr;
    bool foundIsNew_ = false;
};

} // namespace orvane
