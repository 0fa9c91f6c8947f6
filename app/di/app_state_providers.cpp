#include "app/di/app_state_providers.h"

#include "app/preference/user_preferences.h"

namespace orvane {

AppStateProviders::AppStateProviders(std::shared_ptr<UserPreferences> preferences, QObject* parent)
    : QObject(parent)
    , preferences_(std::move(preferences))
{
    kidsMode_ = preferences_->get(UserPreferences::kidsModeEnabled());
    listener_ = preferences_->addListener([this] { readPreferences(); });
}

AppStateProviders::~AppStateProviders()
{
    preferences_->removeListener(listener_);
}

QObject* AppStateProviders::userPreferencesObject() const
{
    return preferences_.get();
}

void AppStateProviders::readPreferences()
{
    const bool kids = preferences_->get(UserPreferences::kidsModeEnabled());
    if (kids == kidsMode_)
        return;
    kidsMode_ = kids;
    emit kidsModeChanged();
}

void AppStateProviders::setIsAdmin(bool admin)
{
    if (admin == isAdmin_)
        return;
    isAdmin_ = admin;
    emit isAdminChanged();
}

void AppStateProviders::setActiveServerClient(std::shared_ptr<MediaServerClient> client)
{
    if (client == activeServerClient_)
        return;
    activeServerClient_ = std::move(client);
    emit activeServerClientChanged();
}

} // namespace orvane
