#pragma once
// The channel "orvane/macos_download_dir": "pickDirectory" lets the user choose a download
// folder and answers its path with a bookmark; "startAccess" turns a bookmark back into the
// folder and records it as the accessed download folder.
#include "download_bookmarks.h"
#include "folder_picker.h"

#include <toolkit/method_channel.h>

#include <QUrl>

#include <functional>

namespace zerivu {

inline constexpr const char* kDownloadDirChannelName = "orvane/macos_download_dir";

class DownloadDirChannel : public QObject {
    Q_OBJECT
public:
    // Called with the folder whose access "startAccess" started; the window keeps it.
    using AccessRecorder = std::function<void(const QUrl& folder)>;

    DownloadDirChannel(orvane::BinaryMessenger& messenger, FolderPicker& picker, DownloadBookmarks bookmarks,
                       AccessRecorder recordAccess, QObject* parent = nullptr);

    orvane::MethodChannel& channel() { return *m_channel; }

    void handle(const orvane::MethodCall& call, orvane::MethodResultReply reply);

private:
    void pickDirectory(orvane::MethodResultReply reply);
    orvane::MethodResult startAccess(const orvane::ChannelValue& arguments);

    orvane::MethodChannel* m_channel;
    FolderPicker& m_picker;
    DownloadBookmarks m_bookmarks;
    AccessRecorder m_recordAccess;
};

} // namespace zerivu
