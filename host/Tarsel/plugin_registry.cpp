#include "plugin_registry.h"

namespace zerivu {

PluginRegistry::PluginRegistry(orvane::BinaryMessenger& messenger, orvane::PlatformViewRegistry& platformViews,
                               orvane::TextureRegistry& textures)
    : m_messenger(messenger)
    , m_platformViews(platformViews)
    , m_textures(textures)
{
}

PluginRegistrar PluginRegistry::registrarFor(const QString& key)
{
    return PluginRegistrar{key, &m_messenger, &m_platformViews, &m_textures};
}

void PluginRegistry::registerPlugins(const std::vector<Plugin>& plugins)
{
    for (const Plugin& plugin : plugins) {
        if (plugin.registration == Registration::RegistrarOnly) {
            registrarFor(plugin.key);
            record(plugin.key, Status::RegistrarTaken);
        } else if (plugin.registerWith) {
            plugin.registerWith(registrarFor(plugin.key));
            record(plugin.key, Status::Registered);
        } else {
            record(plugin.key, Status::NotPresent);
        }
    }
}

void PluginRegistry::record(const QString& key, Status status)
{
    m_records.push_back(Record{key, status});
}

PluginRegistry::Status PluginRegistry::statusOf(const QString& key) const
{
    for (const Record& record : m_records) {
        if (record.key == key)
            return record.status;
    }
    return Status::NotPresent;
}

std::vector<PluginRegistry::Plugin> toolkitPlugins()
{
    using R = PluginRegistry::Registration;
    const auto plugin = [](const char* key, const char* kind, R registration = R::Registers) {
        return PluginRegistry::Plugin{QString::fromLatin1(key), QString::fromLatin1(kind), registration, {}};
    };
    return {
        plugin("DeepLinkPlugin", "deep links into the application"),
        plugin("ArchiveExtractPlugin", "extraction of 7z archives"),
        plugin("AudioSessionPlugin", "audio session configuration"),
        plugin("MediaSessionPlugin", "background audio service with the system's media session"),
        plugin("ConnectivityPlugin", "network connectivity"),
        plugin("DeviceInfoPlugin", "device information"),
        plugin("EmojiPickerPlugin", "emoji picker"),
        plugin("FileDialogPlugin", "file picker and save dialog"),
        plugin("PushCorePlugin", "push messaging core"),
        plugin("PushMessagingPlugin", "push messaging"),
        plugin("ScriptedWebViewPlugin", "full web view with user scripts"),
        plugin("LocalNotificationPlugin", "local notifications"),
        plugin("SecureStoragePlugin", "secure key storage"),
        plugin("GamepadPlugin", "gamepad input"),
        plugin("PackageInfoPlugin", "package information"),
        plugin("PdfRenderPlugin", "PDF rendering", R::RegistrarOnly),
        plugin("RarExtractPlugin", "RAR extraction"),
        plugin("DisplayListPlugin", "display listing"),
        plugin("PreferenceStorePlugin", "key-value preference store"),
        plugin("SpeechToTextPlugin", "speech to text"),
        plugin("SqliteDatabasePlugin", "SQLite database access"),
        plugin("SqliteLibraryPlugin", "SQLite library provision", R::RegistrarOnly),
        plugin("UrlOpenPlugin", "URL opening"),
        plugin("SystemVolumePlugin", "system volume"),
        plugin("KeepAwakePlugin", "keep-awake"),
        plugin("SecondaryPlayerVideoPlugin", "video output of the secondary media player", R::RegistrarOnly),
        plugin("SimpleWebViewPlugin", "simple web view"),
        plugin("WindowManagerPlugin", "window management"),
    };
}

} // namespace zerivu
