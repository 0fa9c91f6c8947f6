#pragma once
// Destinations: the one place that spells the application's locations, and the predicates that
// tell what kind of route a path is. Every screen, the navigation chrome, the remote-control
// handler and the deep-link handler build their paths here.
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace orvane {

// Percent-encoding of a URI component: letters, digits and -_.!~*'() stay, a space is %20.
QString encodeUriComponent(const QString& value);
// application/x-www-form-urlencoded encoding of one value: as above, but a space is +.
QString encodeQueryComponent(const QString& value);
// Query values decoded as a form: + is a space, then percent-decoding.
QString decodeQueryComponent(const QString& value);
// "path?k=v&k2=v2" from a path and an ordered map; keys and values are query-encoded with the
// strict unreserved set (letters, digits, -._~). No "?" when the map is empty.
QString uriWithQuery(const QString& path, const std::vector<std::pair<QString, QString>>& query);

class Destinations {
public:
    static QString item(const QString& itemId, const std::optional<QString>& serverId = std::nullopt,
                        bool autoPlay = false, const std::optional<QString>& seasonContext = std::nullopt);
    static QString itemOrPhoto(const QString& itemId, const std::optional<QString>& channelId,
                               const std::optional<QString>& serverId, const std::optional<QString>& itemType);
    static QString folder(const QString& folderId, const std::optional<QString>& serverId = std::nullopt);
    static QString photo(const QString& itemId);
    static QString collection(const QString& collectionId);
    static QString genre(const QString& genreName, const QString& genreId,
                         const std::optional<QString>& parentId = std::nullopt,
                         const std::optional<QString>& includeType = std::nullopt);
    static QString studio(const QString& studioName);
    static QString library(const QString& libraryId, const std::optional<QStringList>& includeItemTypes = std::nullopt,
                           const std::optional<QString>& serverId = std::nullopt);
    static QString musicLibrary(const QString& libraryId);
    static QString musicCategory(const QString& libraryId, const QString& category,
                                 const std::optional<QString>& show = std::nullopt);
    static QString bookLibrary(const QString& libraryId, const std::optional<QString>& collectionType = std::nullopt);
    static QString bookCategory(const QString& libraryId, const QString& category,
                                const std::optional<QString>& scope = std::nullopt);
    static QString book(const QString& itemId, const QString& serverId);
    static QString searchInLibrary(const QString& libraryId, const std::optional<QString>& query = std::nullopt);
    static QString trailer(const std::optional<QString>& url = std::nullopt,
                           const std::optional<QString>& videoId = std::nullopt);
    static QString liveTvChannel(const QString& channelId);
    static QString liveTvChannelInfo(const QString& channelId);
    static QString liveTvTagChannels(const QString& tagId, const QString& tagName);
    static QString gamesLibrary(const QString& libraryId);
    static QString gameSystemOf(const QString& libraryId, const QString& systemId, const QString& systemName);
    static QString gameDetailOf(const QString& libraryId, const QString& gameId);
    static QString gamePlayerOf(const QString& libraryId, const QString& gameId, const QString& core,
                                const QString& romFile, const std::optional<QString>& bios, const QString& name,
                                bool fresh, bool webEmulator, bool hardwareRendering);
    static QString seerrMedia(const QString& tmdbId, const std::optional<QString>& mediaType = std::nullopt,
                              const std::optional<QString>& title = std::nullopt);
    static QString seerrBrowseWith(const QString& filterId, const QString& filterName, const QString& filterType,
                                   const QString& mediaType);
    static QString seerrCollection(const QString& collectionId);
    static QString seerrPerson(const QString& personId);
    static QString adminUser(const QString& userId);
    static QString adminTask(const QString& taskId);
    static QString adminGroupPath(const QString& groupId);
    static QString adminMetadata(const QString& itemId);
    static QString adminLogFile(const QString& fileName);
    static QString adminLibrary(const QString& libraryId);
    static QString adminPlugin(const QString& pluginId);

    static bool isPlayerRoute(const QString& path);
    static bool isSignedOutRoute(const QString& path);
    static bool playsThroughPlaybackManager(const QString& path);
    // The screens that read the Back key themselves.
    static bool routeReadsBackKey(const QString& path);
    static bool isFolderType(const QString& itemType);
    static bool isLiveTvChannelType(const QString& itemType);
    static bool isLiveTvProgramType(const QString& itemType);
};

} // namespace orvane
