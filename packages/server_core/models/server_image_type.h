#pragma once
// The image kinds of the server's item model; enumName() gives a member's name.
#include <jellyfin_preference/preference_enum.h>

#include <QString>

namespace orvane {

ORVANE_ENUM(ServerImageType, primary, backdrop, banner, thumb, logo, art, screenshot, disc, box, boxRear, menu)

// "Primary", "Backdrop", ... "BoxRear", "Menu".
QString serverImageTypeName(ServerImageType type);
// The member for a server's image type name, compared exactly; any other text gives primary.
ServerImageType serverImageTypeFromString(const QString& name);

} // namespace orvane
