#include "app/di/active_stream_resolver.h"

#include "app/di/service_locator.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace orvane {
namespace {

std::shared_ptr<MediaServerClient>& resolverClient()
{
    static std::shared_ptr<MediaServerClient> client;
    return client;
}

std::optional<long long> seasonNumber(const nlohmann::ordered_json& value)
{
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return std::nullopt;
        return static_cast<long long>(std::trunc(number));
    }
    if (value.is_string()) {
        bool ok = false;
        const long long parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

QString idText(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return {};
}

} // namespace

std::shared_ptr<MediaServerClient> activeResolverClient()
{
    return resolverClient();
}

void clearActiveResolverClient()
{
    resolverClient().reset();
}

bool streamResolverPairRegistered(ServiceLocator&)
{
    return false;
}

bool installStreamResolverPair(ServiceLocator&, const std::shared_ptr<MediaServerClient>&)
{
    return false;
}

void setActiveStreamResolver(ServiceLocator& locator, std::shared_ptr<MediaServerClient> client)
{
    if (client && client == resolverClient() && streamResolverPairRegistered(locator))
        return;
    if (installStreamResolverPair(locator, client))
        resolverClient() = std::move(client);
}

std::optional<QString> nextSeasonIdFrom(const nlohmann::ordered_json& seasons, int currentNumber)
{
    if (!seasons.is_object())
        return std::nullopt;
    const auto items = seasons.find("Items");
    if (items == seasons.end() || !items->is_array())
        return std::nullopt;
    std::optional<long long> best;
    QString bestId;
    for (const auto& season : *items) {
        if (!season.is_object())
            continue;
        const QString id = season.contains("Id") ? idText(season["Id"]) : QString();
        if (id.isEmpty())
            continue;
        std::optional<long long> number;
        if (season.contains("IndexNumber") && !season["IndexNumber"].is_null())
            number = seasonNumber(season["IndexNumber"]);
        else if (season.contains("ParentIndexNumber"))
            number = seasonNumber(season["ParentIndexNumber"]);
        if (!number || *number <= currentNumber)
            continue;
        if (!best || *number < *best) {
            best = number;
            bestId = id;
        }
    }
    if (!best)
        return std::nullopt;
    return bestId;
}

} // namespace orvane
