#pragma once
// Server address normalisation and authenticated URLs.
//
// Every comparison, storage key and client lookup of a server address uses the output of
// normalizeServerBaseUrl, so addresses typed in different shapes compare as plain text.
#include <QString>
#include <optional>

#include "orvane_net/server_type.h"

namespace orvane {

QString normalizeServerBaseUrl(const QString& text);

// True when the stored reference is the server's identifier, or an older record that stored
// the server's address (contains "://") and normalises to the server's base address.
bool isStoredServer(const QString& storedReference, const QString& baseUrl, const QString& serverId);

// The answered address with its host shown in Unicode when the user typed an
// internationalised host; none otherwise.
std::optional<QString> serverDisplayAddress(const QString& typed, const QString& answered);

// "<base>/web/#/quickconnect?code=<code>", or none when base or code is empty.
std::optional<QString> quickConnectApprovalUrl(const QString& baseUrl, const QString& code);

// What tokenAuthedUrl needs of a server client.
struct TokenAuthSource {
    QString baseUrl;                      // the client's (normalised) base address
    std::optional<QString> accessToken;   // none before sign-in
    ServerType serverType = ServerType::jellyfin;
};

// Appends the access token (ApiKey / api_key / X-Plex-Token by server type) to a URL of the
// server's own origin. A URL of any other origin is returned unchanged, so a token never
// leaves for a third-party host.
std::optional<QString> tokenAuthedUrl(const TokenAuthSource& client, const std::optional<QString>& url);

// Query-value encoding: UTF-8, unreserved characters kept, space as "+", others "%XX".
QString queryEncode(const QString& text);

// The port a scheme uses when none is named (80 for http/ws, 443 for https/wss, 21 for ftp),
// or -1 when the scheme has no known default.
int defaultPortForScheme(const QString& scheme);

} // namespace orvane
