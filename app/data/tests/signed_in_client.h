#pragma once
// A Jellyfin client signed in as "u1" against a loopback fake server, for the library data tests.
#include "server_core/tests/server_test_support.h"
#include "server_jellyfin/jellyfin_media_server_client.h"

#include <memory>

namespace orvane::testing {

inline std::shared_ptr<JellyfinMediaServerClient> signedInJellyfin(const FakeHttpServer& server)
{
    auto client = std::make_shared<JellyfinMediaServerClient>(QString::fromStdString(server.origin()), testDevice());
    client->setAccessToken(QStringLiteral("tok"));
    client->setUserId(QStringLiteral("u1"));
    return client;
}

} // namespace orvane::testing
