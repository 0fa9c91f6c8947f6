#include "tarsel_panel.h"

#include <jellyfin_preference/store/preference_store.h>
#include <server_core/models/device_info.h>
#include <server_core/network/http_client.h>

#include <nlohmann/json.hpp>

#include <QUrl>

#include <array>
#include <utility>

namespace orvane {
namespace {

// Addresses under which the panel reports a tenant's servers, and their public addresses. This
// build serves no tenant, so nothing is translated.
constexpr std::array<std::pair<const char*, const char*>, 0> kPublicAddresses{};

} // namespace

QString tarselServerCacheKey(const QString& username)
{
    return QStringLiteral("tarsel_server_") + username.trimmed().toLower();
}

QString tarselPublicAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host() : QString();
    for (const auto& [reported, publicAddress] : kPublicAddresses) {
        if (!host.isEmpty() && host == QLatin1String(reported))
            return QString::fromLatin1(publicAddress);
    }
    return address;
}

QString tarselPanelAddress(const PreferenceStore& preferences)
{
    return preferences.getString(QString::fromLatin1(kTarselPanelAddressKey)).value_or(QString()).trimmed();
}

QCoro::Task<TarselPanelResult> tarselPanelLogin(QString panelAddress, DeviceInfo device, QString username,
                                                QString password)
{
    using Kind = TarselPanelResult::Kind;
    if (panelAddress.trimmed().isEmpty())
        co_return TarselPanelResult{};
    HttpBaseOptions options;
    options.baseUrl = panelAddress.trimmed();
    options.connectTimeout = std::chrono::seconds(15);
    options.receiveTimeout = std::chrono::seconds(45);
    options.validateStatus = [](int) { return true; };
    auto client = std::make_unique<HttpClient>(options);
    TarselPanelResult result;
    try {
        Json body = Json::object();
        body["username"] = username.toStdString();
        body["password"] = password.toStdString();
        body["appName"] = device.clientName.toStdString();
        body["appVersion"] = device.clientVersion.toStdString();
        const HttpResponse response = co_await client->post(QStringLiteral("/api/app/login"), {}, body);
        const Json answer = response.data.is_object() ? response.data : Json::object();
        switch (response.status) {
        case 200: {
            const auto it = answer.find("address");
            if (it != answer.end() && it->is_string() && !it->get<std::string>().empty())
                result = {Kind::TarselPanelServer, tarselPublicAddress(QString::fromStdString(it->get<std::string>())), {}};
            break;
        }
        case 400:
        case 401:
            result.kind = Kind::TarselPanelInvalidCredentials;
            break;
        case 426: {
            result.kind = Kind::TarselPanelOutdatedApp;
            const auto it = answer.find("message");
            if (it != answer.end() && !it->is_null())
                result.message = QString::fromStdString(it->get<std::string>()); // a non-text throws
            break;
        }
        case 429:
            result.kind = Kind::TarselPanelTooManyAttempts;
            break;
        default:
            break;
        }
    } catch (...) {
        result = TarselPanelResult{};
    }
    client.reset();
    co_return result;
}

} // namespace orvane
