#pragma once
// The host's registration of the toolkit plug-ins the application uses: a fixed list, kept
// in order, each under its own registrar key. A plug-in whose native side exists is
// registered; one that takes its registrar only is given it; one not built yet is recorded
// as not present, so the list stays complete and ordered as plug-ins arrive.
#include <toolkit/binary_messenger.h>
#include <toolkit/platform_view_registry.h>
#include <toolkit/texture_registry.h>

#include <QString>

#include <functional>
#include <vector>

namespace zerivu {

// What a plug-in gets to reach the application: the shared messenger, the platform view
// and texture registries, and its own key.
struct PluginRegistrar {
    QString key;
    orvane::BinaryMessenger* messenger = nullptr;
    orvane::PlatformViewRegistry* platformViews = nullptr;
    orvane::TextureRegistry* textures = nullptr;
};

class PluginRegistry {
public:
    enum class Registration { Registers, RegistrarOnly };
    enum class Status { Registered, RegistrarTaken, NotPresent };

    struct Plugin {
        QString key;        // registrar key, the plug-in's class name
        QString kind;       // what it offers
        Registration registration = Registration::Registers;
        std::function<void(const PluginRegistrar&)> registerWith; // empty: not built here
    };
    struct Record {
        QString key;
        Status status;
    };

    PluginRegistry(orvane::BinaryMessenger& messenger, orvane::PlatformViewRegistry& platformViews,
                   orvane::TextureRegistry& textures);

    // The registrar of `key`; asking for it is recorded.
    PluginRegistrar registrarFor(const QString& key);
    // Registers `plugins` in list order.
    void registerPlugins(const std::vector<Plugin>& plugins);
    const std::vector<Record>& records() const { return m_records; }
    Status statusOf(const QString& key) const; // NotPresent for unknown keys

private:
    void record(const QString& key, Status status);

    orvane::BinaryMessenger& m_messenger;
    orvane::PlatformViewRegistry& m_platformViews;
    orvane::TextureRegistry& m_textures;
    std::vector<Record> m_records;
};

// The 28 toolkit plug-ins of the application, in registration order. None of their native
// sides is built into the host yet; later work fills in `registerWith`.
std::vector<PluginRegistry::Plugin> toolkitPlugins();

} // namespace zerivu
