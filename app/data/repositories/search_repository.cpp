#include "app/data/repositories/search_repository.h"

#include "app/data/utils/blocked_ratings.h"
#include "server_core/api/media_server_client.h"
#include "server_core/api/live_tv_api.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace orvane {

namespace {

const QString kStudioPrefix = QStringLiteral("studio:");

std::vector<AggregatedItem> itemsOf(const Json& answer, const char* defaultType = nullptr)
{
    std::vector<AggregatedItem> out;
    if (!answer.is_object())
        return out;
    auto list = answer.find("Items");
    if (list == answer.end() || !list->is_array())
        return out;
    for (const auto& entry : *list) {
        if (!entry.is_object())
            continue;
        Json copy = entry;
        if (defaultType && (!copy.contains("Type") || copy["Type"].is_null()))
            copy["Type"] = defaultType;
        const QString id = AggregatedItem::idText(copy.contains("Id") ? copy["Id"] : Json());
        const QString serverId = AggregatedItem::idText(copy.contains("ServerId") ? copy["ServerId"] : Json());
        out.emplace_back(id, serverId, std::move(copy));
    }
    return out;
}

} // namespace

const QString SearchRepository::kSearchFields = QStringLiteral(
    "Type,UserData,ProductionYear,SeriesName,ParentIndexNumber,IndexNumber,AlbumArtist,Album,ImageTags,"
    "BackdropImageTags,ParentBackdropItemId,ParentBackdropImageTags,SeriesId,SeriesPrimaryImageTag,OfficialRating");

SearchRepository::SearchRepository(std::shared_ptr<MediaServerClient> client) : client_(std::move(client)) {}

bool SearchRepository::hasStudioPrefix(const QString& text)
{
    return text.toLower().startsWith(kStudioPrefix);
}

QCoro::Task<std::vector<AggregatedItem>> SearchRepository::search(QString term, int limit,
                                                                  std::optional<QString> parentId,
                                                                  std::optional<QStringList> includeItemTypes)
{
    ItemsQuery q;
    if (hasStudioPrefix(term))
        q.studios = QStringList{term.mid(kStudioPrefix.size())};
    else
        q.searchTerm = term;
    q.parentId = parentId;
    q.includeItemTypes = includeItemTypes;
    q.limit = limit;
    q.recursive = true;
    q.fields = kSearchFields;
    Json answer = co_await client_->itemsApi().getItems(q);
    co_return withoutBlockedItems(itemsOf(answer));
}

QCoro::Task<std::vector<AggregatedItem>> SearchRepository::searchPeople(QString term)
{
    term = term.trimmed();
    if (term.isEmpty() || hasStudioPrefix(term))
        co_return std::vector<AggregatedItem>{};
    Json answer = co_await client_->itemsApi().getPersons(QStringLiteral("PrimaryImageAspectRatio"), 24, term,
                                                          QStringLiteral("Primary"));
    co_return itemsOf(answer, "Person");
}

QCoro::Task<std::vector<AggregatedItem>> SearchRepository::fetchLiveTvChannels()
{
    LiveTvChannelsQuery q;
    q.fields = QStringLiteral("ImageTags");
    q.enableTotalRecordCount = false;
    q.userId = client_->userId();
    Json answer = co_await client_->liveTvApi().getChannels(q);
    co_return itemsOf(answer, "TvChannel");
}

QCoro::Task<QStringList> SearchRepository::suggest(QString term, std::optional<QString> parentId)
{
    term = term.trimmed();
    if (term.isEmpty() || hasStudioPrefix(term))
        co_return QStringList{};
    const ParentalFilter filter = activeParentalFilter();
    ItemsQuery q;
    q.searchTerm = term;
    q.parentId = parentId;
    q.includeItemTypes = QStringList{QStringLiteral("Movie"), QStringLiteral("Series"), QStringLiteral("Person")};
    q.recursive = true;
    q.fields = QStringLiteral("Type,OfficialRating");
    q.limit = !filter.blockedRatings().isEmpty() ? 20 : 5;
    Json answer = co_await client_->itemsApi().getItems(q);
    QStringList out;
    QSet<QString> seen;
    const QString termLower = term.toLower();
    for (const auto& item : itemsOf(answer)) {
        const Json& raw = item.rawData();
        std::optional<QString> rating;
        if (raw.contains("OfficialRating") && raw["OfficialRating"].is_string())
            rating = QString::fromStdString(raw["OfficialRating"].get<std::string>());
        if (filter.isBlockedRating(rating))
            continue;
        QString name = raw.contains("Name") && raw["Name"].is_string()
                           ? QString::fromStdString(raw["Name"].get<std::string>()).trimmed()
                           : QString();
        if (name.isEmpty() || name.toLower() == termLower || seen.contains(name.toLower()))
            continue;
        seen.insert(name.toLower());
        out.push_back(name);
        if (out.size() >= kMaxSuggestions)
            break;
    }
    co_return out;
}

} // namespace orvane
