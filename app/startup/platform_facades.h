#pragma once
// Facades over platform features the desktop host has no native side for: the free space of a
// volume, the operating system's background refresh, and the owner of automatic
// picture-in-picture. A missing channel handler is the normal case here and never an error.
#include <toolkit/binary_messenger.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvane {

class DeviceStorage {
public:
    static constexpr const char* kChannel = "com.orvane/device_storage";
    static DeviceStorage& instance();
    explicit DeviceStorage(BinaryMessenger* messenger = nullptr) : messenger_(messenger) {}

    // The free bytes of the volume holding `path`; none without a handler or on a platform
    // error. Other failures are passed on.
    QCoro::Task<std::optional<std::int64_t>> freeBytes(QString path) const;

private:
    BinaryMessenger* messenger_;
};

class BackgroundRefresh {
public:
    static constexpr const char* kChannel = "com.orvane/background_refresh";
    static BackgroundRefresh& instance();
    explicit BackgroundRefresh(BinaryMessenger* messenger = nullptr) : messenger_(messenger) {}

    // Sends {"enabled", "wifiOnly"}; returns normally without a handler, throws on a platform error.
    QCoro::Task<void> configure(bool enabled, bool wifiOnly = false) const;
    // "unknown" without a handler.
    QCoro::Task<QString> refreshStatus() const;

private:
    BinaryMessenger* messenger_;
};

// Raised by a facade when the host answers with an error.
class PlatformChannelError : public std::runtime_error {
public:
    PlatformChannelError(const QString& code, const QString& message);
    QString code;
};

class PipService {
public:
    // Enabling records the owner; disabling with another owner than the current one does
    // nothing; disabling without an owner, or by the owner, clears it. Nothing reaches the host.
    QCoro::Task<void> enableAutoPiP(bool enabled, const QObject* owner = nullptr);
    void updatePiPActions(bool isPlaying) { (void)isPlaying; }
    const QObject* owner() const { return owner_; }

private:
    const QObject* owner_ = nullptr;
};

} // namespace orvane
