#include "download_dir_channel.h"

#include "strict_base64.h"

namespace zerivu {

DownloadDirChannel::DownloadDirChannel(orvane::BinaryMessenger& messenger, FolderPicker& picker,
                                       DownloadBookmarks bookmarks, AccessRecorder recordAccess, QObject* parent)
    : QObject(parent)
    , m_channel(new orvane::MethodChannel(QString::fromLatin1(kDownloadDirChannelName), &messenger,
                                          orvane::ChannelSide::Native, this))
    , m_picker(picker)
    , m_bookmarks(std::move(bookmarks))
    , m_recordAccess(std::move(recordAccess))
{
    m_channel->setMethodCallHandler(
        [this](const orvane::MethodCall& call, orvane::MethodResultReply reply) { handle(call, std::move(reply)); });
}

void DownloadDirChannel::handle(const orvane::MethodCall& call, orvane::MethodResultReply reply)
{
    if (call.method == QLatin1String("pickDirectory")) {
        pickDirectory(std::move(reply));
        return;
    }
    if (call.method == QLatin1String("startAccess")) {
        reply.reply(startAccess(call.arguments));
        return;
    }
    reply.notImplemented();
}

void DownloadDirChannel::pickDirectory(orvane::MethodResultReply reply)
{
    // Picking neither starts access nor changes the accessed folder.
    m_picker.pickFolder([this, guard = QPointer<DownloadDirChannel>(this), reply](std::optional<QString> folder) {
        if (!folder || folder->isEmpty()) {
            reply.success();
            return;
        }
        if (!guard) {
            reply.error(QStringLiteral("bookmark_failed"), QStringLiteral("The download folder channel is gone."));
            return;
        }
        const DownloadBookmarks::Created created = m_bookmarks.create(*folder);
        if (!created.ok()) {
            reply.error(QStringLiteral("bookmark_failed"), created.error);
            return;
        }
        reply.success(orvane::ChannelMap{{"path", *folder}, {"bookmark", created.bookmark}});
    });
}

orvane::MethodResult DownloadDirChannel::startAccess(const orvane::ChannelValue& arguments)
{
    const orvane::ChannelValue& bookmark = arguments["bookmark"];
    if (!arguments.isMap() || !bookmark.isString())
        return orvane::MethodResult::success();
    const std::optional<std::string> data = decodeStrictBase64(bookmark.toStdString());
    if (!data)
        return orvane::MethodResult::success();

    const DownloadBookmarks::Resolved resolved = m_bookmarks.resolve(QByteArray::fromStdString(*data));
    if (!resolved.ok())
        return orvane::MethodResult::error(QStringLiteral("resolve_failed"), resolved.error);

    // Access lasts until the process ends; a later folder only replaces the remembered one.
    if (m_recordAccess)
        m_recordAccess(QUrl::fromLocalFile(resolved.path));

    orvane::ChannelMap answer{{"path", resolved.path}};
    if (resolved.stale) {
        const DownloadBookmarks::Created fresh = m_bookmarks.create(resolved.path);
        if (fresh.ok())
            answer.insert("bookmark", fresh.bookmark);
    }
    return orvane::MethodResult::success(answer);
}

} // namespace zerivu
