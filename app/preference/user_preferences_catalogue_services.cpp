// The settings catalogue, part screensaver, downloads, live TV, Seerr, games,
// parental, account and diagnostics: the declarations and their rows.
#include "preference_catalogue_rows.h"

namespace orvane {

#define ORVANE_PREF ORVANE_CATALOGUE_DEFINE_PREF
#define ORVANE_ENUM_PREF ORVANE_CATALOGUE_DEFINE_ENUM_PREF
#include "preference_catalogue_services.inc"
#undef ORVANE_PREF
#undef ORVANE_ENUM_PREF

std::vector<catalogue::CatalogueRow> catalogue::servicesRows()
{
#define ORVANE_PREF ORVANE_CATALOGUE_ROW
#define ORVANE_ENUM_PREF ORVANE_CATALOGUE_ENUM_ROW
    return {
#include "preference_catalogue_services.inc"
    };
#undef ORVANE_PREF
#undef ORVANE_ENUM_PREF
}

} // namespace orvane
