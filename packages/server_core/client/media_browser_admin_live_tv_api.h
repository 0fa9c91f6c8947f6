#pragma once
// Live-TV administration over the Jellyfin and Emby HTTP API; the servers differ in some
// paths, methods and key spellings, which the flavour decides.
#include "server_core/api/admin_live_tv_api.h"
#include "server_core/network/http_client.h"
#include "server_core/client/media_browser_flavour.h"

namespace orvane {

class MediaBrowserAdminLiveTvApi : public AdminLiveTvApi {
public:
    MediaBrowserAdminLiveTvApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}

    QCoro::Task<std::vector<Json>> getTunerHostTypes() override;
    QCoro::Task<std::vector<Json>> discoverTuners() override;
    QCoro::Task<Json> addTunerHost(Json tunerHost) override;
    QCoro::Task<void> removeTunerHost(QString tunerHostId) override;
    QCoro::Task<Json> getDefaultListingProvider() override;
    QCoro::Task<Json> addListingProvider(Json provider, bool validateLogin = false, bool validateListings = false) override;
    QCoro::Task<void> removeListingProvider(QString providerId) override;
    QCoro::Task<std::vector<Json>> getListingProviderLineups(QString country, QString location, QString providerId) override;
    QCoro::Task<std::vector<Json>> getSchedulesDirectCountries() override;
    QCoro::Task<Json> getChannelMappingOptions(QString providerId) override;
    QCoro::Task<Json> setChannelMapping(QString providerId, QString tunerChannelId, QString providerChannelId) override;
    QCoro::Task<Json> getLiveTvConfiguration() override;
    QCoro::Task<void> updateLiveTvConfiguration(Json configuration) override;

    // Countries of a Schedules Direct answer: every region but "ZZZ", ordered by "fullName".
    static std::vector<Json> schedulesDirectCountries(const Json& answer);

private:
    QCoro::Task<Json> object(QString path, QueryPairs query = {});
    QCoro::Task<std::vector<Json>> list(QString path, QueryPairs query = {});

    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

} // namespace orvane
