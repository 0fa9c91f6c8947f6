#include "app/startup/platform_facades.h"

#include <toolkit/method_channel.h>

namespace orvane {

PlatformChannelError::PlatformChannelError(const QString& errorCode, const QString& message)
    : std::runtime_error((errorCode + QStringLiteral(": ") + message).toStdString())
    , code(errorCode)
{
}

DeviceStorage& DeviceStorage::instance()
{
    static DeviceStorage* storage = new DeviceStorage();
    return *storage;
}

QCoro::Task<std::optional<std::int64_t>> DeviceStorage::freeBytes(QString path) const
{
    MethodChannel channel(QString::fromLatin1(kChannel), messenger_);
    ChannelMap arguments;
    arguments.insert(QStringLiteral("path"), path);
    const MethodResult result = co_await channel.invoke(QStringLiteral("freeBytes"), std::move(arguments));
    if (!result.isSuccess() || !result.value().isInt())
        co_return std::nullopt;
    co_return result.value().toInt();
}

BackgroundRefresh& BackgroundRefresh::instance()
{
    static BackgroundRefresh* refresh = new BackgroundRefresh();
    return *refresh;
}

QCoro::Task<void> BackgroundRefresh::configure(bool enabled, bool wifiOnly) const
{
    MethodChannel channel(QString::fromLatin1(kChannel), messenger_);
    ChannelMap arguments;
    arguments.insert(QStringLiteral("enabled"), enabled);
    arguments.insert(QStringLiteral("wifiOnly"), wifiOnly);
    const MethodResult result = co_await channel.invoke(QStringLiteral("configure"), std::move(arguments));
    if (result.isError())
        throw PlatformChannelError(result.errorCode(), result.errorMessage());
}

QCoro::Task<QString> BackgroundRefresh::refreshStatus() const
{
    MethodChannel channel(QString::fromLatin1(kChannel), messenger_);
    const MethodResult result = co_await channel.invoke(QStringLiteral("refreshStatus"));
    if (result.isNotImplemented())
        co_return QStringLiteral("unknown");
    if (result.isError())
        throw PlatformChannelError(result.errorCode(), result.errorMessage());
    co_return result.value().toString(QStringLiteral("unknown"));
}

QCoro::Task<void> PipService::enableAutoPiP(bool enabled, const QObject* owner)
{
    if (enabled)
        owner_ = owner;
    else if (!owner || owner == owner_)
        owner_ = nullptr;
    co_return;
}

} // namespace orvane
