#include "bottom_nav_tabs.h"

#include <QStringList>

#include <algorithm>

namespace orvane {
namespace {
const char* const kNames[] = {"search", "libraries", "favorites", "genres", "liveTv", "discover"};
}

QString bottomNavTabName(BottomNavTab tab) { return QString::fromLatin1(kNames[static_cast<int>(tab)]); }

std::vector<BottomNavTab> parsePinnedBottomNavTabs(const QString& text)
{
    std::vector<BottomNavTab> out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString word = piece.trimmed().toLower();
        for (int i = 0; i < 6; ++i) {
            const auto tab = static_cast<BottomNavTab>(i);
            if (word == QString::fromLatin1(kNames[i]).toLower() &&
                std::find(out.begin(), out.end(), tab) == out.end()) {
                out.push_back(tab);
                break;
            }
        }
        if (out.size() == 3)
            break;
    }
    return out;
}

QString serializePinnedBottomNavTabs(const std::vector<BottomNavTab>& tabs)
{
    QStringList names;
    for (std::size_t i = 0; i < tabs.size() && i < 3; ++i)
        names.append(bottomNavTabName(tabs[i]));
    return names.join(QLatin1Char(','));
}

bool isAutomaticBottomNavTabs(const QString& text) { return parsePinnedBottomNavTabs(text).empty(); }

} // namespace orvane
