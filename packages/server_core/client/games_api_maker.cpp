#include "server_core/api/games_api.h"

namespace orvane {
namespace {
GamesApiMaker& makerSlot()
{
    static GamesApiMaker maker;
    return maker;
}
} // namespace

void setGamesApiMaker(GamesApiMaker maker)
{
    makerSlot() = std::move(maker);
}

const GamesApiMaker& gamesApiMaker()
{
    return makerSlot();
}

} // namespace orvane
