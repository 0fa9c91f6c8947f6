// The settings catalogue, part interface, library, browse and detail: the declarations and their rows.
#define ORVANE_CATALOGUE_PART_LINES "preference_catalogue_interface.inc"
#define ORVANE_CATALOGUE_PART_ROWS interfaceRows
#include "preference_catalogue_part.inc"
