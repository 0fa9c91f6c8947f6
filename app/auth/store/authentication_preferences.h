#pragma once
// AuthenticationPreferences: the sign-in settings (who is signed in automatically at start, the
// last session, the order of the server list), global rather than per server or user.
#include <QCoroTask>
#include <QString>

#include <memory>

#include "app/preference_constants/preference_constants.h"

#include <jellyfin_preference/preference_base.h>
#include <jellyfin_preference/preference_enum.h>

namespace orvane {

class PreferenceStore;

class AuthenticationPreferences {
public:
    explicit AuthenticationPreferences(std::shared_ptr<PreferenceStore> store);

    static const Preference<bool>& alwaysAuthenticate();
    static const EnumPreference<UserSelectBehavior>& autoLoginUserBehavior();
    static const Preference<QString>& autoLoginServerId();
    static const Preference<QString>& autoLoginUserId();
    static const Preference<QString>& lastServerId();
    static const Preference<QString>& lastUserId();
    static const EnumPreference<UserSortBy>& sortBy();

    QString savedLastServerId() const;
    QString savedLastUserId() const;
    QCoro::Task<void> setLastServerId(QString id);
    QCoro::Task<void> setLastUserId(QString id);
    QString savedAutoLoginServerId() const;
    QString savedAutoLoginUserId() const;
    QCoro::Task<void> setAutoLogin(QString serverId, QString userId);
    QCoro::Task<void> clearAutoLogin();
    UserSelectBehavior loginBehavior() const;
    bool shouldAlwaysAuthenticate() const;

    PreferenceStore& store() const { return *store_; }

private:
    std::shared_ptr<PreferenceStore> store_;
};

} // namespace orvane
