#include "platform_view.h"

#include "platform_view_registry.h"

namespace orvane {

PlatformView::PlatformView(QQuickItem* parent) : QQuickItem(parent) {}

PlatformView::~PlatformView()
{
    disposeView();
}

void PlatformView::setViewType(const QString& viewType)
{
    if (m_viewType == viewType)
        return;
    m_viewType = viewType;
    emit viewTypeChanged();
    if (m_complete) {
        disposeView();
        createView();
    }
}

void PlatformView::setCreationParams(const QVariant& params)
{
    if (m_creationParams == params)
        return;
    m_creationParams = params;
    emit creationParamsChanged();
}

void PlatformView::setRegistry(PlatformViewRegistry* registry)
{
    m_registry = registry;
}

PlatformViewRegistry* PlatformView::registry() const
{
    return m_registry ? m_registry.data() : &PlatformViewRegistry::instance();
}

void PlatformView::componentComplete()
{
    QQuickItem::componentComplete();
    m_complete = true;
    createView();
}

void PlatformView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutItem();
}

void PlatformView::createView()
{
    if (m_viewType.isEmpty() || m_viewId >= 0)
        return;
    const auto created = registry()->createView(m_viewType, ChannelValue::fromVariant(m_creationParams));
    if (!created)
        return;
    m_item = created.item;
    m_viewId = created.viewId;
    m_createdBy = registry();
    m_item->setParentItem(this);
    layoutItem();
    emit viewIdChanged();
    emit viewCreated(m_viewId);
}

void PlatformView::disposeView()
{
    if (m_viewId < 0)
        return;
    const qint64 id = m_viewId;
    m_viewId = -1;
    m_item = nullptr;
    // Only the registry that created the view disposes it (it may be gone already).
    if (PlatformViewRegistry* r = m_createdBy.data())
        r->disposeView(id);
    m_createdBy = nullptr;
    emit viewIdChanged();
}

void PlatformView::layoutItem()
{
    if (!m_item)
        return;
    m_item->setPosition(QPointF(0, 0));
    m_item->setSize(size());
}

} // namespace orvane
