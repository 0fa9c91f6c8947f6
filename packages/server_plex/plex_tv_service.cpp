#include "server_plex/plex_tv_service.h"

#include <QUrl>

#include "orvane_net/server_url.h"
#include "server_core/network/configure_server_client.h"
#include "server_plex/api/plex_shared_result.h"
#include "server_plex/plex_json.h"
#include "server_plex/plex_media_server_client.h"

namespace orvane {

using namespace plexjson;

namespace {

std::unique_ptr<HttpClient> makeClient(std::chrono::milliseconds timeout, bool limitRequests, const DeviceInfo& device,
                                       Clock* clock)
{
    HttpBaseOptions base;
    base.connectTimeout = timeout;
    base.receiveTimeout = timeout;
    base.followRedirects = true;
    auto client = std::make_unique<HttpClient>(base);
    if (clock)
        client->setClock(*clock);
    configureServerHttpClient(*client, std::nullopt, limitRequests);
    client->addInterceptor(redirectInterceptor(*client));
    client->addInterceptor(plexIdentityInterceptor(*client, plexIdentity(device), {}));
    return client;
}

QString requiredText(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    if (!v || !v->is_string())
        throw ResponseTypeError(std::string("Plex answer without a text \"") + key + "\"");
    return q(v->get<std::string>());
}

std::int64_t requiredInt(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    if (!v || !v->is_number_integer())
        throw ResponseTypeError(std::string("Plex answer without an integer \"") + key + "\"");
    return v->get<std::int64_t>();
}

} // namespace

PlexServer PlexServer::fromJson(const Json& r)
{
    PlexServer server;
    server.clientIdentifier = jsonText(r, "clientIdentifier").value_or(QString());
    server.name = jsonText(r, "name").value_or(QString());
    server.version = jsonText(r, "productVersion").value_or(QString()).section(QLatin1Char('-'), 0, 0);
    server.accessToken = jsonText(r, "accessToken").value_or(QString());
    std::vector<Json> entries = maps(r, "connections", false);
    auto rank = [](const Json& c) {
        if (jsonFlag(c, "relay"))
            return 2;
        return jsonFlag(c, "local") ? 0 : 1;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Json& a, const Json& b) { return rank(a) < rank(b); });
    const bool httpsRequired = jsonFlag(r, "httpsRequired");
    for (const Json& c : entries) {
        const auto uri = jsonText(c, "uri");
        if (!uri)
            continue;
        const QString address = textForm(c, "address") + QLatin1Char(':') + textForm(c, "port");
        server.connections.push_back({address, *uri});
        if (!httpsRequired && rank(c) == 0 && uri->startsWith(QLatin1String("https:")) && jsonText(c, "address")) {
            QUrl plain(*uri);
            plain.setScheme(QStringLiteral("http"));
            plain.setHost(*jsonText(c, "address"));
            plain.setPath(QString());
            server.connections.push_back({address, plain.toString(QUrl::FullyEncoded)});
        }
    }
    return server;
}

PlexTvService::PlexTvService(DeviceInfo device, PlexServiceAddresses services, Clock* clock)
    : device_(std::move(device))
    , services_(std::move(services))
    , clock_(clock ? clock : &defaultClock())
{
    main_ = makeClient(std::chrono::seconds(15), true, device_, clock);
    probe_ = makeClient(std::chrono::seconds(4), false, device_, clock);
}

PlexTvService::~PlexTvService() = default;

HttpRequestOptions PlexTvService::request(QByteArray method, const QString& base, const QString& path,
                                          const std::optional<QString>& token) const
{
    HttpRequestOptions o;
    o.method = std::move(method);
    o.path = base + path;
    if (token)
        o.setHeader("X-Plex-Token", token->toUtf8());
    return o;
}

QCoro::Task<PlexPin> PlexTvService::createPin()
{
    const HttpResponse r = co_await main_->fetch(request("POST", services_.account, QStringLiteral("/api/v2/pins")));
    PlexPin pin;
    pin.id = requiredInt(r.data, "id");
    pin.code = requiredText(r.data, "code");
    pin.expiresAt = clock_->wallNow().toLocalTime().addSecs(requiredInt(r.data, "expiresIn"));
    co_return pin;
}

QCoro::Task<std::optional<QString>> PlexTvService::checkPin(std::int64_t pinId)
{
    const HttpResponse r =
        co_await main_->fetch(request("GET", services_.account, QStringLiteral("/api/v2/pins/") + QString::number(pinId)));
    co_return jsonText(r.data, "authToken");
}

QCoro::Task<QString> PlexTvService::signIn(QString login, QString password, std::optional<QString> verificationCode)
{
    HttpRequestOptions o = request("POST", services_.account, QStringLiteral("/api/v2/users/signin"));
    QString body = QStringLiteral("login=") + queryEncode(login) + QStringLiteral("&password=") + queryEncode(password)
        + QStringLiteral("&rememberMe=true");
    if (verificationCode)
        body += QStringLiteral("&verificationCode=") + queryEncode(*verificationCode);
    o.body = body.toUtf8();
    o.setHeader("Content-Type", "application/x-www-form-urlencoded");
    const HttpResponse r = co_await main_->fetch(std::move(o));
    co_return requiredText(r.data, "authToken");
}

QCoro::Task<PlexAccount> PlexTvService::getAccount(QString token)
{
    const HttpResponse r = co_await main_->fetch(request("GET", services_.account, QStringLiteral("/api/v2/user"), token));
    PlexAccount account;
    account.id = requiredText(r.data, "uuid");
    account.name = jsonText(r.data, "title") ? requiredText(r.data, "title") : requiredText(r.data, "username");
    co_return account;
}

QCoro::Task<std::vector<PlexServer>> PlexTvService::getServers(QString token)
{
    HttpRequestOptions o = request("GET", services_.resources, QStringLiteral("/api/v2/resources"), token);
    o.query = {{QStringLiteral("includeHttps"), QStringLiteral("1")}, {QStringLiteral("includeRelay"), QStringLiteral("1")}};
    const HttpResponse r = co_await main_->fetch(std::move(o));
    std::vector<PlexServer> servers;
    if (!r.data.is_array())
        co_return servers;
    for (const Json& resource : r.data) {
        if (!resource.is_object())
            continue;
        if (!jsonText(resource, "provides").value_or(QString()).contains(QLatin1String("server")))
            continue;
        servers.push_back(PlexServer::fromJson(resource));
    }
    co_return servers;
}

QCoro::Task<std::vector<PlexHomeUser>> PlexTvService::getHomeUsers(QString token)
{
    const HttpResponse r = co_await main_->fetch(request("GET", services_.account, QStringLiteral("/api/v2/home/users"), token));
    std::vector<PlexHomeUser> users;
    for (const Json& u : maps(r.data, "users", false)) {
        const auto id = jsonText(u, "uuid");
        const auto name = jsonText(u, "title");
        if (id && name)
            users.push_back({jsonFlag(u, "protected"), *id, *name});
    }
    co_return users;
}

QCoro::Task<std::optional<QString>> PlexTvService::switchHomeUser(QString token, QString userId, std::optional<QString> pin)
{
    HttpRequestOptions o = request("POST", services_.account,
                                   QStringLiteral("/api/v2/home/users/") + pathSegment(userId) + QStringLiteral("/switch"), token);
    if (pin)
        o.query = {{QStringLiteral("pin"), *pin}};
    try {
        const HttpResponse r = co_await main_->fetch(std::move(o));
        co_return requiredText(r.data, "authToken");
    } catch (const HttpClientException& e) {
        if (plexWrongPin(e))
            co_return std::nullopt;
        throw;
    }
}

std::optional<std::int64_t> PlexTvService::plexErrorCode(const std::exception& error)
{
    const auto* failure = dynamic_cast<const HttpClientException*>(&error);
    if (!failure || !failure->response())
        return std::nullopt;
    const Json& body = failure->response()->data;
    const Json* errors = jsonField(body, "errors");
    if (!errors || !errors->is_array() || errors->empty() || !errors->front().is_object())
        return std::nullopt;
    return jsonInt(errors->front(), "code");
}

bool PlexTvService::plexNeedsVerificationCode(const std::exception& error)
{
    return plexErrorCode(error) == 1029;
}

bool PlexTvService::plexWrongPin(const std::exception& error)
{
    return plexErrorCode(error) == 1041;
}

QCoro::Task<std::optional<QString>> PlexTvService::machineIdAt(QString address)
{
    auto result = std::make_shared<SharedResult<std::optional<QString>>>();
    // The whole probe is bounded by 4 s on the clock, whatever the connection does.
    ScopedTimer deadline = clock_->schedule(std::chrono::seconds(4), [result] {
        if (!result->done())
            result->set(std::nullopt);
    });
    [](HttpClient* probe, QString url, std::shared_ptr<SharedResult<std::optional<QString>>> result) -> QCoro::Task<void> {
        std::optional<QString> id;
        try {
            HttpRequestOptions o;
            o.path = url;
            const HttpResponse r = co_await probe->fetch(std::move(o));
            const Json c = plexContainerOf(r.data);
            id = jsonText(c, "machineIdentifier");
        } catch (const std::exception&) {
        }
        if (!result->done())
            result->set(id);
    }(probe_.get(), address + QStringLiteral("/identity"), result);
    co_return co_await result;
}

namespace {

// The state of a first-answering walk, shared by the probes, the grace timer and the walker.
struct Race {
    std::vector<bool> finished;
    std::vector<bool> succeeded;
    bool graceStarted = false;
    bool graceEnded = false;
    ScopedTimer grace;
    std::coroutine_handle<> walker;

    void changed()
    {
        if (auto h = std::exchange(walker, {}))
            QTimer::singleShot(0, [h] { h.resume(); });
    }
    struct Change {
        Race* race;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { race->walker = h; }
        void await_resume() const noexcept {}
    };
};

} // namespace

QCoro::Task<std::optional<QString>> PlexTvService::findReachableUri(QStringList candidates, QString machineId)
{
    if (candidates.isEmpty())
        co_return std::nullopt;
    auto race = std::make_shared<Race>();
    race->finished.assign(std::size_t(candidates.size()), false);
    race->succeeded.assign(std::size_t(candidates.size()), false);
    Clock* clock = clock_;
    for (int i = 0; i < candidates.size(); ++i) {
        [](PlexTvService* self, std::shared_ptr<Race> race, Clock* clock, int i, QString uri, QString expected) -> QCoro::Task<void> {
            const auto id = co_await self->machineIdAt(uri);
            race->finished[std::size_t(i)] = true;
            if (id == expected) {
                race->succeeded[std::size_t(i)] = true;
                if (!race->graceStarted) {
                    race->graceStarted = true;
                    std::weak_ptr<Race> weak = race;
                    race->grace = clock->schedule(std::chrono::seconds(1), [weak] {
                        if (auto r = weak.lock()) {
                            r->graceEnded = true;
                            r->changed();
                        }
                    });
                }
            }
            race->changed();
        }(this, race, clock, i, candidates[i], machineId);
    }
    for (int i = 0; i < candidates.size(); ++i) {
        while (!race->finished[std::size_t(i)] && !race->graceEnded)
            co_await Race::Change{race.get()};
        if (race->succeeded[std::size_t(i)])
            co_return candidates[i];
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> PlexTvService::findServerAt(QString address)
{
    const QStringList candidates = plexAddressCandidates(address);
    std::vector<QCoro::Task<std::optional<QString>>> probes;
    for (const QString& c : candidates)
        probes.push_back(machineIdAt(c));
    std::optional<QString> found;
    for (int i = 0; i < candidates.size(); ++i) {
        const auto id = co_await std::move(probes[std::size_t(i)]);
        if (id && !found)
            found = candidates[i];
    }
    co_return found;
}

QStringList PlexTvService::plexAddressCandidates(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QLatin1String("://")))
        text = QStringLiteral("http://") + text;
    const QString normalised = normalizeServerBaseUrl(text);
    const QUrl url(normalised);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QStringList out;
    if (url.port() == -1) {
        QUrl withPort(url);
        withPort.setPort(32400);
        out << withPort.toString(QUrl::FullyEncoded);
    }
    out << normalised;
    return out;
}

} // namespace orvane
