#include "app/ui/components/artwork_urls.h"

#include "server_core/api/image_api.h"

#include <nlohmann/json.hpp>

#include <map>
#include <utility>

namespace orvane {

namespace {

std::optional<QString> textField(const nlohmann::ordered_json& item, const char* name)
{
    auto it = item.find(name);
    if (it == item.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> primaryTag(const nlohmann::ordered_json& item)
{
    auto tags = item.find("ImageTags");
    if (tags == item.end() || !tags->is_object())
        return std::nullopt;
    return textField(*tags, "Primary");
}

} // namespace

std::optional<QString> audioArtUrl(const nlohmann::ordered_json& item, ImageApi* images, int maxHeight)
{
    try {
        if (!images || !item.is_object())
            return std::nullopt;
        const auto albumTag = textField(item, "AlbumPrimaryImageTag");
        const auto albumId = textField(item, "AlbumId");
        if (textField(item, "Type") == QStringLiteral("Audio") && albumTag && albumId)
            return images->getPrimaryImageUrl(*albumId, std::nullopt, maxHeight, albumTag);
        const auto id = textField(item, "Id");
        if (const auto tag = primaryTag(item); tag && id)
            return images->getPrimaryImageUrl(*id, std::nullopt, maxHeight, tag);
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<QString> seerrGenreBackdropUrl(int genreId, const QStringList& backdropPaths)
{
    static const std::map<int, std::pair<const char*, const char*>> colours = {
        {28, {"991B1B", "FCA5A5"}},    {12, {"480c8b", "a96bef"}},    {16, {"032541", "01b4e4"}},
        {35, {"92400E", "FCD34D"}},    {80, {"1F2937", "2864d2"}},    {99, {"065F46", "6EE7B7"}},
        {18, {"9D174D", "F9A8D4"}},    {10751, {"777e0d", "e4ed55"}}, {14, {"1F2937", "60A5FA"}},
        {36, {"92400E", "FCD34D"}},    {27, {"1F2937", "D1D5DB"}},    {10402, {"032541", "01b4e4"}},
        {9648, {"5B21B6", "C4B5FD"}},  {10749, {"9D174D", "F9A8D4"}}, {878, {"1F2937", "60A5FA"}},
        {10770, {"991B1B", "FCA5A5"}}, {53, {"1F2937", "D1D5DB"}},    {10752, {"1F2937", "F87171"}},
        {37, {"92400E", "FCD34D"}},    {10759, {"480c8b", "a96bef"}}, {10762, {"032541", "01b4e4"}},
        {10763, {"1F2937", "D1D5DB"}}, {10764, {"552c01", "d47c1d"}}, {10765, {"1F2937", "60A5FA"}},
        {10766, {"9D174D", "F9A8D4"}}, {10767, {"065F46", "6EE7B7"}}, {10768, {"1F2937", "F87171"}},
    };
    if (backdropPaths.isEmpty())
        return std::nullopt;
    auto it = colours.find(genreId);
    const auto pair = it == colours.end() ? std::make_pair("1F2937", "D1D5DB") : it->second;
    const QString path = backdropPaths.size() >= 5 ? backdropPaths.at(4) : backdropPaths.last();
    return kTmdbImageBase + QStringLiteral("/t/p/w1280_filter(duotone,") + QLatin1String(pair.first) + QLatin1Char(',')
        + QLatin1String(pair.second) + QLatin1Char(')') + path;
}

} // namespace orvane
