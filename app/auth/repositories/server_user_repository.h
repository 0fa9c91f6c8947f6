#pragma once
// ServerUserRepository: the users the user picker offers for a server: those stored for it and
// those the server lists publicly.
#include <QCoroTask>

#include <memory>
#include <vector>

#include "app/auth/models/server.h"
#include "app/auth/models/user.h"

namespace orvane {

class AuthenticationStore;
class HttpClient;

class ServerUserRepository {
public:
    explicit ServerUserRepository(std::shared_ptr<AuthenticationStore> store);

    std::vector<PrivateUser> getStoredServerUsers(const QString& serverId) const;
    // The server's "/Users/Public" list; empty on any failure.
    QCoro::Task<std::vector<PublicUser>> getPublicServerUsers(Server server);

private:
    std::shared_ptr<AuthenticationStore> store_;
};

} // namespace orvane
