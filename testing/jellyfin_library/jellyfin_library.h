#pragma once
// JellyfinLibrary: serves a small but realistic Jellyfin library from a FakeHttpServer for the
// user "u1": three libraries (Movies, Shows, Music), films with genres and studios, series with
// seasons and episodes, an artist with albums and tracks, two collections (one empty) and two
// playlists (songs, films), a few favourites and a film watched to the end. It answers the views, the user, the
// item queries (parent, types, filters, favourites, genres, sort, paging), genres, studios,
// latest items, resume, next up, played and favourite changes, and artwork (a PNG per item,
// coloured by its id, with its name drawn in).
//
//   FakeHttpServer server;
//   JellyfinLibrary library(server);         // routes installed
//   library.addFilms(500);                   // a bigger movie library
//   library.setPlayed("ep-s1-1-3", true);    // state changes are seen by later requests
#include <fake_http/fake_http_server.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::testing {

class JellyfinLibrary {
public:
    explicit JellyfinLibrary(FakeHttpServer& server);

    // Adds `count` more films to the Movies library (ids "film-<n>").
    void addFilms(int count);
    // Adds a library folder shown among the views ("movies", "tvshows", "music", ...).
    void addLibrary(const std::string& id, const std::string& name, const std::string& collectionType);
    // Adds an item as given ("Id", "Name", "Type", "ParentId", dates ...).
    void addItem(nlohmann::json item);
    // Adds a programme on air, listed by the recommended live programmes.
    void addLiveProgram(nlohmann::json programme);
    // Requests naming this library as their parent answer 500 from now on.
    void failParent(const std::string& parentId);
    void setFavorite(const std::string& id, bool favorite);
    void setPlayed(const std::string& id, bool played);
    void setPosition(const std::string& id, long long ticks);
    nlohmann::json item(const std::string& id) const;
    // How many artwork requests were answered.
    std::size_t imageRequests() const { return imageRequests_.load(); }
    // Paths no route knew (for spotting missing routes while writing a test).
    std::vector<std::string> unknownPaths() const;

    static constexpr const char* kMoviesId = "lib-movies";
    static constexpr const char* kShowsId = "lib-shows";
    static constexpr const char* kMusicId = "lib-music";

private:
    Response answer(const RecordedRequest& request);
    nlohmann::json withUserData(const nlohmann::json& item) const;
    nlohmann::json page(std::vector<nlohmann::json> items, const RecordedRequest& request) const;
    std::vector<nlohmann::json> childrenOf(const std::string& parentId, bool recursive) const;
    nlohmann::json genres(const RecordedRequest& request) const;
    nlohmann::json studios(const RecordedRequest& request) const;
    std::string image(const std::string& id, int width, int height) const;
    void add(nlohmann::json item);

    mutable std::mutex mutex_;
    std::vector<std::string> order_;
    std::vector<std::string> views_;
    std::vector<std::string> failingParents_;
    std::map<std::string, std::vector<std::string>> playlistEntries_;
    std::map<std::string, nlohmann::json> items_;
    std::map<std::string, nlohmann::json> userData_;
    std::vector<nlohmann::json> livePrograms_;
    std::vector<std::string> unknown_;
    std::atomic<std::size_t> imageRequests_{0};
    int filmCount_ = 0;
    int clock_ = 0;
};

} // namespace orvane::testing
