// The settings catalogue, part playback, audio, subtitles and SyncPlay: the declarations and their rows.
#include "preference_catalogue_rows.h"

namespace orvane {

#define ORVANE_PREF ORVANE_CATALOGUE_DEFINE_PREF
#define ORVANE_ENUM_PREF ORVANE_CATALOGUE_DEFINE_ENUM_PREF
#include "preference_catalogue_playback.inc"
#undef ORVANE_PREF
#undef ORVANE_ENUM_PREF

std::vector<catalogue::CatalogueRow> catalogue::playbackRows()
{
#define ORVANE_PREF ORVANE_CATALOGUE_ROW
#define ORVANE_ENUM_PREF ORVANE_CATALOGUE_ENUM_ROW
    return {
#include "preference_catalogue_playback.inc"
    };
#undef ORVANE_PREF
#undef ORVANE_ENUM_PREF
}

} // namespace orvane
