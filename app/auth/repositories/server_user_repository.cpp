#include "app/auth/repositories/server_user_repository.h"

#include "app/auth/store/authentication_store.h"

#include <server_core/network/configure_server_client.h>
#include <server_core/network/http_client.h>

#include <QLoggingCategory>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {
Q_LOGGING_CATEGORY(lcServerUsers, "orvane.auth.users")
}

ServerUserRepository::ServerUserRepository(std::shared_ptr<AuthenticationStore> store) : store_(std::move(store)) {}

std::vector<PrivateUser> ServerUserRepository::getStoredServerUsers(const QString& serverId) const
{
    return store_->getUsers(serverId);
}

QCoro::Task<std::vector<PublicUser>> ServerUserRepository::getPublicServerUsers(Server server)
{
    HttpBaseOptions base;
    base.baseUrl = server.address;
    base.connectTimeout = std::chrono::seconds(10);
    base.receiveTimeout = std::chrono::seconds(15);
    HttpClient client(base);
    configureServerHttpClient(client);
    std::vector<PublicUser> out;
    try {
        const HttpResponse answer = co_await client.get(QStringLiteral("/Users/Public"));
        if (!answer.data.is_array())
            throw ResponseTypeError("The public user list is not a list");
        for (const Json& entry : answer.data) {
            if (!entry.is_object())
                throw ResponseTypeError("A public user is not an object");
            PublicUser u;
            u.id = jsonTextForm(entry, "Id").value_or(QString());
            u.name = jsonText(entry, "Name").value_or(QString());
            u.serverId = server.id;
            const Json* hasPassword = jsonField(entry, "HasPassword");
            u.hasPassword = !hasPassword || !hasPassword->is_boolean() || hasPassword->get<bool>();
            u.imageTag = jsonText(entry, "PrimaryImageTag");
            if (!u.imageTag) {
                if (const Json* tags = jsonObject(entry, "ImageTags"))
                    u.imageTag = jsonText(*tags, "Primary");
            }
            out.push_back(std::move(u));
        }
    } catch (const std::exception& e) {
        qCCritical(lcServerUsers) << "Listing the public users failed:" << e.what();
        out.clear();
    }
    client.close();
    co_return out;
}

} // namespace orvane
