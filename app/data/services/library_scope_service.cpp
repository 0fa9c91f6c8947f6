#include "app/data/services/library_scope_service.h"

#include "app/data/repositories/user_views_repository.h"
#include "server_core/api/media_server_client.h"

namespace orvane {

std::optional<QString> collectionTypeForItemType(const QString& itemType)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("Movie"), QStringLiteral("movies")},     {QStringLiteral("Series"), QStringLiteral("tvshows")},
        {QStringLiteral("Episode"), QStringLiteral("tvshows")},  {QStringLiteral("BoxSet"), QStringLiteral("boxsets")},
        {QStringLiteral("MusicArtist"), QStringLiteral("music")}, {QStringLiteral("MusicAlbum"), QStringLiteral("music")},
        {QStringLiteral("Audio"), QStringLiteral("music")},      {QStringLiteral("MusicVideo"), QStringLiteral("musicvideos")}};
    auto it = table.constFind(itemType);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

LibraryScopeService::LibraryScopeService(std::shared_ptr<MediaServerClient> client,
                                         std::shared_ptr<UserViewsRepository> views)
    : client_(std::move(client)), views_(std::move(views))
{
}

LibraryScopeService::~LibraryScopeService() = default;

QCoro::Task<std::optional<QSet<QString>>> LibraryScopeService::permittedLibraryIds()
{
    if (resolved_)
        co_return std::optional<QSet<QString>>(permitted_); // a copy: the member stays
    std::optional<QSet<QString>> result;
    try {
        const ServerUser user = co_await client_->usersApi().getCurrentUser();
        if (user.policy && !user.policy->enableAllFolders) {
            const QStringList& blockedList = user.policy->blockedMediaFolders;
            const QSet<QString> blocked(blockedList.begin(), blockedList.end());
            QSet<QString> enabled;
            for (const QString& id : user.policy->enabledFolders)
                if (!id.isEmpty() && !blocked.contains(id))
                    enabled.insert(id);
            if (!enabled.isEmpty())
                result = enabled;
        }
    } catch (...) {
        result.reset();
    }
    permitted_ = result;
    resolved_ = true;
    co_return result;
}

QCoro::Task<QStringList> LibraryScopeService::retainPermitted(QStringList ids)
{
    const auto permitted = co_await permittedLibraryIds();
    if (!permitted)
        co_return ids;
    QStringList kept;
    for (const QString& id : ids)
        if (permitted->contains(id))
            kept.push_back(id);
    co_return kept;
}

QCoro::Task<std::optional<QStringList>> LibraryScopeService::visibleLibraryIds(QStringList itemTypes)
{
    try {
        const QSet<QString> excluded = co_await views_->getMyMediaExcludes();
        if (excluded.isEmpty())
            co_return std::nullopt;
        QSet<QString> wanted;
        for (const QString& type : itemTypes)
            if (auto collection = collectionTypeForItemType(type))
                wanted.insert(*collection);
        const auto permitted = co_await permittedLibraryIds();
        QStringList ids;
        for (const AggregatedLibrary& view : co_await views_->getUserViews()) {
            if (view.id.isEmpty())
                continue;
            if (permitted && !permitted->contains(view.id))
                continue;
            const QString collection = view.collectionType.toLower();
            if (!collection.isEmpty() && !wanted.isEmpty() && !wanted.contains(collection))
                continue;
            ids.push_back(view.id);
        }
        if (ids.isEmpty())
            co_return std::nullopt;
        co_return ids;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<AggregatedLibrary>> LibraryScopeService::withoutHiddenLibraries(
    std::vector<AggregatedLibrary> libraries)
{
    QSet<QString> excluded;
    try {
        excluded = co_await views_->getMyMediaExcludes();
    } catch (...) {
    }
    if (excluded.isEmpty())
        co_return libraries;
    std::vector<AggregatedLibrary> kept;
    for (auto& library : libraries)
        if (!excluded.contains(library.id))
            kept.push_back(std::move(library));
    co_return kept;
}

} // namespace orvane
