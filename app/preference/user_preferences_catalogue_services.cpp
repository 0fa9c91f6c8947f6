// The settings catalogue, part screensaver, downloads, live TV, Seerr, games,
// parental, account and diagnostics: the declarations and their rows.
#define ORVANE_CATALOGUE_PART_LINES "preference_catalogue_services.inc"
#define ORVANE_CATALOGUE_PART_ROWS servicesRows
#include "preference_catalogue_part.inc"
