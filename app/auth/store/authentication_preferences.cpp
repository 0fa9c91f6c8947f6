#include "app/auth/store/authentication_preferences.h"

#include <jellyfin_preference/store/preference_store.h>

namespace orvane {

AuthenticationPreferences::AuthenticationPreferences(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

const Preference<bool>& AuthenticationPreferences::alwaysAuthenticate()
{
    static const Preference<bool> p(QStringLiteral("pref_always_authenticate"), false);
    return p;
}

const EnumPreference<UserSelectBehavior>& AuthenticationPreferences::autoLoginUserBehavior()
{
    static const EnumPreference<UserSelectBehavior> p(QStringLiteral("pref_auto_login_behavior"),
                                                      UserSelectBehavior::lastUser);
    return p;
}

#define ORVANE_TEXT_PREF(getter, keyText)                                                \
    const Preference<QString>& AuthenticationPreferences::getter()                       \
    {                                                                                    \
        static const Preference<QString> p(QStringLiteral(keyText), QString());          \
        return p;                                                                        \
    }
ORVANE_TEXT_PREF(autoLoginServerId, "pref_auto_login_server_id")
ORVANE_TEXT_PREF(autoLoginUserId, "pref_auto_login_user_id")
ORVANE_TEXT_PREF(lastServerId, "pref_last_server_id")
ORVANE_TEXT_PREF(lastUserId, "pref_last_user_id")
#undef ORVANE_TEXT_PREF

const EnumPreference<UserSortBy>& AuthenticationPreferences::sortBy()
{
    static const EnumPreference<UserSortBy> p(QStringLiteral("pref_user_sort_by"), UserSortBy::lastUsed);
    return p;
}

QString AuthenticationPreferences::savedLastServerId() const { return store_->get(lastServerId()); }
QString AuthenticationPreferences::savedLastUserId() const { return store_->get(lastUserId()); }
QString AuthenticationPreferences::savedAutoLoginServerId() const { return store_->get(autoLoginServerId()); }
QString AuthenticationPreferences::savedAutoLoginUserId() const { return store_->get(autoLoginUserId()); }
UserSelectBehavior AuthenticationPreferences::loginBehavior() const { return store_->get(autoLoginUserBehavior()); }
bool AuthenticationPreferences::shouldAlwaysAuthenticate() const { return store_->get(alwaysAuthenticate()); }

QCoro::Task<void> AuthenticationPreferences::setLastServerId(QString id)
{
    co_await store_->set(lastServerId(), std::move(id));
}

QCoro::Task<void> AuthenticationPreferences::setLastUserId(QString id)
{
    co_await store_->set(lastUserId(), std::move(id));
}

QCoro::Task<void> AuthenticationPreferences::setAutoLogin(QString serverId, QString userId)
{
    co_await store_->set(autoLoginServerId(), std::move(serverId));
    co_await store_->set(autoLoginUserId(), std::move(userId));
}

QCoro::Task<void> AuthenticationPreferences::clearAutoLogin()
{
    co_await store_->set(autoLoginServerId(), QString());
    co_await store_->set(autoLoginUserId(), QString());
}

} // namespace orvane
