#pragma once
// JellyfinLibrary: serves a small but realistic Jellyfin library from a FakeHttpServer for the
// user "u1": three libraries (Movies, Shows, Music), films, series with seasons and episodes,
// albums with tracks. It answers the views, the user, the item queries (parent, types, sort,
// paging), latest items, resume, next up, played and favourite changes, and artwork (a PNG per
// item, coloured by its id, with its name drawn in).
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
    std::string image(const std::string& id, int width, int height) const;
    void add(nlohmann::json item);

    mutable std::mutex mutex_;
    std::vector<std::string> order_;
    std::map<std::string, nlohmann::json> items_;
    std::map<std::string, nlohmann::json> userData_;
    std::vector<std::string> unknown_;
    std::atomic<std::size_t> imageRequests_{0};
    int filmCount_ = 0;
    int clock_ = 0;
};

} // namespace orvane::testing
