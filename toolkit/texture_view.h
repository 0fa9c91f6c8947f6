#pragma once
// TextureView: shows the latest frame of a texture from the TextureRegistry, scaled to fill
// the item, and repaints whenever the texture's producer marks a frame available. An
// unknown or unregistered id shows nothing.
//
//   import Orvane.Toolkit
//   TextureView { textureId: session.textureId; anchors.fill: parent }
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace orvane {

class TextureRegistry;

class TextureView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // QML 6.4 cannot assign to 64-bit integer properties, so QML sees the id as an int
    // (ids are small: they count up from 0); C++ uses the 64-bit accessors.
    Q_PROPERTY(int textureId READ textureId WRITE setTextureId NOTIFY textureIdChanged)
public:
    explicit TextureView(QQuickItem* parent = nullptr);
    ~TextureView() override;

    qint64 textureId() const { return m_textureId; }
    void setTextureId(qint64 id);

    // The registry used (the process registry by default).
    void setRegistry(TextureRegistry* registry);

    void paint(QPainter* painter) override;

signals:
    void textureIdChanged();

private:
    TextureRegistry* registry() const;
    void connectRegistry();

    qint64 m_textureId = -1;
    QPointer<TextureRegistry> m_registry;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_unregisterConnection;
};

} // namespace orvane
