#include "server_plex/fuzz/server_answer_fuzz_entry.h"

#include <exception>
#include <string_view>

#include <nlohmann/json.hpp>
#include <orvane_core/outside_json.h>

#include "server_core/api/image_api.h"
#include "server_core/models/query_filter_values.h"
#include "server_core/models/server_user.h"
#include "server_core/models/sync_play_models.h"
#include "server_plex/plex_item_mapper.h"

namespace orvane::fuzz {
namespace {

template <typename F> void guarded(F&& map)
{
    try {
        map();
    } catch (const std::exception&) {
        // A typed refusal of a malformed answer.
    }
}

void mapOne(const Json& value)
{
    guarded([&] { plexItemToJellyfin(value); });
    guarded([&] { plexSectionToView(value); });
    guarded([&] { plexPersonToJellyfin(value); });
    guarded([&] { plexAdditionalParts(value, 0); });
    guarded([&] { plexPartItem(value, 0, 0); });
    guarded([&] { ServerUser::fromJson(value); });
    guarded([&] { SyncPlayGroupInfo::fromJson(value); });
    guarded([&] { TrickplayThumbnailSet::fromJson(value); });
    guarded([&] { QueryFilterValues::fromJson(value); });
}

} // namespace

int serverAnswerFuzzOne(const uint8_t* data, std::size_t size)
{
    Json answer;
    try {
        answer = parseOutsideOrderedJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const OutsideJsonError&) {
        return 0;
    }
    mapOne(answer);
    // Listings: each element, and the whole list as a result.
    const Json* list = &answer;
    if (answer.is_object() && answer.contains("MediaContainer") && answer["MediaContainer"].is_object()
        && answer["MediaContainer"].contains("Metadata"))
        list = &answer["MediaContainer"]["Metadata"];
    if (list->is_array()) {
        for (const Json& element : *list)
            mapOne(element);
        guarded([&] { plexItemsResult(*list, 0); });
    }
    return 0;
}

} // namespace orvane::fuzz
