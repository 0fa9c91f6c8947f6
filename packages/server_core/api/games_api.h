#pragma once
// GamesApi: the server companion's games library, reached through a Jellyfin or Emby client's
// own HTTP client. Its operations arrive with the games screens; until then a client answers
// a games API only when the application has installed a maker for it.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "orvane_net/server_type.h"

namespace orvane {

class HttpClient;

class GamesApi {
public:
    virtual ~GamesApi() = default;
};

// Makes the games API of one client: its HTTP client, readers of its current base address and
// access token (read at each use), and the kind of server.
using GamesApiMaker = std::function<std::unique_ptr<GamesApi>(
    HttpClient& http, std::function<QString()> baseUrl, std::function<std::optional<QString>()> accessToken,
    ServerType serverType)>;

// The process-wide maker; an empty function removes it. Clients made earlier use the maker of
// the moment when their games API is first asked for.
void setGamesApiMaker(GamesApiMaker maker);
const GamesApiMaker& gamesApiMaker();

} // namespace orvane
