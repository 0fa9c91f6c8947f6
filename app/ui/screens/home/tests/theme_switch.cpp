// Switches the active built-in theme; in its own file because the design system's theme
// header and the preference constants both declare an AppTheme.
#include <orvane_design/theme_registry.h>

#include <QString>

namespace orvane::testing {

void useTheme(const QString& id)
{
    ThemeRegistry::setActiveById(id);
}

} // namespace orvane::testing
