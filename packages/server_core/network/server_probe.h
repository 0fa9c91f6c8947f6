#pragma once
// Finds out whether a Jellyfin or an Emby server answers at an address, and under which base.
#include <QCoroTask>
#include <QString>
#include <optional>

#include "orvane_net/json_fields.h"
#include "orvane_net/server_type.h"
#include "server_core/network/http_client.h"
#include <nlohmann/json.hpp>

namespace orvane {

struct ServerProbeResult {
    Json publicInfo;
    ServerType serverType = ServerType::jellyfin;
    QString baseUrl;
};

// The kind of server from its product name and version (never plex).
ServerType detectServerType(const std::optional<QString>& productName, const std::optional<QString>& version);

// `client` must not follow redirects itself and must hand over statuses below 400 as answers.
QCoro::Task<std::optional<ServerProbeResult>> probeServerPublicInfo(HttpClient& client, QString address);

// A client set up for probing (10 s connect, 15 s receive, no authorization header).
std::unique_ptr<HttpClient> createProbeHttpClient();

} // namespace orvane
