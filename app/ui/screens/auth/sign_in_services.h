#pragma once
// What the sign-in screens' view models use: the sign-in repositories, the preference store,
// the router's go, the profile-PIN check and the clock. The composition root fills it from the
// service locator; tests fill it with repositories over loopback fake servers.
#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

#include <server_core/models/device_info.h>

namespace orvane {

class AuthRepository;
class AuthenticationPreferences;
class AuthenticationStore;
class Clock;
class CredentialStore;
class MediaServerClientFactory;
class EmbyConnectRepository;
class PlexRepository;
class PlexTvService;
class PreferenceStore;
class ServerDiscoveryService;
class ServerRepository;
class ServerUserRepository;
class SessionRepository;

// The profile-PIN check the sign-in screens run after a sign-in or before a stored session is
// opened. This build has no PIN store yet: without a gate nobody has a PIN.
class PinGate {
public:
    virtual ~PinGate() = default;
    virtual QCoro::Task<bool> hasPin(QString userId) = 0;
    struct Entry {
        bool verified = false;
        bool forgotPin = false; // the dialog's forgot-PIN action closed it
    };
    // Shows the PIN dialog in verify mode for the user.
    virtual QCoro::Task<Entry> verify(QString userId) = 0;
    // Clears a forgotten PIN once the account password was proved; true when cleared.
    virtual QCoro::Task<bool> resetForgotten(QString userId) = 0;
};

struct SignInServices {
    std::shared_ptr<ServerRepository> servers;
    std::shared_ptr<ServerUserRepository> serverUsers;
    std::shared_ptr<AuthRepository> auth;
    std::shared_ptr<SessionRepository> sessions;
    std::shared_ptr<AuthenticationStore> store;
    std::shared_ptr<AuthenticationPreferences> authPreferences;
    std::shared_ptr<CredentialStore> credentials;
    std::shared_ptr<MediaServerClientFactory> clients;
    std::shared_ptr<PreferenceStore> preferences;
    std::shared_ptr<PlexRepository> plex;            // none: Plex Home users are not listed
    std::shared_ptr<PlexTvService> plexAccount;      // the Plex account service
    std::shared_ptr<EmbyConnectRepository> embyConnect;
    DeviceInfo device;
    std::shared_ptr<PinGate> pins;                   // none: no user has a PIN
    std::function<void(const QString&)> navigate;    // the router's go
    std::function<std::unique_ptr<ServerDiscoveryService>()> discovery; // none: no LAN discovery
    Clock* clock = nullptr;                          // none: the default clock
    // The confirmation that allows the self-signed certificate of the server at an address
    // (true once the user allowed it and the certificate is trusted), and the client-certificate
    // import for a host (true once one is stored). The dialog host of the running app answers
    // them (connectSignInDialogs); none: the offers are shown, but their buttons retry nothing.
    std::function<QCoro::Task<bool>(QString address)> confirmAllowSelfSigned;
    std::function<QCoro::Task<bool>(QString host)> importClientCertificate;
};

// The catalogue's text of a plain key.
QString signInText(const char* key);
// "/server?serverId=<id>" and "/login?serverId=<id>", the id encoded.
QString serverLocation(const QString& serverId);
QString serverLoginLocation(const QString& serverId);
// A value encoded for a URL query or path segment.
QString urlEncoded(const QString& value);

// A short text for an unexpected failure. Interim: the component kit's error descriptions
// replace it.
QString interimDescribeError(std::exception_ptr error);

} // namespace orvane
