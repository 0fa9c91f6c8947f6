#pragma once
// The icons of the four reorder-and-hide catalogues (Material icon names) and the data of one
// row of their settings lists.
#include "detail_metadata_layout.h"
#include "detail_section_layout.h"

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

QString detailButtonIcon(DetailButton button);
QString osdButtonIcon(OsdButton button);
QString detailMetadataItemIcon(DetailMetadataItem item);
QString detailSectionIcon(DetailSection section);

// One row of a settings list: identifier, label, optional subtitle, icon and whether the user
// may hide the item.
struct ButtonLayoutEntry {
    QString id;
    QString label;
    std::optional<QString> subtitle;
    QString icon;
    bool hideable = true;
};

// The text of a label in the current language; English when none is given.
using LayoutLabelText = std::function<QString(const LayoutLabel&)>;

// The entries of each catalogue, in built-in order; only detail buttons can be not hideable.
// Detail buttons: `watchWithGroup` carries its SyncPlay subtitle.
std::vector<ButtonLayoutEntry> detailButtonEntries(const std::vector<DetailButton>& buttons, const LayoutLabelText& text = {});
std::vector<ButtonLayoutEntry> osdButtonEntries(const std::vector<OsdButton>& buttons, const LayoutLabelText& text = {});
std::vector<ButtonLayoutEntry> detailMetadataEntries(const std::vector<DetailMetadataItem>& items,
                                                     const LayoutLabelText& text = {});
std::vector<ButtonLayoutEntry> detailSectionEntries(const std::vector<DetailSection>& sections,
                                                    const LayoutLabelText& text = {});

} // namespace orvane
