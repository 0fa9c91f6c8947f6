#pragma once
// PlatformView: the QML item that hosts a native view from the PlatformViewRegistry.
//
//   import Orvane.Toolkit
//   PlatformView {
//       viewType: "orvane/nimbra_video"
//       creationParams: ({ zoomMode: "fit" })
//       onViewCreated: (viewId) => channelName = "orvane/nimbra_video_" + viewId
//   }
//
// The view is created once the component is complete and a view type is set; the hosted
// item fills this item. Changing viewType disposes the old view and creates a new one;
// later changes of creationParams do not recreate it (send changes over the per-view
// channel). Destroying this item disposes the view.
#include "channel_value.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvane {

class PlatformViewRegistry;

class PlatformView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString viewType READ viewType WRITE setViewType NOTIFY viewTypeChanged)
    Q_PROPERTY(QVariant creationParams READ creationParams WRITE setCreationParams NOTIFY creationParamsChanged)
    Q_PROPERTY(qint64 viewId READ viewId NOTIFY viewIdChanged)
    Q_PROPERTY(bool hasView READ hasView NOTIFY viewIdChanged)
public:
    explicit PlatformView(QQuickItem* parent = nullptr);
    ~PlatformView() override;

    QString viewType() const { return m_viewType; }
    void setViewType(const QString& viewType);
    QVariant creationParams() const { return m_creationParams; }
    void setCreationParams(const QVariant& params);
    // -1 while no view exists.
    qint64 viewId() const { return m_viewId; }
    bool hasView() const { return m_viewId >= 0; }
    QQuickItem* hostedItem() const { return m_item; }

    // The registry used (the process registry by default); set before the view is created.
    void setRegistry(PlatformViewRegistry* registry);

signals:
    void viewTypeChanged();
    void creationParamsChanged();
    void viewIdChanged();
    void viewCreated(qint64 viewId);

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    PlatformViewRegistry* registry() const;
    void createView();
    void disposeView();
    void layoutItem();

    QString m_viewType;
    QVariant m_creationParams;
    qint64 m_viewId = -1;
    QPointer<QQuickItem> m_item;
    QPointer<PlatformViewRegistry> m_registry;
    QPointer<PlatformViewRegistry> m_createdBy;
    bool m_complete = false;
};

} // namespace orvane
