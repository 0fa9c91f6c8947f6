#include "server_emby/emby_live_tv_api.h"

#include <map>
#include <set>

#include "server_core/client/request_helpers.h"

namespace orvane {

using request::Query;

namespace {

std::vector<Json> itemsOf(const Json& body)
{
    if (!body.is_object() || !body.contains("Items"))
        return {};
    return request::objectsOrEmpty(body["Items"]);
}

std::optional<Json> present(const Json& map, const char* key)
{
    if (map.is_object() && map.contains(key) && !map[key].is_null())
        return map[key];
    return std::nullopt;
}

std::optional<Json> primaryTag(const Json& channel)
{
    if (const Json* tags = jsonObject(channel, "ImageTags"))
        return present(*tags, "Primary");
    return std::nullopt;
}

} // namespace

QCoro::Task<Json> EmbyLiveTvApi::getAiringPrograms(int limit, std::optional<QString> userId)
{
    const std::size_t wanted = limit > 0 ? std::size_t(limit) : 0;
    Query q;
    q.flag(QStringLiteral("AddCurrentProgram"), true)
        .text(QStringLiteral("EnableImageTypes"), QStringLiteral("Primary"))
        .num(QStringLiteral("ImageTypeLimit"), 1)
        .flag(QStringLiteral("EnableTotalRecordCount"), false)
        .num(QStringLiteral("Limit"), 4 * qint64(limit))
        .text(QStringLiteral("UserId"), userId);
    const Json channels = co_await getObject(QStringLiteral("/LiveTv/Channels"), q);

    std::vector<Json> programs;
    for (const Json& channel : itemsOf(channels)) {
        if (programs.size() >= wanted)
            break;
        const Json* current = jsonObject(channel, "CurrentProgram");
        if (!current)
            continue;
        Json program = *current;
        program["ChannelId"] = present(*current, "ChannelId").value_or(present(channel, "Id").value_or(Json()));
        program["ChannelName"] = present(*current, "ChannelName").value_or(present(channel, "Name").value_or(Json()));
        if (auto number = present(*current, "ChannelNumber") ? present(*current, "ChannelNumber")
                                                             : present(channel, "ChannelNumber"))
            program["ChannelNumber"] = *number;
        if (auto tag = present(*current, "ChannelPrimaryImageTag") ? present(*current, "ChannelPrimaryImageTag")
                                                                   : primaryTag(channel))
            program["ChannelPrimaryImageTag"] = *tag;
        programs.push_back(std::move(program));
    }
    if (programs.size() < wanted)
        co_await addAiringPrograms(programs, limit, userId);

    Json items = Json::array();
    for (auto& p : programs)
        items.push_back(std::move(p));
    const auto count = items.size();
    co_return Json{{"Items", std::move(items)}, {"TotalRecordCount", count}};
}

QCoro::Task<void> EmbyLiveTvApi::addAiringPrograms(std::vector<Json>& programs, int limit, std::optional<QString> userId)
{
    try {
        Query q;
        q.flag(QStringLiteral("IsAiring"), true)
            .text(QStringLiteral("Fields"), QStringLiteral("ChannelInfo,Overview"))
            .flag(QStringLiteral("EnableTotalRecordCount"), false)
            .num(QStringLiteral("Limit"), 2 * qint64(limit))
            .text(QStringLiteral("UserId"), userId);
        const HttpResponse airing = co_await http().get(QStringLiteral("/LiveTv/Programs"), q);

        std::set<QString> seen;
        for (const Json& p : programs)
            if (p.contains("ChannelId") && !p["ChannelId"].is_null())
                seen.insert(jsonValueText(p["ChannelId"]));
        std::vector<Json> taken;
        for (const Json& program : itemsOf(airing.data)) {
            if (programs.size() + taken.size() >= std::size_t(limit))
                break;
            const auto channelId = present(program, "ChannelId");
            if (!channelId)
                continue;
            const QString id = jsonValueText(*channelId);
            if (!seen.insert(id).second)
                continue;
            taken.push_back(program);
        }
        if (taken.empty())
            co_return;

        QStringList ids;
        for (const Json& p : taken)
            ids << jsonValueText(p["ChannelId"]);
        Query cq;
        cq.text(QStringLiteral("Ids"), ids.join(QLatin1Char(',')))
            .text(QStringLiteral("EnableImageTypes"), QStringLiteral("Primary"))
            .num(QStringLiteral("ImageTypeLimit"), 1)
            .flag(QStringLiteral("EnableTotalRecordCount"), false)
            .text(QStringLiteral("UserId"), userId);
        const HttpResponse channels = co_await http().get(QStringLiteral("/LiveTv/Channels"), cq);
        std::map<QString, Json> tags;
        for (const Json& channel : itemsOf(channels.data)) {
            const auto tag = primaryTag(channel);
            const auto id = present(channel, "Id");
            if (tag && tag->is_string() && id)
                tags[jsonValueText(*id)] = *tag;
        }
        std::vector<Json> completed;
        for (Json p : taken) {
            const auto it = tags.find(jsonValueText(p["ChannelId"]));
            if (it != tags.end())
                p["ChannelPrimaryImageTag"] = it->second;
            completed.push_back(std::move(p));
        }
        for (auto& p : completed)
            programs.push_back(std::move(p));
    } catch (...) {
        // The programmes of the first step stand on their own.
    }
}

QCoro::Task<std::vector<Json>> EmbyLiveTvApi::getChannelTags(std::optional<QString> userId)
{
    const HttpResponse r = co_await http().get(QStringLiteral("/LiveTv/ChannelTags"),
                                               Query().text(QStringLiteral("UserId"), userId));
    if (r.data.is_array())
        co_return request::objectsOrEmpty(r.data);
    co_return itemsOf(r.data);
}

QCoro::Task<std::vector<Json>> EmbyLiveTvApi::getChannelsWithTag(QString tagIds, std::optional<int> limit,
                                                                 std::optional<QString> userId)
{
    Query q;
    q.text(QStringLiteral("TagIds"), tagIds)
        .flag(QStringLiteral("AddCurrentProgram"), true)
        .flag(QStringLiteral("EnableUserData"), true)
        .text(QStringLiteral("Fields"), QStringLiteral("ImageTags,UserData"))
        .text(QStringLiteral("EnableImageTypes"), QStringLiteral("Primary"))
        .num(QStringLiteral("ImageTypeLimit"), 1)
        .flag(QStringLiteral("EnableTotalRecordCount"), false)
        .num(QStringLiteral("Limit"), limit ? std::optional<qint64>(*limit) : std::nullopt)
        .text(QStringLiteral("UserId"), userId);
    const HttpResponse r = co_await http().get(QStringLiteral("/LiveTv/Channels"), q);
    co_return itemsOf(r.data);
}

} // namespace orvane
