#include "server_core/network/server_probe.h"

#include <orvane_core/outside_json.h>

#include "server_core/network/configure_server_client.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

const QString kProbePaths[] = {QStringLiteral("/System/Info/Public"), QStringLiteral("/emby/System/Info/Public")};

std::optional<Json> asJsonMap(const Json& body)
{
    if (body.is_object())
        return body;
    if (body.is_string()) {
        try {
            Json decoded = parseOutsideOrderedJson(body.get_ref<const std::string&>());
            if (decoded.is_object())
                return decoded;
        } catch (const OutsideJsonError&) {
        }
    }
    return std::nullopt;
}

QString resolveBaseUrl(const QUrl& address)
{
    QString path = address.path(QUrl::FullyEncoded);
    if (path.toLower().endsWith(kProbePaths[0].toLower()))
        path.chop(kProbePaths[0].size());
    if (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    return address.scheme() + QStringLiteral("://") + address.authority(QUrl::FullyEncoded) + path;
}

std::optional<QString> optionalText(const Json& map, const char* key)
{
    if (!map.contains(key) || map[key].is_null())
        return std::nullopt;
    if (!map[key].is_string())
        throw ResponseTypeError(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(map[key].get<std::string>());
}

QCoro::Task<std::optional<ServerProbeResult>> probePath(HttpClient& client, QString url)
{
    QUrl current(url, QUrl::TolerantMode);
    HttpRequestOptions first;
    first.path = url;
    HttpResponse answer = co_await client.fetch(first);
    int redirects = 0;
    while ((answer.status == 301 || answer.status == 302 || answer.status == 307 || answer.status == 308)
           && redirects < 5) {
        const QByteArray location = answer.header("Location").value_or(QByteArray());
        if (location.isEmpty())
            break;
        current = answer.request.resolvedUrl.resolved(QUrl::fromEncoded(location));
        HttpRequestOptions next;
        next.path = current.toString(QUrl::FullyEncoded);
        answer = co_await client.fetch(next);
        ++redirects;
    }
    if (answer.status < 200 || answer.status > 299)
        co_return std::nullopt;
    const auto map = asJsonMap(answer.data);
    if (!map)
        co_return std::nullopt;
    const auto product = optionalText(*map, "ProductName");
    const auto version = optionalText(*map, "Version");
    co_return ServerProbeResult{*map, detectServerType(product, version), resolveBaseUrl(answer.request.resolvedUrl)};
}

} // namespace

ServerType detectServerType(const std::optional<QString>& productName, const std::optional<QString>& version)
{
    if (productName) {
        const QString lower = productName->toLower();
        if (lower.contains(QLatin1String("jellyfin")))
            return ServerType::jellyfin;
        if (lower.contains(QLatin1String("emby")))
            return ServerType::emby;
    }
    if (!version)
        return ServerType::jellyfin;
    const QStringList parts = version->split(QLatin1Char('.'));
    bool ok = false;
    const int major = parts.value(0).toInt(&ok);
    if (ok && parts.size() >= 4 && major < 10)
        return ServerType::emby;
    return ServerType::jellyfin;
}

QCoro::Task<std::optional<ServerProbeResult>> probeServerPublicInfo(HttpClient& client, QString address)
{
    if (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    std::optional<HttpClientException> remembered;
    for (const QString& path : kProbePaths) {
        try {
            auto result = co_await probePath(client, address + path);
            if (result)
                co_return result;
        } catch (const HttpClientException& e) {
            remembered = e;
        }
    }
    if (remembered)
        throw *remembered;
    co_return std::nullopt;
}

std::unique_ptr<HttpClient> createProbeHttpClient()
{
    HttpBaseOptions base;
    base.connectTimeout = std::chrono::seconds(10);
    base.receiveTimeout = std::chrono::seconds(15);
    base.followRedirects = false;
    base.validateStatus = [](int s) { return s < 400; };
    auto client = std::make_unique<HttpClient>(base);
    configureServerHttpClient(*client);
    return client;
}

} // namespace orvane
