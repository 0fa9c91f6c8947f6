#pragma once
// The active stream resolver: the stream resolver and play-session service of the server type
// of the client that playback currently uses, rebuilt whenever playback moves to another
// server's client. The pair itself (local-first resolver and local-aware player service over the
// per-server-type pair) belongs to the playback subsystem, which installs it through
// installStreamResolverPair; until then nothing is registered.
#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <memory>
#include <optional>

namespace orvane {

class MediaServerClient;
class ServiceLocator;

// The client the current pair was built for (none at start and after sign-out).
std::shared_ptr<MediaServerClient> activeResolverClient();
void clearActiveResolverClient();

// Keeps the pair when `client` is the same object the pair was built for and the pair is
// registered; otherwise drops the pair and builds one for the client.
void setActiveStreamResolver(ServiceLocator& locator, std::shared_ptr<MediaServerClient> client);

// Registration point of the playback subsystem: whether the MediaStreamResolver and the
// PlayerService are registered, and building and registering them for a client (answers
// whether it did).
bool streamResolverPairRegistered(ServiceLocator& locator);
bool installStreamResolverPair(ServiceLocator& locator, const std::shared_ptr<MediaServerClient>& client);

// The id of the season after `currentNumber` in a seasons answer ({"Items": [...]}): the season
// with the smallest number greater than the current one (number: "IndexNumber", else
// "ParentIndexNumber"; integers, truncated numbers or integer texts), the first in the server's
// order on a tie; seasons without an id or a number are skipped.
std::optional<QString> nextSeasonIdFrom(const nlohmann::ordered_json& seasons, int currentNumber);

} // namespace orvane
