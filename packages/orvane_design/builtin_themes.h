#pragma once
// The four built-in themes, in their fixed order "orvane", "neon_pulse", "glass", "8bit_hero".
// Their ids are reserved: no store or custom theme can take one.
#include "theme_document.h"

#include <QStringList>

#include <vector>

namespace orvane {

class BuiltinThemes {
public:
    static const std::vector<ThemeSpec>& all();
    static const ThemeSpec& orvane();
    static const QStringList& ids();
    static bool isReservedId(const QString& id);
};

} // namespace orvane
