#include "destinations.h"

#include <QByteArray>
#include <cstring>

namespace orvane {
namespace {

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

QString percentEncode(const QString& value, const char* keep, bool spaceToPlus)
{
    const QByteArray utf8 = value.toUtf8();
    QString out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        if (isAlnum(c) || (c != 0 && std::strchr(keep, c))) {
            out += QLatin1Char(c);
        } else if (c == ' ' && spaceToPlus) {
            out += QLatin1Char('+');
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

bool present(const std::optional<QString>& value) { return value.has_value(); }
bool filled(const std::optional<QString>& value) { return value && !value->isEmpty(); }
bool notBlank(const std::optional<QString>& value) { return value && !value->trimmed().isEmpty(); }

QString joinQuery(const QString& path, const QStringList& parts)
{
    return parts.isEmpty() ? path : path + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

} // namespace

QString encodeUriComponent(const QString& value) { return percentEncode(value, "-_.!~*'()", false); }
QString encodeQueryComponent(const QString& value) { return percentEncode(value, "-_.!~*'()", true); }

QString decodeQueryComponent(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QString uriWithQuery(const QString& path, const std::vector<std::pair<QString, QString>>& query)
{
    QStringList parts;
    for (const auto& [key, value] : query)
        parts << percentEncode(key, "-._~", true) + QLatin1Char('=') + percentEncode(value, "-._~", true);
    return joinQuery(path, parts);
}

QString Destinations::item(const QString& itemId, const std::optional<QString>& serverId, bool autoPlay,
                           const std::optional<QString>& seasonContext)
{
    QStringList parts;
    if (present(serverId))
        parts << QStringLiteral("serverId=") + *serverId;
    if (autoPlay)
        parts << QStringLiteral("autoPlay=true");
    if (filled(seasonContext))
        parts << QStringLiteral("seasonContext=") + encodeQueryComponent(*seasonContext);
    return joinQuery(QStringLiteral("/item/") + itemId, parts);
}

QString Destinations::itemOrPhoto(const QString& itemId, const std::optional<QString>& channelId,
                                  const std::optional<QString>& serverId, const std::optional<QString>& itemType)
{
    const QString type = itemType.value_or(QString());
    if (itemType && type == QLatin1String("Photo"))
        return photo(itemId);
    if (itemType && type == QLatin1String("Game"))
        return QStringLiteral("/game-item/") + encodeUriComponent(itemId) + QStringLiteral("?serverId=") +
               serverId.value_or(QStringLiteral("null"));
    if (itemType && isLiveTvChannelType(type))
        return liveTvChannelInfo(itemId);
    if (itemType && isLiveTvProgramType(type) && filled(channelId))
        return liveTvChannel(*channelId);
    if (itemType && isFolderType(type))
        return folder(itemId, serverId);
    return item(itemId, serverId);
}

QString Destinations::folder(const QString& folderId, const std::optional<QString>& serverId)
{
    QString path = QStringLiteral("/folder/") + folderId;
    if (filled(serverId))
        path += QStringLiteral("?serverId=") + encodeUriComponent(*serverId);
    return path;
}

QString Destinations::photo(const QString& itemId) { return QStringLiteral("/player/photo/") + itemId; }
QString Destinations::collection(const QString& id) { return QStringLiteral("/collection/") + id; }

QString Destinations::genre(const QString& genreName, const QString& genreId, const std::optional<QString>& parentId,
                            const std::optional<QString>& includeType)
{
    QStringList parts{QStringLiteral("genreId=") + genreId};
    if (present(parentId))
        parts << QStringLiteral("parentId=") + *parentId;
    if (present(includeType))
        parts << QStringLiteral("includeType=") + *includeType;
    return QStringLiteral("/genre/") + encodeUriComponent(genreName) + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

QString Destinations::studio(const QString& name) { return QStringLiteral("/studio/") + encodeUriComponent(name); }

QString Destinations::library(const QString& libraryId, const std::optional<QStringList>& includeItemTypes,
                              const std::optional<QString>& serverId)
{
    QStringList parts;
    if (includeItemTypes && !includeItemTypes->isEmpty()) {
        QStringList types;
        for (const QString& type : *includeItemTypes)
            types << encodeUriComponent(type);
        parts << QStringLiteral("types=") + types.join(QLatin1Char(','));
    }
    if (filled(serverId))
        parts << QStringLiteral("serverId=") + encodeQueryComponent(*serverId);
    return joinQuery(QStringLiteral("/library/") + libraryId, parts);
}

QString Destinations::musicLibrary(const QString& libraryId) { return QStringLiteral("/music/") + libraryId; }

QString Destinations::musicCategory(const QString& libraryId, const QString& category, const std::optional<QString>& show)
{
    QString path = QStringLiteral("/music/") + libraryId + QLatin1Char('/') + category;
    if (present(show))
        path += QStringLiteral("?show=") + encodeQueryComponent(*show);
    return path;
}

QString Destinations::bookLibrary(const QString& libraryId, const std::optional<QString>& collectionType)
{
    QString path = QStringLiteral("/books/") + libraryId;
    if (filled(collectionType))
        path += QStringLiteral("?collectionType=") + encodeUriComponent(*collectionType);
    return path;
}

QString Destinations::bookCategory(const QString& libraryId, const QString& category, const std::optional<QString>& scope)
{
    QString path = QStringLiteral("/books/") + libraryId + QLatin1Char('/') + category;
    if (present(scope))
        path += QStringLiteral("?scope=") + encodeQueryComponent(*scope);
    return path;
}

QString Destinations::book(const QString& itemId, const QString& serverId)
{
    return QStringLiteral("/player/book/") + itemId + QStringLiteral("?serverId=") + encodeUriComponent(serverId);
}

QString Destinations::searchInLibrary(const QString& libraryId, const std::optional<QString>& query)
{
    std::vector<std::pair<QString, QString>> map{{QStringLiteral("libraryId"), libraryId}};
    if (query && !query->trimmed().isEmpty())
        map.emplace_back(QStringLiteral("query"), query->trimmed());
    return uriWithQuery(QStringLiteral("/search"), map);
}

QString Destinations::trailer(const std::optional<QString>& url, const std::optional<QString>& videoId)
{
    std::vector<std::pair<QString, QString>> map;
    if (filled(videoId))
        map.emplace_back(QStringLiteral("videoId"), *videoId);
    if (filled(url))
        map.emplace_back(QStringLiteral("url"), *url);
    return uriWithQuery(QStringLiteral("/player/trailer"), map);
}

QString Destinations::liveTvChannel(const QString& channelId)
{
    return QStringLiteral("/live-tv/player?channelId=") + encodeQueryComponent(channelId);
}

QString Destinations::liveTvChannelInfo(const QString& channelId)
{
    return QStringLiteral("/live-tv/channel?id=") + encodeQueryComponent(channelId);
}

QString Destinations::liveTvTagChannels(const QString& tagId, const QString& tagName)
{
    return QStringLiteral("/live-tv/tag?id=") + encodeQueryComponent(tagId) + QStringLiteral("&name=") +
           encodeQueryComponent(tagName);
}

QString Destinations::gamesLibrary(const QString& libraryId)
{
    return QStringLiteral("/games/") + encodeUriComponent(libraryId);
}

QString Destinations::gameSystemOf(const QString& libraryId, const QString& systemId, const QString& systemName)
{
    QString path = QStringLiteral("/games/") + encodeUriComponent(libraryId) + QStringLiteral("/system/") +
                   encodeUriComponent(systemId);
    if (!systemName.isEmpty())
        path += QStringLiteral("?name=") + encodeQueryComponent(systemName);
    return path;
}

QString Destinations::gameDetailOf(const QString& libraryId, const QString& gameId)
{
    return QStringLiteral("/game/") + encodeUriComponent(libraryId) + QLatin1Char('/') + encodeUriComponent(gameId);
}

QString Destinations::gamePlayerOf(const QString& libraryId, const QString& gameId, const QString& core,
                                   const QString& romFile, const std::optional<QString>& bios, const QString& name,
                                   bool fresh, bool webEmulator, bool hardwareRendering)
{
    QStringList parts{QStringLiteral("core=") + encodeQueryComponent(core)};
    if (!romFile.isEmpty())
        parts << QStringLiteral("romFile=") + encodeQueryComponent(romFile);
    if (filled(bios))
        parts << QStringLiteral("bios=") + encodeQueryComponent(*bios);
    if (!name.isEmpty())
        parts << QStringLiteral("name=") + encodeQueryComponent(name);
    if (fresh)
        parts << QStringLiteral("fresh=1");
    if (webEmulator)
        parts << QStringLiteral("backend=emulatorjs");
    if (!hardwareRendering)
        parts << QStringLiteral("hw=0");
    return QStringLiteral("/game-player/") + encodeUriComponent(libraryId) + QLatin1Char('/') +
           encodeUriComponent(gameId) + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

QString Destinations::seerrMedia(const QString& tmdbId, const std::optional<QString>& mediaType,
                                 const std::optional<QString>& title)
{
    const QString path = QStringLiteral("/seerr/media/") + tmdbId;
    if (!notBlank(mediaType) && !notBlank(title))
        return path;
    std::vector<std::pair<QString, QString>> map;
    if (notBlank(mediaType))
        map.emplace_back(QStringLiteral("mediaType"), *mediaType);
    if (notBlank(title))
        map.emplace_back(QStringLiteral("title"), *title);
    return uriWithQuery(path, map);
}

QString Destinations::seerrBrowseWith(const QString& filterId, const QString& filterName, const QString& filterType,
                                      const QString& mediaType)
{
    return uriWithQuery(QStringLiteral("/seerr/browse"), {{QStringLiteral("filterId"), filterId},
                                                         {QStringLiteral("filterName"), filterName},
                                                         {QStringLiteral("mediaType"), mediaType},
                                                         {QStringLiteral("filterType"), filterType}});
}

QString Destinations::seerrCollection(const QString& id) { return QStringLiteral("/seerr/collection/") + id; }
QString Destinations::seerrPerson(const QString& id) { return QStringLiteral("/seerr/person/") + id; }
QString Destinations::adminUser(const QString& id) { return QStringLiteral("/admin/users/") + id; }
QString Destinations::adminTask(const QString& id) { return QStringLiteral("/admin/tasks/") + id; }
QString Destinations::adminGroupPath(const QString& id) { return QStringLiteral("/admin/group/") + id; }
QString Destinations::adminMetadata(const QString& id) { return QStringLiteral("/admin/metadata/") + id; }
QString Destinations::adminLogFile(const QString& name) { return QStringLiteral("/admin/logs/") + encodeUriComponent(name); }
QString Destinations::adminLibrary(const QString& id) { return QStringLiteral("/admin/libraries/") + id; }
QString Destinations::adminPlugin(const QString& id) { return QStringLiteral("/admin/plugins/") + id; }

bool Destinations::isPlayerRoute(const QString& path)
{
    return path.startsWith(QLatin1String("/player/")) || path == QLatin1String("/live-tv/player") ||
           path.startsWith(QLatin1String("/game-player/"));
}

bool Destinations::isSignedOutRoute(const QString& path)
{
    return path == QLatin1String("/") || path == QLatin1String("/server-select") || path == QLatin1String("/server") ||
           path == QLatin1String("/login") || path == QLatin1String("/tarsel-login");
}

bool Destinations::playsThroughPlaybackManager(const QString& path)
{
    return path == QLatin1String("/player/video") || path == QLatin1String("/player/audio") ||
           path == QLatin1String("/player/external") || path == QLatin1String("/live-tv/player");
}

bool Destinations::routeReadsBackKey(const QString& path)
{
    return path == QLatin1String("/player/video") || path.startsWith(QLatin1String("/game-player/"));
}

bool Destinations::isFolderType(const QString& t)
{
    return t == QLatin1String("Folder") || t == QLatin1String("CollectionFolder") || t == QLatin1String("UserView");
}

bool Destinations::isLiveTvChannelType(const QString& t)
{
    return t == QLatin1String("TvChannel") || t == QLatin1String("LiveTvChannel");
}

bool Destinations::isLiveTvProgramType(const QString& t)
{
    return t == QLatin1String("Program") || t == QLatin1String("LiveTvProgram");
}

} // namespace orvane
