#include "server_core/models/server_image_type.h"

#include <cstddef>
#include <iterator>

namespace orvane {

namespace {

const char* const kImageTypeNames[] = {"Primary", "Backdrop", "Banner", "Thumb", "Logo", "Art",
                                       "Screenshot", "Disc", "Box", "BoxRear", "Menu"};

} // namespace

QString serverImageTypeName(ServerImageType type)
{
    const auto i = std::size_t(type);
    return i < std::size(kImageTypeNames) ? QLatin1String(kImageTypeNames[i]) : QStringLiteral("Primary");
}

ServerImageType serverImageTypeFromString(const QString& name)
{
    for (std::size_t i = 0; i < std::size(kImageTypeNames); ++i)
        if (name == QLatin1String(kImageTypeNames[i]))
            return ServerImageType(i);
    return ServerImageType::primary;
}

} // namespace orvane
