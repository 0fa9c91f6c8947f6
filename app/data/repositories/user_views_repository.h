#pragma once
// The signed-in user's libraries (views): fetched, cached and filtered by the user's My Media
// exclusions ("MyMediaExcludes" of the server-side user configuration). Concurrent callers share
// one request in flight per slot; the slot empties when the request ends, so a call after a
// failure asks again.
#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include "server_core/models/server_user.h"

namespace orvane {

class MediaServerClient;
template <typename T>
class SharedRequest;

// One library view of one server.
struct AggregatedLibrary {
    QString id;
    QString name;
    QString collectionType;
    QString serverId;
    std::optional<double> primaryImageAspectRatio;
    std::optional<Json> imageTags;
    std::optional<QStringList> backdropImageTags;

    // Fails with ResponseTypeError when "CollectionType" is not text or the image fields have
    // the wrong kind.
    static AggregatedLibrary fromViewMap(const Json& view);
};

std::vector<AggregatedLibrary> parseUserViews(const Json& response);
// The same response object when nothing is excluded, otherwise a copy without the excluded ids.
Json filterExcludedViews(Json response, const QSet<QString>& excluded);
QCoro::Task<std::vector<AggregatedLibrary>> loadUserViews(MediaServerClient& client, bool includeHidden = false);
QCoro::Task<Json> loadVisibleUserViews(MediaServerClient& client);

class UserViewsRepository : public QObject {
    Q_OBJECT
public:
    explicit UserViewsRepository(std::shared_ptr<MediaServerClient> client, QObject* parent = nullptr);
    ~UserViewsRepository() override;

    QCoro::Task<std::vector<AggregatedLibrary>> getUserViews();
    QCoro::Task<std::vector<AggregatedLibrary>> getAllViews();
    QCoro::Task<std::vector<AggregatedLibrary>> getAllViewsIncludingHidden();
    QCoro::Task<UserConfiguration> getUserConfiguration();
    QCoro::Task<UserConfiguration> cachedUserConfiguration();
    // Empty when the configuration cannot be had.
    QCoro::Task<QSet<QString>> getMyMediaExcludes();
    QCoro::Task<Json> getVisibleViewsResponse();

    void invalidateViews();
    // Saves on the server, then caches it and invalidates the views. A failed save changes nothing.
    QCoro::Task<void> updateUserConfiguration(UserConfiguration configuration);

signals:
    void viewsInvalidated();

private:
    std::shared_ptr<SharedRequest<Json>> hiddenInclusiveRequest();
    QCoro::Task<Json> hiddenInclusiveResponse();
    QCoro::Task<std::optional<QSet<QString>>> excludes();

    std::shared_ptr<MediaServerClient> client_;
    std::optional<UserConfiguration> configuration_;
    std::optional<Json> hiddenInclusive_;
    std::shared_ptr<SharedRequest<Json>> plainInFlight_;
    std::shared_ptr<SharedRequest<Json>> hiddenInFlight_;
    std::shared_ptr<SharedRequest<UserConfiguration>> configurationInFlight_;
};

} // namespace orvane
