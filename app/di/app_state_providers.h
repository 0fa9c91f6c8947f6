#pragma once
// The application state that screens observe as Qt properties: the settings object, kids mode,
// whether the signed-in user is an administrator, and the active server client. One instance
// lives in the service locator; QML reaches it through the application's singleton.
//
// The providers whose sources are not built yet (the current user, connectivity, the SyncPlay
// manager and coordinator, the socket handler) are added by their subsystems; until then
// isAdmin answers false.
#include <QObject>
#include <QPointer>

#include <memory>

namespace orvane {

class MediaServerClient;
class UserPreferences;

class AppStateProviders : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* userPreferences READ userPreferencesObject CONSTANT)
    Q_PROPERTY(bool kidsMode READ kidsMode NOTIFY kidsModeChanged)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY isAdminChanged)
    Q_PROPERTY(bool hasActiveServerClient READ hasActiveServerClient NOTIFY activeServerClientChanged)
public:
    explicit AppStateProviders(std::shared_ptr<UserPreferences> preferences, QObject* parent = nullptr);
    ~AppStateProviders() override;

    QObject* userPreferencesObject() const;
    UserPreferences& userPreferences() const { return *preferences_; }
    bool kidsMode() const { return kidsMode_; }
    bool isAdmin() const { return isAdmin_; }
    void setIsAdmin(bool admin);

    // The active server client: none from the start; set by the active-server switch and
    // cleared at sign-out.
    std::shared_ptr<MediaServerClient> activeServerClient() const { return activeServerClient_; }
    bool hasActiveServerClient() const { return activeServerClient_ != nullptr; }
    void setActiveServerClient(std::shared_ptr<MediaServerClient> client);

signals:
    void kidsModeChanged();
    void isAdminChanged();
    void activeServerClientChanged();

private:
    void readPreferences();

    std::shared_ptr<UserPreferences> preferences_;
    int listener_ = 0;
    bool kidsMode_ = false;
    bool isAdmin_ = false;
    std::shared_ptr<MediaServerClient> activeServerClient_;
};

} // namespace orvane
