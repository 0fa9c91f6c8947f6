#pragma once
// ItemMutationRepository: the one place through which screens change the user's data about an
// item on the server (favourite, played, ratings, hiding from resume), refresh its metadata and
// edit collections. A change of the item's user data is published after the server accepted
// it, so every shown record with that id can take it over.
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "app/data/models/aggregated_item.h"

namespace orvane {

class MediaServerClient;
class UserPreferences;

struct ItemMutationHooks {
    // The user-data fan-out: item id and the changed "UserData" entries.
    std::function<void(const QString& itemId, const Json& change)> publishUserData;
    // Forgets the remembered audio and subtitle choices of an item marked played.
    std::function<QCoro::Task<void>(const QString& itemId)> clearStreamChoices;
    // Forgets the collection index after collections change.
    std::function<void()> forgetCollectionIndex;

    static std::function<QCoro::Task<void>(const QString&)> streamChoicesOf(UserPreferences& preferences);
};

class ItemMutationRepository {
public:
    ItemMutationRepository(std::shared_ptr<MediaServerClient> client, ItemMutationHooks hooks = {});
    ~ItemMutationRepository();

    // Each completes after the server call and the publication, and gives the published change.
    QCoro::Task<Json> setFavorite(QString itemId, bool favorite);
    QCoro::Task<Json> setPlayed(QString itemId, bool played);
    QCoro::Task<Json> setRating(QString itemId, bool likes);
    QCoro::Task<Json> setNumericRating(QString itemId, double rating);
    QCoro::Task<Json> clearRating(QString itemId);
    // Emby and Plex only; false without any request elsewhere.
    QCoro::Task<bool> hideFromResume(QString itemId);
    QCoro::Task<void> refreshMetadata(QString itemId);
    QCoro::Task<void> addToCollection(QString collectionId, QStringList itemIds);
    QCoro::Task<Json> createCollection(QString name);

    // The record with a published change applied (a one-level copy; "UserData" copied too).
    static AggregatedItem applyUserDataChange(const AggregatedItem& item, const Json& change);

private:
    QCoro::Task<Json> publish(QString itemId, Json change);

    std::shared_ptr<MediaServerClient> client_;
    ItemMutationHooks hooks_;
};

} // namespace orvane
