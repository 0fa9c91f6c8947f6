#pragma once
// Deep links of the "orvane" scheme. routeForDeepLink turns a link into an application route
// ("orvane://search?query=…" searches; any other host with an `id` opens the item, with optional
// `serverId` and `userId`; host "play" starts playback); DeepLinkService hands every routable
// link to the navigator and refuses the rest.
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvane {

std::optional<QString> routeForDeepLink(const QUrl& link);

class DeepLinkService : public QObject {
    Q_OBJECT
public:
    explicit DeepLinkService(std::function<void(const QString& route)> navigateWhenReady, QObject* parent = nullptr)
        : QObject(parent), navigate_(std::move(navigateWhenReady))
    {
    }
    // Listens to `source`'s signal carrying each opened link (a QUrl); an earlier source is dropped.
    template <typename Source, typename Signal>
    void startListener(Source* source, Signal signal)
    {
        dispose();
        subscription_ = connect(source, signal, this, &DeepLinkService::handleLink);
    }
    void dispose() { disconnect(subscription_); }

    // Answers whether the link was routed (false: refused).
    bool handleLink(const QUrl& link);

signals:
    void refused(const QUrl& link);

private:
    std::function<void(const QString&)> navigate_;
    QMetaObject::Connection subscription_;
};

} // namespace orvane
