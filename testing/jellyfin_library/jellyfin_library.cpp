#include "jellyfin_library.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace orvane::testing {
namespace {

using nlohmann::json;

const char* kFilmNames[] = {"The Long Night", "Harbour Lights", "Paper Moons", "Iron Orchard", "Glass Harvest",
                            "North of Nowhere", "The Quiet Engine", "Salt and Ash", "Borrowed Time",
                            "A Field of Kites", "Winter Circus", "The Last Ferry"};
const char* kSeriesNames[] = {"Lighthouse Keepers", "Metro Nine", "The Cartographers", "Small Hours"};
const char* kAlbumNames[] = {"Blue Hour", "Static Garden", "Northbound"};

std::string twoDigits(int n)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

std::string dateFor(int daysAgo)
{
    // Days before 2025-01-01, as ISO text the servers send.
    int year = 2024;
    int day = 366 - daysAgo; // day of 2024 (a leap year)
    while (day <= 0) {
        --year;
        day += 365;
    }
    static const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (month < 11 && day > lengths[month]) {
        day -= lengths[month];
        ++month;
    }
    return std::to_string(year) + "-" + twoDigits(month + 1) + "-" + twoDigits(day) + "T12:00:00.0000000Z";
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (c == ',') {
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

JellyfinLibrary::JellyfinLibrary(FakeHttpServer& server)
{
    addLibrary(kMoviesId, "Movies", "movies");
    addLibrary(kShowsId, "Shows", "tvshows");
    addLibrary(kMusicId, "Music", "music");
    addFilms(12);
    int days = 3;
    for (int s = 1; s <= 4; ++s) {
        const std::string series = "ser-" + std::to_string(s);
        add({{"Id", series}, {"Name", kSeriesNames[s - 1]}, {"Type", "Series"}, {"IsFolder", true},
             {"ParentId", kShowsId}, {"ProductionYear", 2015 + s}, {"DateCreated", dateFor(days++)},
             {"Genres", s % 2 ? json::array({"Drama", "Mystery"}) : json::array({"Comedy"})},
             {"PremiereDate", dateFor(400 * s)}, {"ChildCount", 2}});
        for (int season = 1; season <= 2; ++season) {
            const std::string seasonId = "sea-" + std::to_string(s) + "-" + std::to_string(season);
            add({{"Id", seasonId}, {"Name", "Season " + std::to_string(season)}, {"Type", "Season"},
                 {"IsFolder", true}, {"ParentId", series}, {"SeriesId", series}, {"SeriesName", kSeriesNames[s - 1]},
                 {"IndexNumber", season}, {"SeriesPrimaryImageTag", "t" + series}});
            for (int e = 1; e <= 6; ++e) {
                const std::string id = "ep-s" + std::to_string(s) + "-" + std::to_string(season) + "-" + std::to_string(e);
                add({{"Id", id}, {"Name", "Chapter " + std::to_string(e)}, {"Type", "Episode"}, {"MediaType", "Video"},
                     {"ParentId", seasonId}, {"SeasonId", seasonId}, {"SeriesId", series},
                     {"SeriesName", kSeriesNames[s - 1]}, {"ParentIndexNumber", season}, {"IndexNumber", e},
                     {"SeriesPrimaryImageTag", "t" + series}, {"RunTimeTicks", 26LL * 60 * 10000000},
                     {"DateCreated", dateFor(days++)}, {"PremiereDate", dateFor(300 * s - 30 * season - e)}});
            }
        }
    }
    add({{"Id", "art-1"}, {"Name", "The Wire Birds"}, {"Type", "MusicArtist"}, {"IsFolder", true},
         {"ParentId", kMusicId}, {"DateCreated", dateFor(days++)}});
    for (int a = 1; a <= 3; ++a) {
        const std::string album = "alb-" + std::to_string(a);
        add({{"Id", album}, {"Name", kAlbumNames[a - 1]}, {"Type", "MusicAlbum"}, {"IsFolder", true},
             {"ParentId", kMusicId}, {"AlbumArtist", "The Wire Birds"}, {"ProductionYear", 2019 + a},
             {"DateCreated", dateFor(days++)}, {"ChildCount", 8}});
        for (int t = 1; t <= 8; ++t) {
            const std::string id = "trk-" + std::to_string(a) + "-" + std::to_string(t);
            add({{"Id", id}, {"Name", "Track " + std::to_string(t)}, {"Type", "Audio"}, {"MediaType", "Audio"},
                 {"ParentId", album}, {"AlbumId", album}, {"Album", kAlbumNames[a - 1]},
                 {"AlbumPrimaryImageTag", "t" + album}, {"AlbumArtist", "The Wire Birds"},
                 {"RunTimeTicks", 4LL * 60 * 10000000}, {"IndexNumber", t}, {"DateCreated", dateFor(days++)}});
        }
    }
    // Two collections (one without films yet) and a playlist, outside the libraries.
    add({{"Id", "col-1"}, {"Name", "Harbour Trilogy"}, {"Type", "BoxSet"}, {"IsFolder", true}, {"ChildCount", 3},
         {"DateCreated", dateFor(days++)}});
    add({{"Id", "col-2"}, {"Name", "Unsorted Finds"}, {"Type", "BoxSet"}, {"IsFolder", true}, {"ChildCount", 0},
         {"DateCreated", dateFor(days++)}});
    add({{"Id", "pl-1"}, {"Name", "Road Trip"}, {"Type", "Playlist"}, {"IsFolder", true}, {"MediaType", "Audio"},
         {"ChildCount", 4}, {"DateCreated", dateFor(days++)}});
    playlistEntries_["pl-1"] = {"trk-2-1", "trk-2-2", "trk-3-5", "trk-1-7"};
    add({{"Id", "pl-2"}, {"Name", "Weekend Films"}, {"Type", "Playlist"}, {"IsFolder", true}, {"MediaType", "Video"},
         {"ChildCount", 3}, {"DateCreated", dateFor(days++)}});
    playlistEntries_["pl-2"] = {"film-4", "film-9", "ep-s3-1-1"};
    for (const char* id : {"film-2", "film-6", "ser-3", "alb-2", "trk-1-4", "art-1"})
        setFavorite(id, true);
    // A film half watched, a film watched to the end, a series under way (two played, the
    // third started), another with one played episode, a track started.
    setPlayed("film-8", true);
    setPosition("film-3", 30LL * 60 * 10000000);
    setPlayed("ep-s1-1-1", true);
    setPlayed("ep-s1-1-2", true);
    setPosition("ep-s1-1-3", 10LL * 60 * 10000000);
    setPlayed("ep-s2-1-1", true);
    setPosition("trk-1-2", 60LL * 10000000);

    server.onPrefix("", "/").handle([this](const RecordedRequest& request) { return answer(request); });
}

void JellyfinLibrary::addLibrary(const std::string& id, const std::string& name, const std::string& collectionType)
{
    add({{"Id", id}, {"Name", name}, {"Type", "CollectionFolder"}, {"CollectionType", collectionType},
         {"IsFolder", true}});
    std::lock_guard lock(mutex_);
    views_.push_back(id);
}

void JellyfinLibrary::addItem(json item)
{
    add(std::move(item));
}

void JellyfinLibrary::addLiveProgram(nlohmann::json programme)
{
    std::lock_guard lock(mutex_);
    livePrograms_.push_back(std::move(programme));
}

void JellyfinLibrary::failParent(const std::string& parentId)
{
    std::lock_guard lock(mutex_);
    failingParents_.push_back(parentId);
}

void JellyfinLibrary::setFavorite(const std::string& id, bool favorite)
{
    std::lock_guard lock(mutex_);
    userData_[id]["IsFavorite"] = favorite;
}

void JellyfinLibrary::add(json item)
{
    const std::string id = item["Id"];
    if (item.contains("Genres") && !item.contains("GenreItems")) {
        json genreItems = json::array();
        for (const auto& genre : item["Genres"])
            genreItems.push_back({{"Name", genre}, {"Id", "gen-" + genre.get<std::string>()}});
        item["GenreItems"] = genreItems;
    }
    if (!item.contains("ImageTags"))
        item["ImageTags"] = {{"Primary", "t" + id}};
    if (item.value("Type", "") == "Movie" || item.value("Type", "") == "Series")
        item["BackdropImageTags"] = json::array({"b" + id});
    std::lock_guard lock(mutex_);
    order_.push_back(id);
    items_[id] = std::move(item);
}

void JellyfinLibrary::addFilms(int count)
{
    for (int i = 0; i < count; ++i) {
        const int n = ++filmCount_;
        const std::string id = "film-" + std::to_string(n);
        std::string name = kFilmNames[(n - 1) % 12];
        if (n > 12)
            name += " " + std::to_string((n - 1) / 12 + 1);
        add({{"Id", id}, {"Name", name}, {"Type", "Movie"}, {"MediaType", "Video"}, {"ParentId", kMoviesId},
             {"ProductionYear", 1990 + n % 35}, {"DateCreated", dateFor(n)}, {"PremiereDate", dateFor(200 + n * 17)},
             {"RunTimeTicks", (90LL + n % 40) * 60 * 10000000}, {"CommunityRating", 5.5 + (n % 40) / 10.0},
             {"OfficialRating", "PG-13"},
             {"Genres", n % 3 == 0 ? json::array({"Drama"}) : json::array({"Drama", n % 3 == 1 ? "Comedy" : "Thriller"})},
             {"Studios", json::array({n % 2 ? json{{"Name", "Northlight Pictures"}, {"Id", "stu-northlight"}}
                                            : json{{"Name", "Harbour Films"}, {"Id", "stu-harbour"}}})}});
    }
}

void JellyfinLibrary::setPlayed(const std::string& id, bool played)
{
    std::lock_guard lock(mutex_);
    json& data = userData_[id];
    data["Played"] = played;
    data["PlaybackPositionTicks"] = 0;
    data["PlayedPercentage"] = 0;
    data["LastPlayedDate"] = dateFor(0).substr(0, 11) + "10:" + twoDigits(++clock_ % 60) + ":00.0000000Z";
}

void JellyfinLibrary::setPosition(const std::string& id, long long ticks)
{
    std::lock_guard lock(mutex_);
    json& data = userData_[id];
    data["Played"] = false;
    data["PlaybackPositionTicks"] = ticks;
    const long long runtime = items_[id].value("RunTimeTicks", 1LL);
    data["PlayedPercentage"] = 100.0 * static_cast<double>(ticks) / static_cast<double>(runtime);
    data["LastPlayedDate"] = dateFor(0).substr(0, 11) + "10:" + twoDigits(++clock_ % 60) + ":00.0000000Z";
}

json JellyfinLibrary::item(const std::string& id) const
{
    std::lock_guard lock(mutex_);
    const auto it = items_.find(id);
    return it == items_.end() ? json() : withUserData(it->second);
}

std::vector<std::string> JellyfinLibrary::unknownPaths() const
{
    std::lock_guard lock(mutex_);
    return unknown_;
}

json JellyfinLibrary::withUserData(const json& item) const
{
    json out = item;
    json data = {{"Played", false}, {"PlaybackPositionTicks", 0}, {"IsFavorite", false}, {"PlayCount", 0}};
    const auto it = userData_.find(item["Id"]);
    if (it != userData_.end())
        data.update(it->second);
    if (item.value("Type", "") == "Series") {
        int unplayed = 0;
        for (const auto& id : order_) {
            const json& child = items_.at(id);
            if (child.value("SeriesId", "") == item["Id"] && child.value("Type", "") == "Episode") {
                const auto d = userData_.find(id);
                if (d == userData_.end() || !d->second.value("Played", false))
                    ++unplayed;
            }
        }
        data["UnplayedItemCount"] = unplayed;
    }
    out["UserData"] = data;
    return out;
}

std::vector<json> JellyfinLibrary::childrenOf(const std::string& parentId, bool recursive) const
{
    std::vector<json> out;
    std::function<bool(const json&)> under = [&](const json& item) {
        const std::string parent = item.value("ParentId", "");
        if (parent.empty())
            return false;
        if (parent == parentId)
            return true;
        if (!recursive)
            return false;
        const auto it = items_.find(parent);
        return it != items_.end() && under(it->second);
    };
    for (const auto& id : order_)
        if (under(items_.at(id)))
            out.push_back(withUserData(items_.at(id)));
    return out;
}

json JellyfinLibrary::genres(const RecordedRequest& request) const
{
    const auto types = split(request.queryValue("IncludeItemTypes").value_or(""));
    std::vector<std::string> names;
    std::map<std::string, std::pair<int, int>> counts; // films, series
    for (const auto& id : order_) {
        const json& item = items_.at(id);
        const std::string type = item.value("Type", "");
        if (!types.empty() && !contains(types, type))
            continue;
        for (const auto& genre : item.value("Genres", json::array())) {
            const std::string name = genre;
            if (!counts.count(name))
                names.push_back(name);
            (type == "Series" ? counts[name].second : counts[name].first) += 1;
        }
    }
    std::vector<json> list;
    for (const auto& name : names)
        list.push_back({{"Id", "gen-" + name}, {"Name", name}, {"Type", "Genre"}, {"MovieCount", counts[name].first},
                        {"SeriesCount", counts[name].second}, {"ImageTags", json::object()}});
    return page(list, request);
}

json JellyfinLibrary::studios(const RecordedRequest& request) const
{
    std::vector<std::string> seen;
    std::vector<json> list;
    for (const auto& id : order_)
        for (const auto& studio : items_.at(id).value("Studios", json::array())) {
            const std::string studioId = studio.value("Id", "");
            if (contains(seen, studioId))
                continue;
            seen.push_back(studioId);
            list.push_back({{"Id", studioId}, {"Name", studio.value("Name", "")}, {"Type", "Studio"},
                            {"ImageTags", {{"Primary", "t" + studioId}}}});
        }
    return page(list, request);
}

json JellyfinLibrary::page(std::vector<json> items, const RecordedRequest& request) const
{
    const std::string sortBy = request.queryValue("SortBy").value_or("");
    const bool descending = request.queryValue("SortOrder").value_or("") == "Descending";
    auto key = [&](const json& item) -> std::string {
        if (sortBy.find("DatePlayed") != std::string::npos)
            return item["UserData"].value("LastPlayedDate", "");
        if (sortBy.find("DateCreated") != std::string::npos)
            return item.value("DateCreated", "");
        if (sortBy.find("PremiereDate") != std::string::npos)
            return item.value("PremiereDate", "");
        if (sortBy.find("SortName") != std::string::npos || sortBy.find("Name") != std::string::npos)
            return item.value("Name", "");
        return {};
    };
    if (!sortBy.empty() && sortBy.find("Random") == std::string::npos)
        std::stable_sort(items.begin(), items.end(), [&](const json& a, const json& b) {
            return descending ? key(a) > key(b) : key(a) < key(b);
        });
    const std::size_t total = items.size();
    const std::size_t start = std::min<std::size_t>(total, std::stoul(request.queryValue("StartIndex").value_or("0")));
    std::size_t limit = total - start;
    if (const auto l = request.queryValue("Limit"))
        limit = std::min<std::size_t>(limit, std::stoul(*l));
    json list = json::array();
    for (std::size_t i = start; i < start + limit; ++i)
        list.push_back(items[i]);
    return {{"Items", list}, {"TotalRecordCount", total}, {"StartIndex", start}};
}

std::string JellyfinLibrary::image(const std::string& id, int width, int height) const
{
    std::string name;
    {
        std::lock_guard lock(mutex_);
        const auto it = items_.find(id);
        name = it == items_.end() ? id : it->second.value("Name", id);
    }
    QImage image(width, height, QImage::Format_RGB32);
    const auto hue = static_cast<int>(std::hash<std::string>{}(id) % 360);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv(hue, 150, 200));
    gradient.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 90));
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(std::max(10, width / 9));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
                     QString::fromStdString(name));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

Response JellyfinLibrary::answer(const RecordedRequest& r)
{
    const std::string& path = r.decodedPath;
    auto startsWith = [&](const std::string& prefix) { return path.rfind(prefix, 0) == 0; };

    if (path.find("/Images/") != std::string::npos) {
        ++imageRequests_;
        const std::string id = path.substr(7, path.find('/', 7) - 7);
        const bool wide = path.find("/Images/Backdrop") != std::string::npos || path.find("/Images/Thumb") != std::string::npos;
        int height = std::stoi(r.queryValue("maxHeight").value_or(r.queryValue("fillHeight").value_or("0")));
        int width = std::stoi(r.queryValue("maxWidth").value_or(r.queryValue("fillWidth").value_or("0")));
        const bool episode = id.rfind("ep-", 0) == 0;
        const double ratio = wide || episode ? 16.0 / 9.0 : (id.rfind("trk", 0) == 0 || id.rfind("alb", 0) == 0 ? 1.0 : 2.0 / 3.0);
        if (height <= 0)
            height = width > 0 ? static_cast<int>(width / ratio) : 360;
        width = static_cast<int>(height * ratio);
        return Response::bytes(image(id, std::min(width, 1280), std::min(height, 1280)), "image/png");
    }

    std::lock_guard lock(mutex_);
    if (contains(failingParents_, r.queryValue("ParentId").value_or("")))
        return Response::status(500, "library unavailable");
    if (path == "/Users/u1/Views" || path == "/UserViews") {
        std::vector<json> views;
        for (const auto& id : views_)
            views.push_back(withUserData(items_.at(id)));
        return Response::json(page(views, r).dump());
    }
    if (startsWith("/Playlists/") && path.size() > 6 && path.substr(path.size() - 6) == "/Items") {
        const std::string id = path.substr(11, path.size() - 17);
        std::vector<json> entries;
        for (const auto& entry : playlistEntries_[id])
            entries.push_back(withUserData(items_.at(entry)));
        return Response::json(page(entries, r).dump());
    }
    if (path == "/LiveTv/Channels") // no tuner set up
        return Response::json(page({}, r).dump());
    if (path == "/LiveTv/Programs/Recommended")
        return Response::json(page(livePrograms_, r).dump());
    if (path == "/Genres")
        return Response::json(genres(r).dump());
    if (path == "/Studios")
        return Response::json(studios(r).dump());
    if (path == "/Users/u1" || path == "/Users/Me") {
        return Response::json(json{{"Id", "u1"}, {"Name", "alice"}, {"ServerId", "srv1"},
                                   {"Configuration", {{"LatestItemsExcludes", json::array()},
                                                      {"OrderedViews", json::array()},
                                                      {"MyMediaExcludes", json::array()}}},
                                   {"Policy", {{"IsAdministrator", false}}}}
                                  .dump());
    }
    if (path == "/UserItems/Resume" || path == "/Users/u1/Items/Resume") {
        const auto mediaTypes = split(r.queryValue("MediaTypes").value_or(""));
        std::vector<json> resumable;
        for (const auto& id : order_) {
            const json item = withUserData(items_.at(id));
            const json& data = item["UserData"];
            if (data.value("Played", false) || data.value("PlaybackPositionTicks", 0LL) <= 0)
                continue;
            if (!mediaTypes.empty() && !contains(mediaTypes, item.value("MediaType", "")))
                continue;
            resumable.push_back(item);
        }
        std::stable_sort(resumable.begin(), resumable.end(), [](const json& a, const json& b) {
            return a["UserData"].value("LastPlayedDate", "") > b["UserData"].value("LastPlayedDate", "");
        });
        return Response::json(page(resumable, r).dump());
    }
    if (path == "/Shows/NextUp") {
        std::vector<std::pair<std::string, json>> next; // last played date, episode
        for (int s = 1; s <= 4; ++s) {
            const std::string series = "ser-" + std::to_string(s);
            std::string lastPlayed;
            int lastIndex = -1;
            std::vector<json> episodes;
            for (const auto& id : order_) {
                const json& item = items_.at(id);
                if (item.value("SeriesId", "") == series && item.value("Type", "") == "Episode")
                    episodes.push_back(withUserData(item));
            }
            for (int i = 0; i < static_cast<int>(episodes.size()); ++i) {
                const json& data = episodes[static_cast<std::size_t>(i)]["UserData"];
                if (data.value("Played", false)) {
                    lastIndex = i;
                    lastPlayed = std::max(lastPlayed, data.value("LastPlayedDate", std::string()));
                }
            }
            if (lastIndex < 0)
                continue;
            for (int i = lastIndex + 1; i < static_cast<int>(episodes.size()); ++i) {
                if (!episodes[static_cast<std::size_t>(i)]["UserData"].value("Played", false)) {
                    next.emplace_back(lastPlayed, episodes[static_cast<std::size_t>(i)]);
                    break;
                }
            }
        }
        std::stable_sort(next.begin(), next.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<json> list;
        for (auto& entry : next)
            list.push_back(entry.second);
        return Response::json(page(list, r).dump());
    }
    if (path == "/Users/u1/Items/Latest" || path == "/Items/Latest") {
        const std::string parent = r.queryValue("ParentId").value_or("");
        std::vector<json> latest;
        const auto parentIt = items_.find(parent);
        const std::string type = parentIt == items_.end() ? "" : parentIt->second.value("CollectionType", "");
        const char* wanted = type == "tvshows" ? "Series" : type == "music" ? "MusicAlbum" : "Movie";
        for (auto& item : childrenOf(parent, true))
            if (item.value("Type", "") == wanted)
                latest.push_back(item);
        std::stable_sort(latest.begin(), latest.end(), [](const json& a, const json& b) {
            return a.value("DateCreated", "") > b.value("DateCreated", "");
        });
        const std::size_t limit = std::stoul(r.queryValue("Limit").value_or("20"));
        if (latest.size() > limit)
            latest.resize(limit);
        return Response::json(json(latest).dump());
    }
    if (path == "/Users/u1/Items" || path == "/Items") {
        const std::string parent = r.queryValue("ParentId").value_or("");
        const bool recursive = r.queryValue("Recursive").value_or("") == "true";
        const auto types = split(r.queryValue("IncludeItemTypes").value_or(""));
        const auto ids = split(r.queryValue("Ids").value_or(""));
        std::vector<json> found;
        if (!ids.empty()) {
            for (const auto& id : ids)
                if (items_.count(id))
                    found.push_back(withUserData(items_.at(id)));
        } else if (!parent.empty()) {
            found = childrenOf(parent, recursive);
        } else {
            for (const auto& id : order_)
                found.push_back(withUserData(items_.at(id)));
        }
        const auto excludedTypes = split(r.queryValue("ExcludeItemTypes").value_or(""));
        auto filters = split(r.queryValue("Filters").value_or(""));
        if (r.queryValue("IsFavorite").value_or("") == "true")
            filters.push_back("IsFavorite");
        const auto genreIds = split(r.queryValue("GenreIds").value_or(""));
        auto excluded = [&](const json& item) {
            const std::string type = item.value("Type", "");
            if ((!types.empty() && !contains(types, type)) || contains(excludedTypes, type))
                return true;
            const json& data = item["UserData"];
            for (const auto& filter : filters) {
                if (filter == "IsFavorite" && !data.value("IsFavorite", false))
                    return true;
                if (filter == "IsPlayed" && !data.value("Played", false))
                    return true;
                if (filter == "IsUnplayed" && data.value("Played", false))
                    return true;
                if (filter == "IsResumable" && data.value("PlaybackPositionTicks", 0LL) <= 0)
                    return true;
            }
            if (!genreIds.empty()) {
                bool any = false;
                for (const auto& genre : item.value("GenreItems", json::array()))
                    any = any || contains(genreIds, genre.value("Id", ""));
                if (!any)
                    return true;
            }
            return false;
        };
        found.erase(std::remove_if(found.begin(), found.end(), excluded), found.end());
        return Response::json(page(found, r).dump());
    }
    const bool playedPath = startsWith("/Users/u1/PlayedItems/") || startsWith("/UserPlayedItems/");
    if (playedPath) {
        const std::string id = path.substr(path.rfind('/') + 1);
        std::string lastPlayed = dateFor(0).substr(0, 11) + "11:" + twoDigits(++clock_ % 60) + ":00.0000000Z";
        json& data = userData_[id];
        data["Played"] = r.method != "DELETE";
        data["PlaybackPositionTicks"] = 0;
        data["LastPlayedDate"] = lastPlayed;
        return Response::json(withUserData(items_[id])["UserData"].dump());
    }
    if (startsWith("/Users/u1/Items/") || startsWith("/Items/")) {
        const std::string id = path.substr(path.rfind('/') + 1);
        if (items_.count(id))
            return Response::json(withUserData(items_.at(id)).dump());
    }
    unknown_.push_back(r.method + " " + r.target);
    return Response::json(R"({"Items":[],"TotalRecordCount":0})");
}

} // namespace orvane::testing
