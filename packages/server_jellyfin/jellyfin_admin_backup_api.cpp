#include "server_jellyfin/jellyfin_admin_backup_api.h"

#include "server_core/client/request_helpers.h"

namespace orvane {

QCoro::Task<std::vector<Json>> JellyfinAdminBackupApi::getBackups()
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/Backup"));
    co_return request::objectsOrEmpty(r.data);
}

QCoro::Task<Json> JellyfinAdminBackupApi::getBackupManifest(QString archivePath)
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/Backup/Manifest"),
                                              request::Query().text(QStringLiteral("path"), archivePath));
    co_return request::objectOrEmpty(r.data);
}

QCoro::Task<Json> JellyfinAdminBackupApi::createBackup(Json options)
{
    HttpRequestOptions request;
    request.method = "POST";
    request.path = QStringLiteral("/Backup/Create");
    request.setJsonBody(options);
    request.receiveTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(kCreateBackupReceiveTimeout);
    const HttpResponse r = co_await http_.fetch(std::move(request));
    co_return request::objectOrEmpty(r.data);
}

QCoro::Task<void> JellyfinAdminBackupApi::restoreBackup(QString archiveFileName)
{
    Json body = Json::object();
    body["ArchiveFileName"] = archiveFileName.toStdString();
    co_await http_.post(QStringLiteral("/Backup/Restore"), {}, body);
}

} // namespace orvane
