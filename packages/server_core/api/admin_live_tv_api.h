#pragma once
// Live-TV administration: tuner hosts, tuner discovery, guide listing providers and their
// line-ups, channel mappings and the live-TV configuration document. Unexpected answer shapes
// become an empty map or list.
#include <QCoroTask>
#include <QString>
#include <functional>
#include <vector>

#include "orvane_net/json_fields.h"
#include <nlohmann/json.hpp>

namespace orvane {

class AdminLiveTvApi {
public:
    virtual ~AdminLiveTvApi() = default;

    virtual QCoro::Task<std::vector<Json>> getTunerHostTypes() = 0;
    virtual QCoro::Task<std::vector<Json>> discoverTuners() = 0;
    virtual QCoro::Task<Json> addTunerHost(Json tunerHost) = 0;
    virtual QCoro::Task<void> removeTunerHost(QString tunerHostId) = 0;
    virtual QCoro::Task<Json> getDefaultListingProvider() = 0;
    virtual QCoro::Task<Json> addListingProvider(Json provider, bool validateLogin = false, bool validateListings = false) = 0;
    virtual QCoro::Task<void> removeListingProvider(QString providerId) = 0;
    virtual QCoro::Task<std::vector<Json>> getListingProviderLineups(QString country, QString location, QString providerId) = 0;
    virtual QCoro::Task<std::vector<Json>> getSchedulesDirectCountries() = 0;
    virtual QCoro::Task<Json> getChannelMappingOptions(QString providerId) = 0;
    virtual QCoro::Task<Json> setChannelMapping(QString providerId, QString tunerChannelId, QString providerChannelId) = 0;
    virtual QCoro::Task<Json> getLiveTvConfiguration() = 0;
    virtual QCoro::Task<void> updateLiveTvConfiguration(Json configuration) = 0;

    // The two configuration operations as plain function values bound to this object.
    std::function<QCoro::Task<Json>()> liveTvConfigurationLoader()
    {
        return [this] { return getLiveTvConfiguration(); };
    }
    std::function<QCoro::Task<void>(Json)> liveTvConfigurationSaver()
    {
        return [this](Json c) { return updateLiveTvConfiguration(std::move(c)); };
    }
};

} // namespace orvane
