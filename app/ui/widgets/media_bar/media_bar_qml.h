#pragma once
// Makes the media bar available to a QML engine: the Orvane.MediaBar module (with the component
// kit it draws with).
class QQmlEngine;

namespace orvane {

void installMediaBar(QQmlEngine& engine);
// Keeps the Orvane.MediaBar types in a binary whose screens use them (no engine needed).
void registerMediaBarQmlTypes();

} // namespace orvane
