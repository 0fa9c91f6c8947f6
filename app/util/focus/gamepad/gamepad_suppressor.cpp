#include "gamepad_suppressor.h"

#include <QQmlEngine>

namespace orvane {

GamepadSuppressor* GamepadSuppressor::instance()
{
    static GamepadSuppressor suppressor;
    return &suppressor;
}

GamepadSuppressor* GamepadSuppressor::create(QQmlEngine*, QJSEngine*)
{
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

int GamepadSuppressor::push()
{
    const int previous = depth_++;
    emit depthChanged();
    return previous;
}

void GamepadSuppressor::pop()
{
    if (depth_ <= 0)
        return;
    --depth_;
    emit depthChanged();
}

void GamepadSuppressor::resetForTesting()
{
    if (depth_ == 0)
        return;
    depth_ = 0;
    emit depthChanged();
}

} // namespace orvane
