#pragma once
// A router over the application's route table with a session whose answers the test sets.
#include "app/router/app_router.h"
#include "app/router/app_routes.h"
#include "app/router/global_redirect.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvane::testing {

struct FakeSession {
    std::optional<QString> userId;
    std::optional<bool> admin;
    bool kids = false;
    bool network = true;
    bool reachable = true;
    bool tv = false;
    bool adminSupported = true;
    bool skipExternalOnce = false;
    bool externalPolicy = false;
    QString tenant;
    QHash<QString, QString> serverTypes;
    std::vector<std::pair<QString, std::function<void(std::optional<QString>)>>> gameLookups;

    RouterSession session()
    {
        RouterSession s;
        s.currentUserId = [this] { return userId; };
        s.isAdministrator = [this] { return admin; };
        s.kidsMode = [this] { return kids; };
        s.networkAvailable = [this] { return network; };
        s.serverReachable = [this] { return reachable; };
        s.tvLayout = [this] { return tv; };
        s.adminServerSupported = [this] { return adminSupported; };
        s.consumeSkipExternalRoutingOnce = [this] { return std::exchange(skipExternalOnce, false); };
        s.externalPlayerCoversCurrentItem = [this] { return externalPolicy; };
        s.tenantPanelAddress = [this] { return tenant; };
        s.storedServerType = [this](const QString& id) -> std::optional<QString> {
            if (serverTypes.contains(id))
                return serverTypes.value(id);
            return std::nullopt;
        };
        s.gameRouteForItem = [this](const QString& id, std::function<void(std::optional<QString>)> done) {
            gameLookups.emplace_back(id, std::move(done));
        };
        return s;
    }
};

class RouterFixture : public ::testing::Test {
protected:
    FakeSession fake;
    std::unique_ptr<AppRouter> router;

    void SetUp() override { rebuild(); }
    void rebuild()
    {
        const RouterSession session = fake.session();
        router = std::make_unique<AppRouter>(appRoutes(session), GlobalRedirect(session));
    }
    void signIn(bool admin = false)
    {
        fake.userId = QStringLiteral("u1");
        fake.admin = admin;
    }
    QString screen() const
    {
        const RouterPage* page = router->innermostTop();
        return page ? page->screen : QString();
    }
    QVariantMap args() const { return router->innermostTop()->args; }
};

} // namespace orvane::testing
