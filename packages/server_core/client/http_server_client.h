#pragma once
// HttpServerClient: the connection state every server client keeps (one HTTP client, the device
// identity, the base address, the access token and the signed-in user) and the API objects it
// creates on first use and keeps for its lifetime.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "server_core/api/media_server_client.h"
#include "server_core/network/http_client.h"

namespace orvane {

class HttpServerClient : public MediaServerClient {
public:
    ~HttpServerClient() override;

    QString baseUrl() const override { return baseUrl_; }
    // Later requests go to `url`.
    void setBaseUrl(const QString& url) override;
    std::optional<QString> accessToken() const override { return accessToken_; }
    // Registers the token with the session secrets (the logs mask it) in place of the previous one.
    void setAccessToken(std::optional<QString> token) override;
    std::optional<QString> userId() const override { return userId_; }
    void setUserId(std::optional<QString> id) override { userId_ = std::move(id); }
    const DeviceInfo& deviceInfo() const override { return device_; }
    void dispose() override;

    HttpClient& httpClient() { return *http_; }
    // The signed-in user's id; throws StateError("userId not configured") when there is none.
    QString requireUserId() const;
    // Readers of the current state, for API objects that must follow later changes.
    std::function<QString()> userIdProvider() const;
    std::function<QString()> baseUrlProvider() const;
    std::function<std::optional<QString>()> tokenProvider() const;

protected:
    // The subclass creates http_ in its constructor, with its own options and interceptors.
    HttpServerClient(const QString& baseUrl, DeviceInfo device);

    // The API object kept in `slot`, made on first use from `args` (by default this client's
    // HTTP client) and kept for the client's lifetime.
    template <typename Api, typename... Args>
    Api& lazyApi(std::unique_ptr<Api>& slot, Args&&... args)
    {
        if (!slot) {
            if constexpr (sizeof...(Args) == 0)
                slot = std::make_unique<Api>(*http_);
            else
                slot = std::make_unique<Api>(std::forward<Args>(args)...);
        }
        return *slot;
    }

    std::unique_ptr<HttpClient> http_;
    DeviceInfo device_;
    QString baseUrl_;
    std::optional<QString> accessToken_;
    std::optional<QString> userId_;
};

// The log lines of a server client's traffic, with credentials kept out of the address:
// "→ GET <url>", "← 200 GET <url>", and "✗ GET <url> (<status or kind>)" at error level with
// `message` as its detail.
void logServerRequest(const HttpRequestOptions& request);
void logServerResponse(const HttpResponse& response);
void logServerFailure(const HttpClientException& failure, const QString& message);

} // namespace orvane
