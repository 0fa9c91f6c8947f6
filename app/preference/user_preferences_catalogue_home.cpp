// The settings catalogue, part home rows, external rows and the media bar: the declarations and their rows.
#define ORVANE_CATALOGUE_PART_LINES "preference_catalogue_home.inc"
#define ORVANE_CATALOGUE_PART_ROWS homeRows
#include "preference_catalogue_part.inc"
