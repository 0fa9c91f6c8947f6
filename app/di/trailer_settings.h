#pragma once
// Whether trailers open in the external browser: the effective setting of the registered
// settings object (off in kids mode); off when no settings object is registered.
namespace orvane {

class ServiceLocator;

bool opensTrailersExternally();
bool opensTrailersExternally(ServiceLocator& locator);

} // namespace orvane
