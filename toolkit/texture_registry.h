#pragma once
// TextureRegistry: frames produced by native code (a preview player, a game session) shown
// in the application's QML by id.
//
//   qint64 id = registry.registerTexture(source);    // id crosses the channel as a plain int
//   ...a new frame is ready...
//   registry.markFrameAvailable(id);                 // any thread
//   ...
//   registry.unregisterTexture(id);
//
//   // QML
//   TextureView { textureId: gameSession.textureId; anchors.fill: parent }
#include <QHash>
#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace orvane {

// Supplies the latest frame. Called on the main thread when a view repaints; it must be
// safe against the producer writing the next frame (copy under the producer's lock).
class TextureSource {
public:
    virtual ~TextureSource() = default;
    // The newest complete frame; a null image when there is none yet.
    virtual QImage latestFrame() = 0;
};

class TextureRegistry : public QObject {
    Q_OBJECT
public:
    explicit TextureRegistry(QObject* parent = nullptr);
    ~TextureRegistry() override;

    // The registry of the process (main thread), used by TextureView unless it is given another.
    static TextureRegistry& instance();

    // Ids increase from 0 and are never reused within a registry.
    qint64 registerTexture(std::shared_ptr<TextureSource> source);
    qint64 registerTexture(std::function<QImage()> frameProvider);
    // Emits textureUnregistered(id); false for unknown ids.
    bool unregisterTexture(qint64 id);
    bool contains(qint64 id) const;

    // Thread-safe. frameAvailable(id) is emitted on the registry's thread in a later turn;
    // unknown (or since unregistered) ids emit nothing.
    void markFrameAvailable(qint64 id);

    // The source's latest frame; a null image for unknown ids.
    QImage latestFrame(qint64 id) const;

signals:
    void frameAvailable(qint64 id);
    void textureUnregistered(qint64 id);

private:
    std::shared_ptr<TextureSource> source(qint64 id) const;

    mutable std::mutex m_mutex;
    QHash<qint64, std::shared_ptr<TextureSource>> m_sources;
    qint64 m_nextId = 0;
};

} // namespace orvane
