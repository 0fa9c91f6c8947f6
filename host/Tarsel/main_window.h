#pragma once
// The one main window: shows the application's QML scene, keeps the minimum size and
// placement, and owns the host's channel objects for the life of the process.
#include "download_dir_channel.h"
#include "folder_picker.h"
#include "plugin_registry.h"

#include <toolkit/method_channel.h>

#include <QColor>
#include <QPointer>
#include <QQuickView>
#include <QUrl>

#include <memory>

namespace zerivu {

inline constexpr double kWindowWhiteLevel = 0.04;

class MainWindow : public QQuickView {
    Q_OBJECT
    Q_PROPERTY(QUrl accessedDownloadURL READ accessedDownloadURL NOTIFY accessedDownloadURLChanged)
public:
    // Where the window's channels and plug-ins are attached. Empty members use the process's
    // shared messenger and registries, the QML folder dialog and the installation's key folder.
    struct Environment {
        orvane::BinaryMessenger* messenger = nullptr;
        orvane::PlatformViewRegistry* platformViews = nullptr;
        orvane::TextureRegistry* textures = nullptr;
        std::unique_ptr<FolderPicker> folderPicker;
        QString bookmarkKeyDirectory;
    };

    MainWindow();
    explicit MainWindow(Environment environment);
    ~MainWindow() override;

    // Runs the window's set-up once: minimum size and placement, colour and title, the
    // plug-ins, then the host's channels in their fixed order.
    void setUp();

    // The fields the set-up fills. Components not built yet stay empty.
    orvane::MethodChannel* sfSymbolChannel() const { return m_sfSymbolChannel; }
    DownloadDirChannel* downloadDirChannel() const { return m_downloadDirChannel; }
    QObject* gameChannel() const { return m_gameChannel; }
    QObject* nimbraVideoChannel() const { return m_nimbraVideoChannel; }
    QObject* themeMusicChannel() const { return m_themeMusicChannel; }
    QObject* previewChannel() const { return m_previewChannel; }
    QUrl accessedDownloadURL() const { return m_accessedDownloadURL; }

    const PluginRegistry& plugins() const { return *m_plugins; }

    // The host's own channels in set-up order, each with whether it is built here.
    struct HostChannelStep {
        QString name;
        bool present = false;
    };
    const std::vector<HostChannelStep>& hostChannelSteps() const { return m_hostChannelSteps; }

    // The screen's available area the placement uses: the window's screen, else the primary
    // screen, else none.
    std::optional<QRectF> visibleFrame() const;

signals:
    void accessedDownloadURLChanged();

private:
    void applyPlacement();
    void setAccessedDownloadURL(const QUrl& folder);

    orvane::BinaryMessenger& m_messenger;
    orvane::PlatformViewRegistry& m_platformViews;
    orvane::TextureRegistry& m_textures;
    std::unique_ptr<FolderPicker> m_folderPicker;
    QString m_bookmarkKeyDirectory;
    std::unique_ptr<PluginRegistry> m_plugins;

    QPointer<orvane::MethodChannel> m_sfSymbolChannel;
    QPointer<DownloadDirChannel> m_downloadDirChannel;
    QPointer<QObject> m_gameChannel;
    QPointer<QObject> m_nimbraVideoChannel;
    QPointer<QObject> m_themeMusicChannel;
    QPointer<QObject> m_previewChannel;
    QUrl m_accessedDownloadURL;
    std::vector<HostChannelStep> m_hostChannelSteps;
};

} // namespace zerivu
