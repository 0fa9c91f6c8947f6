#include "platform_view_registry.h"

#include "standard_message_codec.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>

namespace orvane {

Q_LOGGING_CATEGORY(lcPlatformViews, "orvane.toolkit.platformviews")

MethodChannel* PlatformViewContext::createChannel(const QString& prefix, QObject* owner) const
{
    return new MethodChannel(channelName(prefix), messenger, ChannelSide::Native, owner);
}

PlatformViewRegistry::PlatformViewRegistry(BinaryMessenger* messenger, QObject* parent)
    : QObject(parent)
    , m_messenger(messenger ? messenger : &BinaryMessenger::processMessenger())
{
}

PlatformViewRegistry::~PlatformViewRegistry()
{
    for (auto it = m_views.begin(); it != m_views.end(); ++it)
        delete it->item.data();
}

PlatformViewRegistry& PlatformViewRegistry::instance()
{
    static QPointer<PlatformViewRegistry> registry;
    if (!registry)
        registry = new PlatformViewRegistry(nullptr, QCoreApplication::instance());
    return *registry;
}

bool PlatformViewRegistry::registerViewFactory(const QString& viewType, Factory factory)
{
    if (!factory || m_factories.contains(viewType))
        return false;
    m_factories.insert(viewType, std::move(factory));
    return true;
}

void PlatformViewRegistry::unregisterViewFactory(const QString& viewType)
{
    m_factories.remove(viewType);
}

bool PlatformViewRegistry::hasViewFactory(const QString& viewType) const
{
    return m_factories.contains(viewType);
}

PlatformViewRegistry::CreatedView PlatformViewRegistry::createView(const QString& viewType, const ChannelValue& creationParams)
{
    auto factory = m_factories.constFind(viewType);
    if (factory == m_factories.constEnd()) {
        qCWarning(lcPlatformViews).noquote() << QStringLiteral("[PlatformViews] no factory for view type \"%1\"").arg(viewType);
        return {};
    }
    // The factory gets its own copy, exactly as it would arrive over a channel.
    const DecodeResult params = StandardMessageCodec::decode(StandardMessageCodec::encode(creationParams));

    PlatformViewContext context;
    context.viewId = m_nextViewId;
    context.viewType = viewType;
    context.creationParams = params.value;
    context.messenger = m_messenger.data();
    QQuickItem* item = nullptr;
    try {
        item = (*factory)(context);
    } catch (const std::exception& e) {
        qCWarning(lcPlatformViews).noquote() << QStringLiteral("[PlatformViews] factory of \"%1\" threw: %2").arg(viewType, QString::fromUtf8(e.what()));
        item = nullptr;
    }
    if (!item)
        return {};
    const qint64 id = m_nextViewId++;
    m_views.insert(id, Entry{viewType, item});
    emit viewCreated(id, viewType);
    return CreatedView{id, item};
}

void PlatformViewRegistry::disposeView(qint64 viewId)
{
    auto it = m_views.find(viewId);
    if (it == m_views.end())
        return;
    const Entry entry = *it;
    m_views.erase(it);
    if (QQuickItem* item = entry.item.data()) {
        item->setVisible(false);
        item->setParentItem(nullptr);
        item->deleteLater();
    }
    emit viewDisposed(viewId, entry.viewType);
}

QQuickItem* PlatformViewRegistry::view(qint64 viewId) const
{
    auto it = m_views.constFind(viewId);
    return it == m_views.constEnd() ? nullptr : it->item.data();
}

QString PlatformViewRegistry::viewTypeOf(qint64 viewId) const
{
    auto it = m_views.constFind(viewId);
    return it == m_views.constEnd() ? QString() : it->viewType;
}

QList<qint64> PlatformViewRegistry::viewIds() const
{
    QList<qint64> ids = m_views.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace orvane
