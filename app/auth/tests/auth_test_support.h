#pragma once
// A signed-out world for the sign-in tests: a preference store in a private folder, a secret
// store in memory, the authentication store and preferences over them, and a server-client
// factory that makes real clients.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include <jellyfin_preference/store/preference_store.h>
#include <orvane/testing/memory_secret_store.h>
#include <orvane/testing/run_task.h>
#include <orvane/testing/wait_until.h>
#include <server_core/client/media_server_client_factory.h>
#include <server_emby/emby_media_server_client.h>
#include <server_jellyfin/jellyfin_media_server_client.h>
#include <server_plex/plex_media_server_client.h>

#include "app/auth/models/server.h"
#include "app/auth/repositories/user_repository.h"
#include "app/auth/store/authentication_preferences.h"
#include "app/auth/store/authentication_store.h"
#include "app/auth/store/credential_store.h"

namespace orvane::testing {

inline DeviceInfo authTestDevice()
{
    return DeviceInfo{QStringLiteral("dev-1"), QStringLiteral("Desk"), QStringLiteral("Tarsel for Linux"), QStringLiteral("1.0.0")};
}

inline std::shared_ptr<MediaServerClientFactory> makeClientFactory()
{
    return std::make_shared<MediaServerClientFactory>(
        authTestDevice(), [](const QString& base, ServerType type, const DeviceInfo& device,
                             const std::function<void()>&) -> std::shared_ptr<MediaServerClient> {
            if (type == ServerType::emby)
                return std::make_shared<EmbyMediaServerClient>(base, device);
            if (type == ServerType::plex)
                return std::make_shared<PlexMediaServerClient>(base, device);
            return std::make_shared<JellyfinMediaServerClient>(base, device);
        });
}

class AuthWorld {
public:
    AuthWorld() { reopen(); }
    // Work still running in the background (a late address update) may be saving: let its
    // writes land before the folder goes.
    ~AuthWorld()
    {
        processPendingEvents();
        runTask(preferences->flushPendingWrites());
    }
    AuthWorld(const AuthWorld&) = delete;
    AuthWorld& operator=(const AuthWorld&) = delete;

    // A new store over the same files, as at the next start.
    void reopen()
    {
        preferences = std::make_shared<PreferenceStore>(dir.filePath(QStringLiteral("prefs.json")));
        runTask(preferences->init());
        store = std::make_shared<AuthenticationStore>(preferences, secrets);
        store->setSecretStoreRefusedHandler([this] { credentials->markSecureStorageUnavailable(); });
        runTask(store->init());
        authPreferences = std::make_shared<AuthenticationPreferences>(preferences);
    }

    static Server server(const QString& id, const QString& address, ServerType type = ServerType::jellyfin)
    {
        Server s;
        s.id = id;
        s.name = id;
        s.address = address;
        s.serverType = type;
        s.dateAdded = QDateTime::currentDateTime();
        s.dateLastAccessed = s.dateAdded;
        return s;
    }
    static PrivateUser user(const QString& serverId, const QString& id, const QString& name, const QString& token)
    {
        PrivateUser u;
        u.id = id;
        u.serverId = serverId;
        u.name = name;
        u.accessToken = token;
        u.lastUsed = QDateTime::currentDateTime();
        return u;
    }

    QTemporaryDir dir;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<CredentialStoreImpl> credentials = std::make_shared<CredentialStoreImpl>(secrets);
    std::shared_ptr<PreferenceStore> preferences;
    std::shared_ptr<AuthenticationStore> store;
    std::shared_ptr<AuthenticationPreferences> authPreferences;
    std::shared_ptr<UserRepository> users = std::make_shared<UserRepository>();
    std::shared_ptr<MediaServerClientFactory> clients = makeClientFactory();
};

} // namespace orvane::testing
