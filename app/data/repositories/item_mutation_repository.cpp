#include "app/data/repositories/item_mutation_repository.h"

#include "app/preference/user_preferences.h"
#include "server_core/api/media_server_client.h"
#include "server_core/client/media_browser_user_apis.h"
#include "server_plex/api/plex_apis.h"

#include <nlohmann/json.hpp>

namespace orvane {

std::function<QCoro::Task<void>(const QString&)> ItemMutationHooks::streamChoicesOf(UserPreferences& preferences)
{
    return [&preferences](const QString& itemId) -> QCoro::Task<void> {
        co_await preferences.setItemSubtitleStreamIndex(itemId, std::nullopt);
        co_await preferences.setItemAudioStreamIndex(itemId, std::nullopt);
    };
}

ItemMutationRepository::ItemMutationRepository(std::shared_ptr<MediaServerClient> client, ItemMutationHooks hooks)
    : client_(std::move(client)), hooks_(std::move(hooks))
{
}

ItemMutationRepository::~ItemMutationRepository() = default;

AggregatedItem ItemMutationRepository::applyUserDataChange(const AggregatedItem& item, const Json& change)
{
    return item.withUserData(change);
}

QCoro::Task<Json> ItemMutationRepository::publish(QString itemId, Json change)
{
    if (hooks_.publishUserData)
        hooks_.publishUserData(itemId, change);
    co_return change;
}

QCoro::Task<Json> ItemMutationRepository::setFavorite(QString itemId, bool favorite)
{
    if (favorite)
        co_await client_->userLibraryApi().markFavorite(itemId);
    else
        co_await client_->userLibraryApi().unmarkFavorite(itemId);
    Json change = Json::object();
    change["IsFavorite"] = favorite;
    co_return co_await publish(itemId, std::move(change));
}

QCoro::Task<Json> ItemMutationRepository::setPlayed(QString itemId, bool played)
{
    if (played)
        co_await client_->userLibraryApi().markPlayed(itemId);
    else
        co_await client_->userLibraryApi().unmarkPlayed(itemId);
    Json change = Json::object();
    change["Played"] = played;
    change["PlayedPercentage"] = nullptr;
    change["PlaybackPositionTicks"] = 0;
    Json published = co_await publish(itemId, std::move(change));
    if (played && hooks_.clearStreamChoices)
        co_await hooks_.clearStreamChoices(itemId);
    co_return published;
}

QCoro::Task<Json> ItemMutationRepository::setRating(QString itemId, bool likes)
{
    co_await client_->userLibraryApi().updateUserRating(itemId, likes);
    Json change = Json::object();
    change["Likes"] = likes;
    co_return co_await publish(itemId, std::move(change));
}

QCoro::Task<Json> ItemMutationRepository::setNumericRating(QString itemId, double rating)
{
    co_await client_->userLibraryApi().updateNumericUserRating(itemId, rating);
    Json change = Json::object();
    change["Rating"] = rating;
    co_return co_await publish(itemId, std::move(change));
}

QCoro::Task<Json> ItemMutationRepository::clearRating(QString itemId)
{
    co_await client_->userLibraryApi().deleteUserRating(itemId);
    Json change = Json::object();
    change["Rating"] = nullptr;
    change["Likes"] = nullptr;
    co_return co_await publish(itemId, std::move(change));
}

QCoro::Task<bool> ItemMutationRepository::hideFromResume(QString itemId)
{
    UserLibraryApi& api = client_->userLibraryApi();
    if (client_->serverType() == ServerType::emby) {
        if (auto* emby = dynamic_cast<MediaBrowserUserLibraryApi*>(&api)) {
            co_await emby->setHiddenFromResume(itemId);
            co_return true;
        }
    } else if (client_->serverType() == ServerType::plex) {
        if (auto* plex = dynamic_cast<PlexUserLibraryApi*>(&api)) {
            co_await plex->setHiddenFromResume(itemId);
            co_return true;
        }
    }
    co_return false;
}

QCoro::Task<void> ItemMutationRepository::refreshMetadata(QString itemId)
{
    RefreshOptions options;
    options.metadataRefreshMode = MetadataRefreshMode::defaultRefresh;
    options.imageRefreshMode = MetadataRefreshMode::defaultRefresh;
    co_await client_->adminItemsApi().refreshItem(itemId, options);
}

QCoro::Task<void> ItemMutationRepository::addToCollection(QString collectionId, QStringList itemIds)
{
    co_await client_->itemsApi().addToCollection(collectionId, itemIds);
    if (hooks_.forgetCollectionIndex)
        hooks_.forgetCollectionIndex();
}

QCoro::Task<Json> ItemMutationRepository::createCollection(QString name)
{
    if (hooks_.forgetCollectionIndex)
        hooks_.forgetCollectionIndex();
    co_return co_await client_->itemsApi().createCollection(name);
}

} // namespace orvane
