#pragma once
// Library administration: libraries (virtual folders) with their folders and options, adding,
// renaming and removing them and their media paths, available options, a full scan, and the
// media folders a user's access can be limited to.
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include <nlohmann/json.hpp>

namespace orvane {

struct VirtualFolderInfo {
    QString name;
    std::optional<QString> collectionType;
    QString itemId;
    QStringList locations;
    std::optional<Json> libraryOptions;

    // Throws ResponseTypeError for an entry that is no object or has members of the wrong type.
    static VirtualFolderInfo fromJson(const Json& json);
};

class AdminLibraryApi {
public:
    virtual ~AdminLibraryApi() = default;

    virtual QCoro::Task<std::vector<VirtualFolderInfo>> getVirtualFolders() = 0;
    virtual QCoro::Task<std::vector<VirtualFolderInfo>> getMediaFolders() = 0;
    virtual QCoro::Task<Json> getAvailableLibraryOptions(std::optional<QString> libraryContentType = {}) = 0;
    virtual QCoro::Task<void> addVirtualFolder(std::optional<QString> collectionType, Json libraryOptions, QString name,
                                               QStringList paths) = 0;
    virtual QCoro::Task<void> renameVirtualFolder(QString name, QString newName, QString libraryId) = 0;
    virtual QCoro::Task<void> removeVirtualFolder(QString name, QString libraryId) = 0;
    virtual QCoro::Task<void> addMediaPath(QString libraryName, QString path, QString libraryId) = 0;
    virtual QCoro::Task<void> removeMediaPath(QString libraryName, QString path, QString libraryId) = 0;
    virtual QCoro::Task<void> updateLibraryOptions(QString libraryId, Json options) = 0;
    virtual QCoro::Task<void> refreshLibrary() = 0;

    // The options of a new library with one {"Path": path} per path under "PathInfos".
    static Json libraryOptionsWithPaths(const Json& options, const QStringList& paths);
};

} // namespace orvane
