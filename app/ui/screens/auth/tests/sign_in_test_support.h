#pragma once
// The sign-in screens' test world: the session world of the sign-in tests (stores in a private
// folder, secrets in memory, real repositories) plus a loopback fake Jellyfin server, a PIN
// gate that answers as told, and the router's go recorded as a list of locations.
#include "app/auth/tests/session_test_support.h"

#include "app/auth/repositories/auth_repository.h"
#include "app/auth/repositories/server_user_repository.h"
#include "app/ui/screens/auth/sign_in_services.h"

#include <fake_http/fake_http_server.h>

#include <QSet>

#include <string>

namespace orvane::testing {

// A Jellyfin server: public info, two public users (Ann with a password, Kid without), sign-in
// by name for Ann/"secret" and Kid/"", the session routes and Quick Connect.
class FakeJellyfin {
public:
    explicit FakeJellyfin(std::string name = "Den")
    {
        http.on("GET", "/System/Info/Public")
            .respond(Response::json(R"({"ServerName":")" + name + R"(","Version":"10.9.2","ProductName":"Jellyfin Server","Id":"jf1"})"));
        http.on("GET", "/Users/Public")
            .respond(Response::json(R"([{"Id":"u1","Name":"Ann","HasPassword":true,"PrimaryImageTag":"t1"},)"
                                    R"({"Id":"u2","Name":"Kid","HasPassword":false}])"));
        http.on("POST", "/Users/AuthenticateByName").handle([](const RecordedRequest& r) {
            if (r.body.find(R"("Username":"Ann")") != std::string::npos && r.body.find(R"("Pw":"secret")") != std::string::npos)
                return Response::json(R"({"AccessToken":"tok-ann","User":{"Id":"u1","Name":"Ann","Policy":{"IsAdministrator":false}}})");
            if (r.body.find(R"("Username":"Kid")") != std::string::npos && r.body.find(R"("Pw":"")") != std::string::npos)
                return Response::json(R"({"AccessToken":"tok-kid","User":{"Id":"u2","Name":"Kid","Policy":{}}})");
            return Response::text("Invalid user or password").setStatus(401);
        });
        http.on("GET", "/Users/Me").respond(Response::json(R"({"Id":"u1","Name":"Ann","Policy":{"IsAdministrator":false}})"));
        http.on("POST", "/Sessions/Capabilities/Full").respond(Response::status(204));
        http.on("POST", "/Sessions/Logout").respond(Response::status(204));
        http.on("POST", "/QuickConnect/Initiate").respond(Response::json(R"({"Code":"123456","Secret":"qc-secret"})"));
        http.on("GET", "/QuickConnect/Connect").respond(Response::json(R"({"Authenticated":false})"));
        http.on("POST", "/Users/AuthenticateWithQuickConnect")
            .respond(Response::json(R"({"AccessToken":"tok-qc","User":{"Id":"u1","Name":"Ann","Policy":{}}})"));
    }
    QString origin() const { return QString::fromStdString(http.origin()); }
    std::size_t hits(const std::string& method, const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : http.requests())
            n += r.method == method && r.path == path;
        return n;
    }
    std::vector<RecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<RecordedRequest> out;
        for (const auto& r : http.requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    FakeHttpServer http;
};

class FakePinGate : public PinGate {
public:
    QCoro::Task<bool> hasPin(QString userId) override
    {
        ++asked;
        co_return withPin.contains(userId);
    }
    QCoro::Task<Entry> verify(QString userId) override
    {
        dialogs.push_back(userId);
        co_return answer;
    }
    QCoro::Task<bool> resetForgotten(QString userId) override
    {
        resets.push_back(userId);
        co_return resetAnswer;
    }
    QSet<QString> withPin;
    int asked = 0;
    Entry answer;
    bool resetAnswer = true;
    std::vector<QString> dialogs;
    std::vector<QString> resets;
};

class SignInWorld : public SessionWorld {
public:
    // `clock` drives the screens' view models; the repositories keep real time.
    explicit SignInWorld(Clock* clock = nullptr) : clock_(clock) {}

    SignInServices services()
    {
        SignInServices s;
        s.servers = servers;
        s.serverUsers = serverUsers;
        s.auth = auth;
        s.sessions = sessions;
        s.store = store;
        s.authPreferences = authPreferences;
        s.credentials = credentials;
        s.clients = clients;
        s.preferences = preferences;
        s.device = authTestDevice();
        s.pins = pins;
        s.clock = clock_;
        auto log = locations;
        s.navigate = [log](const QString& location) { log->push_back(location); };
        return s;
    }
    QString lastLocation() const { return locations->empty() ? QString() : locations->back(); }

    std::shared_ptr<std::vector<QString>> locations = std::make_shared<std::vector<QString>>();
    std::shared_ptr<FakePinGate> pins = std::make_shared<FakePinGate>();
    std::shared_ptr<ServerUserRepository> serverUsers = std::make_shared<ServerUserRepository>(store);
    std::shared_ptr<AuthRepository> auth = std::make_shared<AuthRepository>(store, authPreferences, users);

private:
    Clock* clock_;
};

} // namespace orvane::testing
