#include "server_core/client/media_browser_admin_live_tv_api.h"

#include <algorithm>

#include "server_core/client/request_helpers.h"
#include <nlohmann/json.hpp>

namespace orvane {

using request::Query;

QCoro::Task<Json> MediaBrowserAdminLiveTvApi::object(QString path, QueryPairs query)
{
    const HttpResponse r = co_await http_.get(path, std::move(query));
    co_return request::objectOrEmpty(r.data);
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminLiveTvApi::list(QString path, QueryPairs query)
{
    const HttpResponse r = co_await http_.get(path, std::move(query));
    co_return request::objectsOrEmpty(r.data);
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminLiveTvApi::getTunerHostTypes()
{
    co_return co_await list(QStringLiteral("/LiveTv/TunerHosts/Types"));
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminLiveTvApi::discoverTuners()
{
    Query q;
    if (!flavour_.isEmby())
        q.flag(QStringLiteral("NewDevicesOnly"), true);
    co_return co_await list(QStringLiteral("/LiveTv/Tuners/Discover"), q);
}

QCoro::Task<Json> MediaBrowserAdminLiveTvApi::addTunerHost(Json tunerHost)
{
    const HttpResponse r = co_await http_.post(QStringLiteral("/LiveTv/TunerHosts"), {}, tunerHost);
    co_return request::objectOrEmpty(r.data);
}

QCoro::Task<void> MediaBrowserAdminLiveTvApi::removeTunerHost(QString tunerHostId)
{
    if (flavour_.isEmby())
        co_await http_.post(QStringLiteral("/LiveTv/TunerHosts/Delete"), Query().text(QStringLiteral("Id"), tunerHostId));
    else
        co_await http_.del(QStringLiteral("/LiveTv/TunerHosts"), Query().text(QStringLiteral("id"), tunerHostId));
}

QCoro::Task<Json> MediaBrowserAdminLiveTvApi::getDefaultListingProvider()
{
    co_return co_await object(QStringLiteral("/LiveTv/ListingProviders/Default"));
}

QCoro::Task<Json> MediaBrowserAdminLiveTvApi::addListingProvider(Json provider, bool validateLogin, bool validateListings)
{
    Query q;
    if (validateLogin)
        q.flag(QStringLiteral("ValidateLogin"), true);
    if (validateListings)
        q.flag(QStringLiteral("ValidateListings"), true);
    const HttpResponse r = co_await http_.post(QStringLiteral("/LiveTv/ListingProviders"), q, provider);
    co_return request::objectOrEmpty(r.data);
}

QCoro::Task<void> MediaBrowserAdminLiveTvApi::removeListingProvider(QString providerId)
{
    if (flavour_.isEmby())
        co_await http_.post(QStringLiteral("/LiveTv/ListingProviders/Delete"), Query().text(QStringLiteral("Id"), providerId));
    else
        co_await http_.del(QStringLiteral("/LiveTv/ListingProviders"), Query().text(QStringLiteral("id"), providerId));
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminLiveTvApi::getListingProviderLineups(QString country, QString location,
                                                                                     QString providerId)
{
    Query q;
    if (!providerId.isEmpty())
        q.text(QStringLiteral("Id"), providerId);
    else if (flavour_.isEmby())
        q.text(QStringLiteral("Type"), QStringLiteral("embygn"));
    q.text(QStringLiteral("Location"), location).text(QStringLiteral("Country"), country);
    co_return co_await list(QStringLiteral("/LiveTv/ListingProviders/Lineups"), q);
}

std::vector<Json> MediaBrowserAdminLiveTvApi::schedulesDirectCountries(const Json& answer)
{
    std::vector<Json> out;
    if (!answer.is_object())
        return out;
    for (const auto& [region, countries] : answer.items()) {
        if (region == "ZZZ" || !countries.is_array())
            continue;
        for (const Json& c : countries)
            if (c.is_object())
                out.push_back(c);
    }
    auto nameOf = [](const Json& c) {
        return (c.contains("fullName") && !c["fullName"].is_null()) ? jsonValueText(c["fullName"]).toStdU16String()
                                                                     : std::u16string();
    };
    std::stable_sort(out.begin(), out.end(), [&](const Json& a, const Json& b) { return nameOf(a) < nameOf(b); });
    return out;
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminLiveTvApi::getSchedulesDirectCountries()
{
    if (flavour_.isEmby())
        throw UnsupportedOperationError("Emby has no Schedules Direct provider");
    const HttpResponse r = co_await http_.get(QStringLiteral("/LiveTv/ListingProviders/SchedulesDirect/Countries"));
    co_return schedulesDirectCountries(r.data);
}

QCoro::Task<Json> MediaBrowserAdminLiveTvApi::getChannelMappingOptions(QString providerId)
{
    co_return co_await object(QStringLiteral("/LiveTv/ChannelMappingOptions"),
                              Query().text(flavour_.param("providerId"), providerId));
}

QCoro::Task<Json> MediaBrowserAdminLiveTvApi::setChannelMapping(QString providerId, QString tunerChannelId,
                                                                QString providerChannelId)
{
    Json body = Json::object();
    Query q;
    if (flavour_.isEmby())
        q.text(QStringLiteral("ProviderId"), providerId);
    else
        body["ProviderId"] = providerId.toStdString();
    body["TunerChannelId"] = tunerChannelId.toStdString();
    body["ProviderChannelId"] = providerChannelId.toStdString();
    const HttpResponse r = co_await http_.post(QStringLiteral("/LiveTv/ChannelMappings"), q, body);
    co_return request::objectOrEmpty(r.data);
}

QCoro::Task<Json> MediaBrowserAdminLiveTvApi::getLiveTvConfiguration()
{
    co_return co_await object(QStringLiteral("/System/Configuration/livetv"));
}

QCoro::Task<void> MediaBrowserAdminLiveTvApi::updateLiveTvConfiguration(Json configuration)
{
    co_await http_.post(QStringLiteral("/System/Configuration/livetv"), {}, configuration);
}

} // namespace orvane
