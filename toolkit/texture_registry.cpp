#include "texture_registry.h"

#include <QCoreApplication>
#include <QPointer>

namespace orvane {

namespace {

class FunctionTextureSource : public TextureSource {
public:
    explicit FunctionTextureSource(std::function<QImage()> provider) : m_provider(std::move(provider)) {}
    QImage latestFrame() override { return m_provider ? m_provider() : QImage(); }

private:
    std::function<QImage()> m_provider;
};

} // namespace

TextureRegistry::TextureRegistry(QObject* parent) : QObject(parent) {}

TextureRegistry::~TextureRegistry() = default;

TextureRegistry& TextureRegistry::instance()
{
    static QPointer<TextureRegistry> registry;
    if (!registry)
        registry = new TextureRegistry(QCoreApplication::instance());
    return *registry;
}

qint64 TextureRegistry::registerTexture(std::shared_ptr<TextureSource> source)
{
    std::lock_guard lock(m_mutex);
    const qint64 id = m_nextId++;
    m_sources.insert(id, std::move(source));
    return id;
}

qint64 TextureRegistry::registerTexture(std::function<QImage()> frameProvider)
{
    return registerTexture(std::make_shared<FunctionTextureSource>(std::move(frameProvider)));
}

bool TextureRegistry::unregisterTexture(qint64 id)
{
    std::shared_ptr<TextureSource> removed;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_sources.find(id);
        if (it == m_sources.end())
            return false;
        removed = std::move(*it);
        m_sources.erase(it);
    }
    emit textureUnregistered(id);
    return true;
}

bool TextureRegistry::contains(qint64 id) const
{
    std::lock_guard lock(m_mutex);
    return m_sources.contains(id);
}

void TextureRegistry::markFrameAvailable(qint64 id)
{
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (contains(id))
                emit frameAvailable(id);
        },
        Qt::QueuedConnection);
}

std::shared_ptr<TextureSource> TextureRegistry::source(qint64 id) const
{
    std::lock_guard lock(m_mutex);
    return m_sources.value(id);
}

QImage TextureRegistry::latestFrame(qint64 id) const
{
    const std::shared_ptr<TextureSource> s = source(id);
    return s ? s->latestFrame() : QImage();
}

} // namespace orvane
