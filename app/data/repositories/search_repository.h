#pragma once
// SearchRepository: the searches of the search screen against one server (items, people,
// live-TV channels and type-ahead suggestions). Failures reach the caller unchanged.
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "app/data/models/aggregated_item.h"

namespace orvane {

class MediaServerClient;

class SearchRepository {
public:
    static const QString kSearchFields;
    static constexpr int kMaxSuggestions = 5;

    explicit SearchRepository(std::shared_ptr<MediaServerClient> client);

    // A text starting with "studio:" (any case) searches the studio named by the rest, as given.
    static bool hasStudioPrefix(const QString& text);

    QCoro::Task<std::vector<AggregatedItem>> search(QString term, int limit, std::optional<QString> parentId,
                                                    std::optional<QStringList> includeItemTypes);
    QCoro::Task<std::vector<AggregatedItem>> searchPeople(QString term);
    QCoro::Task<std::vector<AggregatedItem>> fetchLiveTvChannels();
    QCoro::Task<QStringList> suggest(QString term, std::optional<QString> parentId);

private:
    std::shared_ptr<MediaServerClient> client_;
};

} // namespace orvane
