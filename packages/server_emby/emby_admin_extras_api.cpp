#include "server_emby/emby_admin_extras_api.h"

#include "server_core/client/request_helpers.h"

namespace orvane {

using request::Query;

QCoro::Task<Json> EmbyAdminExtrasApi::object(QString path, QueryPairs query)
{
    const HttpResponse r = co_await http_.get(path, std::move(query));
    co_return request::objectOrEmpty(r.data);
}

QCoro::Task<std::vector<Json>> EmbyAdminExtrasApi::list(QString path)
{
    const HttpResponse r = co_await http_.get(path);
    co_return request::objectsOrEmpty(r.data);
}

QCoro::Task<std::vector<Json>> EmbyAdminExtrasApi::getSyncJobs(bool conversions)
{
    const Json answer = co_await object(
        QStringLiteral("/Sync/Jobs"),
        Query().text(conversions ? QStringLiteral("IncludeProviders") : QStringLiteral("ExcludeProviders"),
                     QStringLiteral("ConvertSyncProvider")));
    co_return answer.contains("Items") ? request::objectsOrEmpty(answer["Items"]) : std::vector<Json>{};
}

QCoro::Task<void> EmbyAdminExtrasApi::cancelSyncJob(QString jobId)
{
    co_await http_.post(QStringLiteral("/Sync/Jobs/") + pathSegment(jobId) + QStringLiteral("/Delete"));
}

QCoro::Task<Json> EmbyAdminExtrasApi::linkConnectUser(QString userId, QString connectUsername)
{
    const HttpResponse r = co_await http_.post(QStringLiteral("/Users/") + pathSegment(userId) + QStringLiteral("/Connect/Link"),
                                               Query().text(QStringLiteral("ConnectUsername"), connectUsername));
    co_return request::objectOrEmpty(r.data);
}

QCoro::Task<void> EmbyAdminExtrasApi::unlinkConnectUser(QString userId)
{
    co_await http_.post(QStringLiteral("/Users/") + pathSegment(userId) + QStringLiteral("/Connect/Link/Delete"));
}

QCoro::Task<Json> EmbyAdminExtrasApi::getBackupInfo()
{
    co_return co_await object(QStringLiteral("/BackupRestore/BackupInfo"));
}

QCoro::Task<void> EmbyAdminExtrasApi::restoreBackup(std::optional<QString> backupName, bool restoreServerId)
{
    Json body = Json::object();
    body["RestoreServerId"] = restoreServerId;
    body["UseFiles"] = backupName ? Json(backupName->toStdString()) : Json();
    co_await http_.post(QStringLiteral("/BackupRestore/Restore"), {}, body);
}

QCoro::Task<Json> EmbyAdminExtrasApi::getToneMapOptions()
{
    co_return co_await object(QStringLiteral("/Encoding/FullToneMapOptions"));
}

QCoro::Task<std::vector<Json>> EmbyAdminExtrasApi::getVideoCodecInformation()
{
    co_return co_await list(QStringLiteral("/Encoding/CodecInformation/Video"));
}

QCoro::Task<Json> EmbyAdminExtrasApi::getManagedChannels(int startIndex, int limit)
{
    Query q;
    q.num(QStringLiteral("StartIndex"), startIndex)
        .num(QStringLiteral("Limit"), limit)
        .text(QStringLiteral("SortBy"), QStringLiteral("DefaultChannelOrder"))
        .text(QStringLiteral("SortOrder"), QStringLiteral("Ascending"));
    co_return co_await object(QStringLiteral("/LiveTv/Manage/Channels"), q);
}

QCoro::Task<void> EmbyAdminExtrasApi::setChannelSortIndex(QString channelId, QString managementId, int newIndex)
{
    co_await http_.post(QStringLiteral("/LiveTv/Manage/Channels/") + pathSegment(channelId) + QStringLiteral("/SortIndex"),
                        Query().text(QStringLiteral("ManagementId"), managementId).num(QStringLiteral("NewIndex"), newIndex));
}

QCoro::Task<void> EmbyAdminExtrasApi::setChannelDisabled(QString channelId, bool disabled, QString managementId)
{
    co_await http_.post(QStringLiteral("/LiveTv/Manage/Channels/") + pathSegment(channelId) + QStringLiteral("/Disabled"),
                        Query().text(QStringLiteral("ManagementId"), managementId).flag(QStringLiteral("Disabled"), disabled));
}

QCoro::Task<std::vector<Json>> EmbyAdminExtrasApi::getAvailableListingProviders()
{
    co_return co_await list(QStringLiteral("/LiveTv/ListingProviders/Available"));
}

} // namespace orvane
