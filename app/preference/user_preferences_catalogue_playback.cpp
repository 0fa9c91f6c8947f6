// The settings catalogue, part playback, audio, subtitles and SyncPlay: the declarations and their rows.
#define ORVANE_CATALOGUE_PART_LINES "preference_catalogue_playback.inc"
#define ORVANE_CATALOGUE_PART_ROWS playbackRows
#include "preference_catalogue_part.inc"
