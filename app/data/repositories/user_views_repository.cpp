#include "app/data/repositories/user_views_repository.h"

#include "app/data/models/aggregated_item.h"
#include "app/data/models/item_fields.h"
#include "app/data/utils/task_helpers.h"
#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

namespace orvane {

using namespace itemfields;

namespace {

QSet<QString> toSet(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

// Runs the request in the slot, or joins the one already there; the slot empties when it ends.
template <typename T, typename Make>
QCoro::Task<T> shared(std::shared_ptr<SharedRequest<T>>& slot, Make make)
{
    if (!slot)
        slot = std::make_shared<SharedRequest<T>>(make());
    auto request = slot;
    try {
        T value = co_await request->wait();
        if (slot == request)
            slot.reset();
        co_return value;
    } catch (...) {
        if (slot == request)
            slot.reset();
        throw;
    }
}

} // namespace

AggregatedLibrary AggregatedLibrary::fromViewMap(const Json& view)
{
    AggregatedLibrary library;
    library.id = jsonTextForm(view, "Id").value_or(QString());
    library.name = jsonTextForm(view, "Name").value_or(QString());
    library.collectionType = strictText(view, "CollectionType").value_or(QString());
    library.serverId = jsonTextForm(view, "ServerId").value_or(QString());
    library.primaryImageAspectRatio = strictReal(view, "PrimaryImageAspectRatio");
    if (const Json* tags = strictMap(view, "ImageTags"))
        library.imageTags = *tags;
    if (const Json* backdrops = jsonField(view, "BackdropImageTags")) {
        if (!backdrops->is_array())
            throw ResponseTypeError("BackdropImageTags is not a list");
        QStringList tags;
        for (const Json& tag : *backdrops)
            tags.push_back(jsonValueText(tag));
        library.backdropImageTags = tags;
    }
    return library;
}

std::vector<AggregatedLibrary> parseUserViews(const Json& response)
{
    std::vector<AggregatedLibrary> out;
    const Json* items = jsonField(response, "Items");
    if (!items)
        return out;
    if (!items->is_array())
        throw ResponseTypeError("Items is not a list");
    for (const Json& view : *items)
        if (view.is_object())
            out.push_back(AggregatedLibrary::fromViewMap(view));
    return out;
}

Json filterExcludedViews(Json response, const QSet<QString>& excluded)
{
    if (excluded.isEmpty())
        return response;
    Json kept = Json::array();
    if (const Json* items = jsonField(response, "Items"); items && items->is_array())
        for (const Json& view : *items) {
            if (!view.is_object())
                throw ResponseTypeError("a view is not a map");
            if (!excluded.contains(jsonTextForm(view, "Id").value_or(QString())))
                kept.push_back(view);
        }
    response["Items"] = std::move(kept);
    return response;
}

QCoro::Task<std::vector<AggregatedLibrary>> loadUserViews(MediaServerClient& client, bool includeHidden)
{
    co_return parseUserViews(co_await client.userViewsApi().getUserViews(includeHidden));
}

QCoro::Task<Json> loadVisibleUserViews(MediaServerClient& client)
{
    SharedRequest<Json> hidden(client.userViewsApi().getUserViews(true));
    std::optional<QSet<QString>> excluded;
    try {
        excluded = toSet((co_await client.usersApi().getUserConfiguration()).myMediaExcludes);
    } catch (...) {
    }
    Json response = co_await hidden.wait();
    if (!excluded)
        co_return co_await client.userViewsApi().getUserViews(false);
    co_return filterExcludedViews(std::move(response), *excluded);
}

UserViewsRepository::UserViewsRepository(std::shared_ptr<MediaServerClient> client, QObject* parent)
    : QObject(parent), client_(std::move(client))
{
}

UserViewsRepository::~UserViewsRepository() = default;

QCoro::Task<UserConfiguration> UserViewsRepository::getUserConfiguration()
{
    auto client = client_;
    // Named: GCC 12 may destroy a lambda temporary of a co_await expression twice.
    auto fetch = [client] { return client->usersApi().getUserConfiguration(); };
    UserConfiguration configuration = co_await shared<UserConfiguration>(configurationInFlight_, fetch);
    configuration_ = configuration;
    co_return configuration;
}

QCoro::Task<UserConfiguration> UserViewsRepository::cachedUserConfiguration()
{
    if (configuration_)
        co_return UserConfiguration(*configuration_); // a copy: the cache keeps it
    co_return co_await getUserConfiguration();
}

QCoro::Task<std::optional<QSet<QString>>> UserViewsRepository::excludes()
{
    try {
        co_return toSet((co_await cachedUserConfiguration()).myMediaExcludes);
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<QSet<QString>> UserViewsRepository::getMyMediaExcludes()
{
    co_return (co_await excludes()).value_or(QSet<QString>());
}

std::shared_ptr<SharedRequest<Json>> UserViewsRepository::hiddenInclusiveRequest()
{
    if (!hiddenInFlight_)
        hiddenInFlight_ = std::make_shared<SharedRequest<Json>>(client_->userViewsApi().getUserViews(true));
    return hiddenInFlight_;
}

QCoro::Task<Json> UserViewsRepository::hiddenInclusiveResponse()
{
    if (hiddenInclusive_)
        co_return Json(*hiddenInclusive_); // a copy: the cache keeps it
    auto request = hiddenInclusiveRequest();
    try {
        Json response = co_await request->wait();
        if (hiddenInFlight_ == request) {
            hiddenInFlight_.reset();
            hiddenInclusive_ = response;
        }
        co_return response;
    } catch (...) {
        if (hiddenInFlight_ == request)
            hiddenInFlight_.reset();
        throw;
    }
}

QCoro::Task<std::vector<AggregatedLibrary>> UserViewsRepository::getAllViews()
{
    auto client = client_;
    auto fetch = [client] { return client->userViewsApi().getUserViews(false); };
    co_return parseUserViews(co_await shared<Json>(plainInFlight_, fetch));
}

QCoro::Task<std::vector<AggregatedLibrary>> UserViewsRepository::getAllViewsIncludingHidden()
{
    co_return parseUserViews(co_await hiddenInclusiveResponse());
}

QCoro::Task<std::vector<AggregatedLibrary>> UserViewsRepository::getUserViews()
{
    const auto excluded = co_await excludes();
    if (!excluded)
        co_return co_await getAllViews();
    auto views = parseUserViews(co_await hiddenInclusiveResponse());
    if (excluded->isEmpty())
        co_return views;
    std::vector<AggregatedLibrary> visible;
    for (auto& view : views)
        if (!excluded->contains(view.id))
            visible.push_back(std::move(view));
    co_return visible;
}

QCoro::Task<Json> UserViewsRepository::getVisibleViewsResponse()
{
    if (!hiddenInclusive_)
        hiddenInclusiveRequest(); // start (or join) it before waiting for the exclusions
    const auto excluded = co_await excludes();
    Json response = co_await hiddenInclusiveResponse();
    if (!excluded)
        co_return co_await client_->userViewsApi().getUserViews(false);
    co_return filterExcludedViews(std::move(response), *excluded);
}

void UserViewsRepository::invalidateViews()
{
    hiddenInclusive_.reset();
    emit viewsInvalidated();
}

QCoro::Task<void> UserViewsRepository::updateUserConfiguration(UserConfiguration configuration)
{
    co_await client_->usersApi().updateUserConfiguration(configuration);
    configuration_ = std::move(configuration);
    invalidateViews();
}

} // namespace orvane
