#pragma once
// Trailers and a person's credits: trailer detection and candidates, opening a trailer in
// the browser, ordering and merging of credits.
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "orvane_net/json_fields.h"
#include <nlohmann/json.hpp>

namespace orvane {

// The video id of a YouTube address (short links, watch, embed, shorts and v paths).
std::optional<QString> extractYouTubeVideoId(const QString& address);

class TrailerChoice {
public:
    TrailerChoice(const std::optional<QString>& title, std::optional<QString> imageUrl = std::nullopt,
                  std::optional<std::chrono::milliseconds> length = std::nullopt, std::optional<Json> local = std::nullopt,
                  std::optional<QString> url = std::nullopt);

    QString trailerTitle;
    bool isSubtitled = false;
    std::optional<Json> local; // the local trailer's raw item
    std::optional<QString> url;
    std::optional<QString> youTubeId;
    std::optional<QString> imageUrl;
    std::optional<std::chrono::milliseconds> length;

    std::optional<QString> thumbnailUrl() const;
};

bool isTrailerFeature(const Json& item);
bool hasTrailer(const Json& item, const std::vector<Json>& specialFeatures);

// Opens an http or https address with the platform's URL opener; any other scheme, or an
// address that does not parse, is refused (false) without reaching the opener.
using UrlOpener = std::function<bool(const QUrl&)>;
bool launchTrailerExternally(const QString& address, const UrlOpener& opener = {});

// Seerr credit entries are the wire records (JSON objects).
std::vector<Json> sortSeerrCredits(const std::vector<Json>& entries, const QString& order);
std::vector<Json> groupSeerrCredits(const std::vector<Json>& entries, bool crew);
std::vector<Json> sortJellyfinFilmography(const std::vector<Json>& items, const QString& order);

struct SeerrPersonCredits {
    std::vector<Json> cast;
    std::vector<Json> crew;
};
// SeerrRepository.getPersonCombinedCredits: person id -> the combined credits; failures raise.
using SeerrCombinedCreditsFetch = std::function<QCoro::Task<SeerrPersonCredits>(int)>;
QCoro::Task<SeerrPersonCredits> loadSeerrPersonCredits(SeerrCombinedCreditsFetch fetch, int personId);

} // namespace orvane
