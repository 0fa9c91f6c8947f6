#include "server_emby/emby_connect_service.h"

#include <orvane_core/outside_json.h>

#include <QUrlQuery>

#include "orvane_net/server_url.h"
#include "server_core/client/request_helpers.h"
#include "server_core/network/auth_header.h"
#include "server_core/network/configure_server_client.h"

namespace orvane {
namespace {

constexpr std::chrono::seconds kConnectTimeout{15};

std::unique_ptr<HttpClient> makeClient(const QString& baseUrl)
{
    HttpBaseOptions options;
    options.baseUrl = baseUrl;
    options.connectTimeout = kConnectTimeout;
    options.receiveTimeout = kConnectTimeout;
    auto client = std::make_unique<HttpClient>(options);
    configureServerHttpClient(*client);
    return client;
}

// A body that arrived as text is trimmed and decoded; other bodies are used as decoded.
Json decodedAnswer(const HttpResponse& response, const char* what)
{
    if (!response.data.is_string())
        return response.data;
    const QString text = QString::fromStdString(response.data.get<std::string>()).trimmed();
    if (text.isEmpty())
        return Json(std::string());
    try {
        return parseOutsideOrderedJson(text.toStdString());
    } catch (const std::exception&) {
        throw EmbyConnectFormatError(std::string("Invalid Emby Connect ") + what + " response: expected JSON object");
    }
}

std::optional<Json> firstPresent(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (object.contains(key) && !object[key].is_null())
            return object[key];
    return std::nullopt;
}

QString textOf(const std::optional<Json>& value)
{
    return value ? jsonValueText(*value) : QString();
}

std::optional<QString> optionalText(const Json& object, std::initializer_list<const char*> keys)
{
    if (auto v = firstPresent(object, keys))
        return jsonValueText(*v);
    return std::nullopt;
}

} // namespace

QStringList EmbyConnectServer::candidateAddresses() const
{
    QStringList out;
    if (remoteAddress && !remoteAddress->trimmed().isEmpty())
        out << *remoteAddress;
    if (localAddress && !localAddress->trimmed().isEmpty())
        out << *localAddress;
    return out;
}

EmbyConnectServer EmbyConnectServer::fromJson(const Json& json)
{
    EmbyConnectServer s;
    if (!json.is_object())
        return s;
    s.accessKey = textOf(firstPresent(json, {"AccessKey", "ConnectAccessKey", "UserAccessToken"}));
    s.name = textOf(firstPresent(json, {"Name"}));
    s.remoteAddress = optionalText(json, {"Url", "Address"});
    s.localAddress = optionalText(json, {"LocalAddress", "LocalAddress1"});
    return s;
}

QString embyConnectFailureReasonText(EmbyConnectFailureReason reason)
{
    static const char* const names[] = {"invalidCredentials", "network", "invalidAuthResponse",
                                        "noLinkedServers", "noReachableAddress", "exchangeUnsupported",
                                        "invalidExchangeResponse", "unableToConnectServer", "unknown"};
    return QStringLiteral("EmbyConnectFailureReason.") + QLatin1String(names[int(reason)]);
}

QString embyConnectFailureMessage(EmbyConnectFailureReason reason, std::optional<int> status, const QString& detail)
{
    const QString networkText = QStringLiteral("Network error while contacting Emby Connect or the selected server");
    switch (reason) {
    case EmbyConnectFailureReason::invalidCredentials: return QStringLiteral("Invalid Emby Connect username or password");
    case EmbyConnectFailureReason::network:
        return status ? networkText + QStringLiteral(" (HTTP %1)").arg(*status) : networkText;
    case EmbyConnectFailureReason::invalidAuthResponse: return QStringLiteral("Invalid Emby Connect credentials");
    case EmbyConnectFailureReason::noLinkedServers: return QStringLiteral("No servers linked to this Emby Connect account");
    case EmbyConnectFailureReason::noReachableAddress: return QStringLiteral("No reachable address provided");
    case EmbyConnectFailureReason::exchangeUnsupported: return QStringLiteral("Server does not support Emby Connect exchange");
    case EmbyConnectFailureReason::invalidExchangeResponse:
        return QStringLiteral("Invalid response from server exchange endpoint");
    case EmbyConnectFailureReason::unableToConnectServer: return QStringLiteral("Unable to connect to ") + detail;
    case EmbyConnectFailureReason::unknown: return detail.isEmpty() ? networkText : detail;
    }
    return networkText;
}

EmbyConnectService::EmbyConnectService(DeviceInfo device, QString serviceUrl)
    : device_(std::move(device))
    , http_(makeClient(serviceUrl))
{
}

EmbyConnectService::~EmbyConnectService() = default;

QByteArray EmbyConnectService::applicationHeader() const
{
    return (device_.clientName + QLatin1Char('/') + device_.clientVersion).toUtf8();
}

QCoro::Task<EmbyConnectAuthResult> EmbyConnectService::authenticate(QString password, QString nameOrEmail)
{
    HttpRequestOptions request;
    request.method = "POST";
    request.path = QStringLiteral("user/authenticate");
    request.body = (QStringLiteral("nameOrEmail=") + queryEncode(nameOrEmail) + QStringLiteral("&rawpw=")
                    + queryEncode(password))
                       .toUtf8();
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setHeader("X-Application", applicationHeader());
    request.setHeader("Accept", "application/json");
    const HttpResponse response = co_await http_->fetch(std::move(request));

    const Json answer = decodedAnswer(response, "authenticate");
    if (!answer.is_object())
        throw EmbyConnectFormatError("Invalid Emby Connect authenticate response: expected JSON object");
    Json user = answer;
    if (auto u = firstPresent(answer, {"User", "user"})) {
        if (!u->is_object())
            throw ResponseTypeError("Emby Connect sign-in: the user is not a JSON object");
        user = *u;
    }
    EmbyConnectAuthResult result;
    result.accessToken = textOf(firstPresent(answer, {"AccessToken", "accessToken", "ConnectAccessToken", "connectAccessToken"}));
    result.user.id = textOf(firstPresent(user, {"Id", "UserId", "ConnectUserId", "connectUserId"}));
    result.user.name = textOf(firstPresent(user, {"Name", "Username"}));
    co_return result;
}

QCoro::Task<std::vector<EmbyConnectServer>> EmbyConnectService::getServers(QString connectAccessToken, QString connectUserId)
{
    HttpRequestOptions request;
    request.path = QStringLiteral("servers");
    request.addQuery(QStringLiteral("userId"), connectUserId);
    request.setHeader("X-Application", applicationHeader());
    request.setHeader("X-Connect-UserToken", connectAccessToken.toUtf8());
    request.setHeader("Accept", "application/json");
    const HttpResponse response = co_await http_->fetch(std::move(request));

    const Json answer = decodedAnswer(response, "servers");
    const Json* list = nullptr;
    if (answer.is_array())
        list = &answer;
    else if (answer.is_object()) {
        for (const char* key : {"Items", "Servers"}) {
            if (answer.contains(key) && !answer[key].is_null()) {
                list = &answer[key];
                break;
            }
        }
    }
    if (!list || !list->is_array())
        throw EmbyConnectFormatError("Invalid Emby Connect servers response: expected JSON array");
    std::vector<EmbyConnectServer> servers;
    for (const Json& entry : *list)
        if (entry.is_object())
            servers.push_back(EmbyConnectServer::fromJson(entry));
    co_return servers;
}

QList<QUrl> EmbyConnectService::exchangeCandidates(const QString& serverAddress)
{
    QString withSlash = serverAddress;
    if (!withSlash.endsWith(QLatin1Char('/')))
        withSlash += QLatin1Char('/');
    const QUrl base(withSlash);
    QUrl root = QUrl(serverAddress).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    root.setPath(QStringLiteral("/"));
    return {base.resolved(QUrl(QStringLiteral("Connect/Exchange"))),
            root.resolved(QUrl(QStringLiteral("emby/Connect/Exchange")))};
}

QString EmbyConnectService::baseUrlFromExchange(const QUrl& exchangeUrl)
{
    QUrl url = exchangeUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    QString path = url.path();
    static const QString tail = QStringLiteral("/Connect/Exchange");
    if (path.endsWith(tail, Qt::CaseInsensitive))
        path.chop(tail.size());
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    QString text = url.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QCoro::Task<EmbyConnectExchangeResult> EmbyConnectService::exchangeAt(QUrl candidate, QString accessKey, QString connectUserId)
{
    std::unique_ptr<HttpClient> client = makeClient(QString());
    struct CloseGuard {
        HttpClient& client;
        ~CloseGuard() { client.close(); }
    } guard{*client};

    HttpRequestOptions request;
    request.path = candidate.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    for (const auto& [key, value] : QUrlQuery(candidate).queryItems(QUrl::FullyDecoded))
        if (key != QLatin1String("format") && key != QLatin1String("ConnectUserId"))
            request.addQuery(key, value);
    request.addQuery(QStringLiteral("format"), QStringLiteral("json"));
    request.addQuery(QStringLiteral("ConnectUserId"), connectUserId);
    request.setHeader("X-Emby-Token", accessKey.toUtf8());
    request.setHeader("X-Application", applicationHeader());
    request.setHeader("Accept", "application/json");
    request.setHeader("X-Emby-Authorization", buildServerAuthorizationHeader(device_, kEmbyAuthScheme).toUtf8());
    const HttpResponse response = co_await client->fetch(std::move(request));

    const Json answer = decodedAnswer(response, "exchange");
    if (!answer.is_object())
        throw EmbyConnectFormatError("Invalid Emby Connect exchange response: expected JSON object");
    EmbyConnectExchangeResult result;
    result.localUserId = textOf(firstPresent(answer, {"LocalUserId", "localUserId"}));
    result.accessToken = textOf(firstPresent(answer, {"AccessToken", "accessToken"}));
    result.serverBaseUrl = baseUrlFromExchange(candidate);
    co_return result;
}

QCoro::Task<EmbyConnectExchangeResult> EmbyConnectService::exchange(QString accessKey, QString connectUserId,
                                                                     QString serverAddress)
{
    std::exception_ptr lastHttpFailure;
    std::exception_ptr lastFailure;
    for (const QUrl& candidate : exchangeCandidates(serverAddress)) {
        try {
            co_return co_await exchangeAt(candidate, accessKey, connectUserId);
        } catch (const HttpClientException&) {
            lastHttpFailure = std::current_exception();
            lastFailure = lastHttpFailure;
        } catch (...) {
            lastFailure = std::current_exception();
        }
    }
    std::rethrow_exception(lastHttpFailure ? lastHttpFailure : lastFailure);
}

} // namespace orvane
