#pragma once
// ServerSelectViewModel: the saved servers and the servers found on the local network. Opens a
// saved server's user picker, connects to a discovered server, removes a saved server (after
// the screen's confirmation) and turns the add-server dialog's outcome into navigation.
#include "sign_in_services.h"

#include "app/auth/models/server_addition_state.h"
#include "app/auth/services/server_discovery_types.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class ServerDiscoveryService;

// A row's type name for its icon: "jellyfin", "emby" or "plex".
QString serverTypeKey(ServerType type);

class ServerSelectViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList savedServers READ savedServers NOTIFY changed)
    Q_PROPERTY(QVariantList discoveredServers READ discoveredServers NOTIFY changed)
    Q_PROPERTY(bool discovering READ discovering NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool offerSelfSigned READ offerSelfSigned NOTIFY changed)
    Q_PROPERTY(QString versionFooter READ versionFooter CONSTANT)
public:
    ServerSelectViewModel(SignInServices services, QObject* parent = nullptr);
    ~ServerSelectViewModel() override;

    Q_INVOKABLE void start();
    Q_INVOKABLE void openSavedServer(const QString& serverId);
    Q_INVOKABLE void connectToDiscovered(int index);
    // After the screen's confirmation.
    Q_INVOKABLE void removeServer(const QString& serverId);
    Q_INVOKABLE QString removeConfirmation(const QString& serverId) const;
    // The add-server dialog opens and closes; its outcome is a saved server id or a Plex address.
    Q_INVOKABLE bool openDialog();
    Q_INVOKABLE void dialogSaved(const QString& serverId);
    Q_INVOKABLE void dialogPlexSignIn(const QString& address);
    Q_INVOKABLE void dialogClosed();
    // Retries the last untrusted address once the user allowed self-signed certificates.
    Q_INVOKABLE void allowSelfSignedAndRetry();

    QVariantList savedServers() const;
    QVariantList discoveredServers() const;
    bool discovering() const { return discovering_; }
    bool connecting() const { return connecting_; }
    bool dialogOpen() const { return dialogOpen_; }
    QString errorText() const { return error_; }
    bool offerSelfSigned() const { return untrustedAddress_.has_value(); }
    QString versionFooter() const;

    // Wired to the repository's additions.
    void onAdditionState(const ServerAdditionState& state);
    void onDiscovered(const DiscoveredServer& server);

signals:
    void changed();

private:
    QCoro::Task<void> loadServers();
    QCoro::Task<void> addAddress(QString address);

    SignInServices services_;
    std::unique_ptr<ServerDiscoveryService> discovery_;
    std::vector<DiscoveredServer> discovered_;
    bool started_ = false;
    bool discovering_ = false;
    bool connecting_ = false;
    bool dialogOpen_ = false;
    QString error_;
    std::optional<QString> untrustedAddress_;
};

} // namespace orvane
