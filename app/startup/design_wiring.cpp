// Kept apart from the settings: the design system's AppTheme and the settings' AppTheme
// enumeration share a name.
#include <orvane_design/design_theme.h>

namespace orvane {

void startDesignSystem(); // declared in theme_wiring.h

void startDesignSystem()
{
    registerDesignQmlTypes();
}

} // namespace orvane
