#pragma once
// The sign-in screens' test world: the session world of the sign-in tests (stores in a private
// folder, secrets in memory, real repositories) plus a loopback fake Jellyfin server, a PIN
// gate that answers as told, and the router's go recorded as a list of locations.
#include "app/auth/tests/session_test_support.h"

#include "app/auth/repositories/auth_repository.h"
#include "app/auth/repositories/server_user_repository.h"
#include "app/ui/screens/auth/sign_in_services.h"

#include "fake_jellyfin.h"

#include <QSet>

#include <string>

namespace orvane::testing {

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
