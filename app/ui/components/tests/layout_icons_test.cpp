// Every icon of the reorder-and-hide catalogues is one the icon font draws.
#include "app/preference/button_layout_entry.h"
#include "app/ui/components/adaptive_icons.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(LayoutIcons, EveryCatalogueIconIsInTheIconFont)
{
    std::vector<ButtonLayoutEntry> entries = detailButtonEntries(allDetailButtons());
    for (auto more : {osdButtonEntries(allOsdButtons()), detailMetadataEntries(allDetailMetadataItems()),
                      detailSectionEntries(allDetailSections())})
        entries.insert(entries.end(), more.begin(), more.end());
    for (const ButtonLayoutEntry& e : entries)
        EXPECT_TRUE(materialIconCodepoint(e.icon)) << e.id.toStdString() << ": " << e.icon.toStdString();
}

} // namespace
} // namespace orvane
