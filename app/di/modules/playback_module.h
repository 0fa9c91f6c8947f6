#pragma once
// The playback module: the picture-in-picture service first, then the engine adapter, the
// playback manager with its hooks, the audio arbiter and the lazy playback services.
namespace orvane {
class ServiceLocator;
void registerPlaybackModule(ServiceLocator& locator);
} // namespace orvane
