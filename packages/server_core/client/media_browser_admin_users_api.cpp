#include "server_core/client/media_browser_admin_users_api.h"

#include "server_core/client/request_helpers.h"
#include "server_core/network/configure_server_client.h"
#include <nlohmann/json.hpp>

namespace orvane {

using request::Query;

namespace {

QString userPath(const QString& userId)
{
    return QStringLiteral("/Users/") + pathSegment(userId);
}

// A POST with a JSON body; one that holds a password is never sent on to a redirect target.
HttpRequestOptions jsonPost(const QString& path, QueryPairs query, const Json& body, bool holdsPassword)
{
    HttpRequestOptions request;
    request.method = "POST";
    request.path = path;
    request.query = std::move(query);
    request.setJsonBody(body);
    if (holdsPassword)
        request.extras.insert(kRedirectDepthExtra, kMaxRedirects);
    return request;
}

} // namespace

QCoro::Task<std::vector<ServerUser>> MediaBrowserAdminUsersApi::getUsers()
{
    std::vector<Json> entries;
    if (flavour_.isEmby()) {
        const HttpResponse r = co_await http_.get(QStringLiteral("/Users/Query"));
        entries = request::requireObjectArrayAt(r.data, "Items", "the user query");
    } else {
        const HttpResponse r = co_await http_.get(QStringLiteral("/Users"));
        entries = request::requireObjectArray(r.data, "the user list");
    }
    std::vector<ServerUser> users;
    for (const Json& e : entries)
        users.push_back(ServerUser::fromJson(e));
    co_return users;
}

QCoro::Task<ServerUser> MediaBrowserAdminUsersApi::getUserById(QString userId)
{
    const HttpResponse r = co_await http_.get(userPath(userId));
    co_return ServerUser::fromJson(request::requireObject(r.data, "the user request"));
}

QCoro::Task<ServerUser> MediaBrowserAdminUsersApi::createUser(QString name, std::optional<QString> password)
{
    Json body = Json::object();
    body["Name"] = name.toStdString();
    if (!flavour_.isEmby() && password)
        body["Password"] = password->toStdString();
    const HttpResponse r = co_await http_.fetch(jsonPost(QStringLiteral("/Users/New"), {}, body, body.contains("Password")));
    ServerUser created = ServerUser::fromJson(request::requireObject(r.data, "the new user"));
    if (!flavour_.isEmby() || !password || password->isEmpty())
        co_return created;

    std::exception_ptr passwordFailure;
    try {
        PasswordChange change;
        change.newPassword = password;
        co_await updateUserPassword(created.id, change);
    } catch (...) {
        passwordFailure = std::current_exception();
    }
    if (passwordFailure) {
        // A user without the password the administrator chose must not stay behind.
        try {
            co_await deleteUser(created.id);
        } catch (...) {
        }
        std::rethrow_exception(passwordFailure);
    }
    co_return co_await getUserById(created.id);
}

QCoro::Task<void> MediaBrowserAdminUsersApi::fallbackPost(QString newPath, QString oldPath, QString userId, Json body,
                                                         bool holdsPassword)
{
    bool useOldPath = false;
    try {
        co_await http_.fetch(jsonPost(newPath, Query().text(QStringLiteral("userId"), userId), body, holdsPassword));
    } catch (const HttpClientException& e) {
        const auto status = e.response() ? std::optional<int>(e.response()->status) : std::nullopt;
        if (!status || (*status != 400 && *status != 404 && *status != 405))
            throw;
        useOldPath = true;
    }
    if (useOldPath)
        co_await http_.fetch(jsonPost(oldPath, {}, body, holdsPassword));
}

QCoro::Task<void> MediaBrowserAdminUsersApi::updateUser(QString userId, Json user)
{
    if (flavour_.isEmby())
        co_await http_.post(userPath(userId), {}, user);
    else
        co_await fallbackPost(QStringLiteral("/Users"), userPath(userId), userId, user, false);
}

QCoro::Task<void> MediaBrowserAdminUsersApi::updateUserPassword(QString userId, PasswordChange change)
{
    Json body = Json::object();
    if (change.currentPassword)
        body["CurrentPw"] = change.currentPassword->toStdString();
    if (change.newPassword)
        body["NewPw"] = change.newPassword->toStdString();
    body["ResetPassword"] = change.resetPassword;
    const QString oldPath = userPath(userId) + QStringLiteral("/Password");
    if (flavour_.isEmby())
        co_await http_.fetch(jsonPost(oldPath, {}, body, true));
    else
        co_await fallbackPost(QStringLiteral("/Users/Password"), oldPath, userId, body, true);
}

QCoro::Task<void> MediaBrowserAdminUsersApi::updateUserPolicy(QString userId, Json policy)
{
    co_await http_.post(userPath(userId) + QStringLiteral("/Policy"), {}, policy);
}

QCoro::Task<void> MediaBrowserAdminUsersApi::deleteUser(QString userId)
{
    co_await http_.del(userPath(userId));
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminUsersApi::getChannels(std::optional<bool> supportsMediaDeletion)
{
    const HttpResponse r = co_await http_.get(
        QStringLiteral("/Channels"),
        Query().flag(flavour_.param("supportsMediaDeletion"),
                     supportsMediaDeletion));
    co_return request::requireObjectArrayAt(r.data, "Items", "the channel list");
}

QCoro::Task<Json> MediaBrowserAdminApiKeysApi::getApiKeys()
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/Auth/Keys"));
    if (flavour_.isEmby())
        co_return request::requireObject(r.data, "the API key list");
    if (r.data.is_object())
        co_return r.data;
    Json wrapped = Json::object();
    wrapped["Items"] = r.data.is_array() ? r.data : Json::array();
    co_return wrapped;
}

QCoro::Task<void> MediaBrowserAdminApiKeysApi::createApiKey(QString applicationName)
{
    co_await http_.post(QStringLiteral("/Auth/Keys"),
                        Query().text(flavour_.param("app"), applicationName));
}

QCoro::Task<void> MediaBrowserAdminApiKeysApi::revokeApiKey(QString key)
{
    co_await http_.del(QStringLiteral("/Auth/Keys/") + pathSegment(key));
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminTasksApi::getTasks(std::optional<bool> isHidden)
{
    const HttpResponse r = co_await http_.get(
        QStringLiteral("/ScheduledTasks"),
        Query().flag(flavour_.param("isHidden"), isHidden));
    co_return request::requireObjectArray(r.data, "the task list");
}

QCoro::Task<Json> MediaBrowserAdminTasksApi::getTask(QString taskId)
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/ScheduledTasks/") + pathSegment(taskId));
    co_return request::requireObject(r.data, "the task request");
}

QCoro::Task<void> MediaBrowserAdminTasksApi::startTask(QString taskId)
{
    co_await http_.post(QStringLiteral("/ScheduledTasks/Running/") + pathSegment(taskId));
}

QCoro::Task<void> MediaBrowserAdminTasksApi::stopTask(QString taskId)
{
    co_await http_.del(QStringLiteral("/ScheduledTasks/Running/") + pathSegment(taskId));
}

QCoro::Task<void> MediaBrowserAdminTasksApi::updateTaskTriggers(QString taskId, Json triggers)
{
    co_await http_.post(QStringLiteral("/ScheduledTasks/") + pathSegment(taskId) + QStringLiteral("/Triggers"), {}, triggers);
}

} // namespace orvane
