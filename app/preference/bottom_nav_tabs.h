#pragma once
// The tabs a user can pin in the bottom bar, stored as member names joined by ",", at most three.
#include <QString>

#include <vector>

namespace orvane {

enum class BottomNavTab { search, libraries, favorites, genres, liveTv, discover };

QString bottomNavTabName(BottomNavTab tab);
// Pieces are trimmed and matched without letter case; unknown names and repeats are skipped;
// at most three tabs are taken.
std::vector<BottomNavTab> parsePinnedBottomNavTabs(const QString& text);
QString serializePinnedBottomNavTabs(const std::vector<BottomNavTab>& tabs);
// True when the text pins no tab: the bar then chooses its tabs itself.
bool isAutomaticBottomNavTabs(const QString& text);

} // namespace orvane
