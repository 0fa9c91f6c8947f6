#pragma once
// PlatformViewRegistry: native views embedded in the application's QML scene.
//
// Native code registers a factory per view type; the application's QML places a
// PlatformView { viewType: "orvane/nimbra_video"; creationParams: ({ zoomMode: "fit" }) },
// which asks the registry for a view. Each view gets the next view id (0, 1, 2, ... per
// registry) and, usually, its own method channel that the factory creates, named by the type
// and the id (PlatformViewContext::channelName("orvane/nimbra_video_") gives
// "orvane/nimbra_video_3"). The created item is owned by the view: disposing the view
// (the PlatformView item going away or changing type) deletes the item, and with it every
// QObject child such as the per-view channel.
//
//   registry.registerViewFactory("orvane/nimbra_video", [](const PlatformViewContext& ctx) {
//       auto* view = new VideoContainer(ctx.viewId, ctx.creationParams);
//       auto* channel = ctx.createChannel("orvane/nimbra_video_", view); // owned by the view
//       channel->setMethodCallHandler(...);
//       return view;
//   });
#include "binary_messenger.h"
#include "channel_value.h"
#include "method_channel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <functional>

namespace orvane {

struct PlatformViewContext {
    qint64 viewId = -1;
    QString viewType;
    ChannelValue creationParams; // a decoded copy, as it would arrive across a process
    BinaryMessenger* messenger = nullptr;

    // prefix + decimal view id.
    QString channelName(const QString& prefix) const { return prefix + QString::number(viewId); }
    // A per-view method channel named channelName(prefix), native handler side, owned by
    // `owner` (normally the view item, so it goes away with the view).
    MethodChannel* createChannel(const QString& prefix, QObject* owner) const;
};

class PlatformViewRegistry : public QObject {
    Q_OBJECT
public:
    // Answers the item for a view, or nullptr to refuse it. The registry takes ownership.
    using Factory = std::function<QQuickItem*(const PlatformViewContext& context)>;

    // messenger: nullptr means BinaryMessenger::processMessenger().
    explicit PlatformViewRegistry(BinaryMessenger* messenger = nullptr, QObject* parent = nullptr);
    ~PlatformViewRegistry() override;

    // The registry of the process (main thread), used by PlatformView unless it is given another.
    static PlatformViewRegistry& instance();

    // False when the type already has a factory (the first registration stays).
    bool registerViewFactory(const QString& viewType, Factory factory);
    void unregisterViewFactory(const QString& viewType);
    bool hasViewFactory(const QString& viewType) const;

    struct CreatedView {
        qint64 viewId = -1;
        QQuickItem* item = nullptr; // nullptr when the type is unknown or the factory refused
        explicit operator bool() const { return item != nullptr; }
    };
    // Creates a view of `viewType`. An unknown type or a refusing factory yields no item and
    // consumes no id. Creation params pass through the codec like any channel value.
    CreatedView createView(const QString& viewType, const ChannelValue& creationParams);
    // Deletes the view's item (later, through deleteLater) and forgets the id. No-op for
    // unknown ids.
    void disposeView(qint64 viewId);

    QQuickItem* view(qint64 viewId) const;
    QString viewTypeOf(qint64 viewId) const;
    QList<qint64> viewIds() const;
    BinaryMessenger* messenger() const { return m_messenger.data(); }

signals:
    void viewCreated(qint64 viewId, const QString& viewType);
    void viewDisposed(qint64 viewId, const QString& viewType);

private:
    struct Entry {
        QString viewType;
        QPointer<QQuickItem> item;
    };
    QPointer<BinaryMessenger> m_messenger;
    QHash<QString, Factory> m_factories;
    QHash<qint64, Entry> m_views;
    qint64 m_nextViewId = 0;
};

} // namespace orvane
