#pragma once
// LibraryScopeService: turns the user's policy (permitted folders) and My Media exclusions into
// the library ids that row and media-bar queries are limited to. Never fails: an error means
// no restriction.
#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class MediaServerClient;
class UserViewsRepository;
struct AggregatedLibrary;

// The collection type a query for this item type is scoped to ("movies", "tvshows", ...).
std::optional<QString> collectionTypeForItemType(const QString& itemType);

class LibraryScopeService {
public:
    LibraryScopeService(std::shared_ptr<MediaServerClient> client, std::shared_ptr<UserViewsRepository> views);
    ~LibraryScopeService();

    // The ids the policy permits; none means every library. Resolved once per service.
    QCoro::Task<std::optional<QSet<QString>>> permittedLibraryIds();
    QCoro::Task<QStringList> retainPermitted(QStringList ids);
    // The ids queries for these item types are limited to; none means no limitation.
    QCoro::Task<std::optional<QStringList>> visibleLibraryIds(QStringList itemTypes);
    // The libraries the user did not hide; the list unchanged when none are hidden or on failure.
    QCoro::Task<std::vector<AggregatedLibrary>> withoutHiddenLibraries(std::vector<AggregatedLibrary> libraries);

private:
    std::shared_ptr<MediaServerClient> client_;
    std::shared_ptr<UserViewsRepository> views_;
    std::optional<QSet<QString>> permitted_;
    bool resolved_ = false;
};

} // namespace orvane
