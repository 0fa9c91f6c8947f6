#include "texture_view.h"

#include "texture_registry.h"

#include <QPainter>

namespace orvane {

TextureView::TextureView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(false);
    connectRegistry();
}

TextureView::~TextureView() = default;

void TextureView::setTextureId(qint64 id)
{
    if (m_textureId == id)
        return;
    m_textureId = id;
    emit textureIdChanged();
    update();
}

void TextureView::setRegistry(TextureRegistry* registry)
{
    m_registry = registry;
    connectRegistry();
    update();
}

TextureRegistry* TextureView::registry() const
{
    return m_registry ? m_registry.data() : &TextureRegistry::instance();
}

void TextureView::connectRegistry()
{
    disconnect(m_frameConnection);
    disconnect(m_unregisterConnection);
    TextureRegistry* r = registry();
    m_frameConnection = connect(r, &TextureRegistry::frameAvailable, this, [this](qint64 id) {
        if (id == m_textureId)
            update();
    });
    m_unregisterConnection = connect(r, &TextureRegistry::textureUnregistered, this, [this](qint64 id) {
        if (id == m_textureId)
            update();
    });
}

void TextureView::paint(QPainter* painter)
{
    if (m_textureId < 0)
        return;
    const QImage frame = registry()->latestFrame(m_textureId);
    if (frame.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(QRectF(0, 0, width(), height()), frame);
}

} // namespace orvane
