#pragma once
// The application's route table: every location, the screen it shows and what that screen is
// given. Screens that are not built yet are named placeholder seams: the page names its screen
// and carries its arguments, and the screen's own work replaces the placeholder.
#include "route_table.h"
#include "router_session.h"

#include <QStringList>

namespace orvane {

// The category names the music and book category routes accept.
const QStringList& musicCategoryKinds();
const QStringList& bookCategoryKinds();
// The content scopes of a book library, in order.
const QStringList& bookScopes();

std::vector<RouteDef> appRoutes(const RouterSession& session);

} // namespace orvane
