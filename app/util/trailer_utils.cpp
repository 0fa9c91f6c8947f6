#include "app/util/trailer_utils.h"

#include <QDesktopServices>
#include <QHash>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

#include "orvane_net/server_date.h"
#include <nlohmann/json.hpp>

namespace orvane {

std::optional<QString> extractYouTubeVideoId(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host().toLower();
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (host == QLatin1String("youtu.be") || host == QLatin1String("www.youtu.be")) {
        if (segments.isEmpty())
            return std::nullopt;
        return segments.first();
    }
    if (host == QLatin1String("youtube.com") || host.endsWith(QLatin1String(".youtube.com"))) {
        const QString v = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
        if (!v.isEmpty())
            return v;
        for (qsizetype i = 0; i + 1 < segments.size(); ++i)
            if (segments[i] == QLatin1String("embed") || segments[i] == QLatin1String("shorts") || segments[i] == QLatin1String("v"))
                return segments[i + 1];
    }
    return std::nullopt;
}

TrailerChoice::TrailerChoice(const std::optional<QString>& title, std::optional<QString> imageUrl_,
                             std::optional<std::chrono::milliseconds> length_, std::optional<Json> local_,
                             std::optional<QString> url_)
    : local(std::move(local_))
    , url(std::move(url_))
    , imageUrl(std::move(imageUrl_))
    , length(length_)
{
    static const QRegularExpression marker(QStringLiteral("\\s*\\[subtitled\\]\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QString t = title.value_or(QString()).trimmed();
    const auto m = marker.match(t);
    if (m.hasMatch()) {
        t.remove(m.capturedStart(), m.capturedLength());
        isSubtitled = true;
    }
    trailerTitle = t;
    if (url)
        youTubeId = extractYouTubeVideoId(*url);
}

std::optional<QString> TrailerChoice::thumbnailUrl() const
{
    if (imageUrl)
        return imageUrl;
    if (youTubeId)
        return QStringLiteral("https://i.ytimg.com/vi/%1/mqdefault.jpg").arg(*youTubeId);
    return std::nullopt;
}

bool isTrailerFeature(const Json& item)
{
    return jsonText(item, "ExtraType") == QStringLiteral("Trailer") || jsonText(item, "Type") == QStringLiteral("Trailer");
}

bool hasTrailer(const Json& item, const std::vector<Json>& specialFeatures)
{
    if (jsonIntRule(item, "LocalTrailerCount").value_or(0) >= 1)
        return true;
    if (!jsonMaps(item, "RemoteTrailers").empty())
        return true;
    return std::any_of(specialFeatures.begin(), specialFeatures.end(), [](const Json& f) { return isTrailerFeature(f); });
}

bool launchTrailerExternally(const QString& address, const UrlOpener& opener)
{
    try {
        const QUrl url(address.trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return false;
        return opener ? opener(url) : QDesktopServices::openUrl(url);
    } catch (...) {
        return false;
    }
}

namespace {

QString label(const Json& e)
{
    if (const auto t = jsonText(e, "title"))
        return *t;
    if (const auto n = jsonText(e, "name"))
        return *n;
    return QString();
}

std::optional<QString> dateText(const Json& e)
{
    if (const auto d = jsonText(e, "releaseDate"))
        return d;
    return jsonText(e, "firstAirDate");
}

std::optional<QDate> parseDate(const QString& text)
{
    QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    if (!d.isValid()) {
        if (const auto dt = parseServerDateText(text))
            d = dt->date();
    }
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Returns <0, 0, >0 for a before/equal/after b, for a sort where "missing" always goes last.
template <typename Key>
int compareByDate(const std::optional<Key>& da, const std::optional<Key>& db, const QString& la, const QString& lb, bool ascending)
{
    auto cmpLabel = [&]() { return la.toLower().compare(lb.toLower()); };
    if (!da && !db)
        return cmpLabel();
    if (!da)
        return 1;
    if (!db)
        return -1;
    int r = *da < *db ? -1 : (*db < *da ? 1 : cmpLabel());
    return ascending ? r : -r;
}

} // namespace

std::vector<Json> sortSeerrCredits(const std::vector<Json>& entries, const QString& order)
{
    std::vector<Json> out = entries;
    if (order == QLatin1String("alphabetical")) {
        std::stable_sort(out.begin(), out.end(),
                         [](const Json& a, const Json& b) { return label(a).toLower() < label(b).toLower(); });
        return out;
    }
    const bool ascending = order == QLatin1String("releaseDateAsc");
    std::stable_sort(out.begin(), out.end(), [&](const Json& a, const Json& b) {
        const auto ta = dateText(a), tb = dateText(b);
        if (!ta || !tb)
            return compareByDate<QString>(ta, tb, label(a), label(b), true) < 0;
        const auto pa = parseDate(*ta), pb = parseDate(*tb);
        if (!pa && !pb)
            return *ta < *tb;
        if (!pa || !pb)
            return bool(pa);
        return compareByDate<QDate>(pa, pb, label(a), label(b), ascending) < 0;
    });
    return out;
}

std::vector<Json> groupSeerrCredits(const std::vector<Json>& entries, bool crew)
{
    std::vector<QString> keys;
    QHash<QString, std::vector<const Json*>> byKey;
    for (const auto& e : entries) {
        const QString key = jsonTextForm(e, "mediaType").value_or(QString()) + QLatin1Char(':')
            + jsonTextForm(e, "id").value_or(QString());
        if (!byKey.contains(key))
            keys.push_back(key);
        byKey[key].push_back(&e);
    }
    std::vector<Json> out;
    for (const auto& key : keys) {
        const auto& group = byKey[key];
        if (group.size() == 1) {
            out.push_back(*group.front());
            continue;
        }
        Json merged = *group.front();
        QStringList values;
        for (const Json* e : group) {
            std::optional<QString> v;
            if (crew)
                v = jsonText(*e, "job") ? jsonText(*e, "job") : jsonText(*e, "department");
            else
                v = jsonText(*e, "character");
            if (v && !v->isEmpty() && !values.contains(*v))
                values << *v;
        }
        const char* field = crew ? "job" : "character";
        if (values.isEmpty())
            merged[field] = nullptr;
        else
            merged[field] = values.join(QStringLiteral(", ")).toStdString();
        out.push_back(merged);
    }
    return out;
}

std::vector<Json> sortJellyfinFilmography(const std::vector<Json>& items, const QString& order)
{
    auto name = [](const Json& i) { return jsonText(i, "Name").value_or(QString()); };
    std::vector<Json> out = items;
    if (order == QLatin1String("alphabetical")) {
        std::stable_sort(out.begin(), out.end(), [&](const Json& a, const Json& b) { return name(a).toLower() < name(b).toLower(); });
        return out;
    }
    auto dateOf = [](const Json& i) -> std::optional<QDateTime> {
        if (i.contains("PremiereDate"))
            if (const auto d = parseServerDate(i["PremiereDate"]))
                return d;
        if (const auto year = jsonIntRule(i, "ProductionYear"))
            return QDateTime(QDate(int(*year), 1, 1), QTime(0, 0));
        return std::nullopt;
    };
    const bool ascending = order == QLatin1String("releaseDateAsc");
    std::stable_sort(out.begin(), out.end(), [&](const Json& a, const Json& b) {
        return compareByDate<QDateTime>(dateOf(a), dateOf(b), name(a), name(b), ascending) < 0;
    });
    return out;
}

QCoro::Task<SeerrPersonCredits> loadSeerrPersonCredits(SeerrCombinedCreditsFetch fetch, int personId)
{
    const SeerrPersonCredits all = co_await fetch(personId);
    SeerrPersonCredits out;
    auto hasPoster = [](const Json& e) { return jsonText(e, "posterPath").has_value(); };
    for (const auto& e : all.cast)
        if (hasPoster(e))
            out.cast.push_back(e);
    for (const auto& e : all.crew) {
        const QString job = jsonText(e, "job").value_or(QString()).toLower();
        if (hasPoster(e) && job != QLatin1String("thanks") && job != QLatin1String("special thanks"))
            out.crew.push_back(e);
    }
    auto byLabel = [](const Json& a, const Json& b) { return label(a) < label(b); };
    std::stable_sort(out.cast.begin(), out.cast.end(), byLabel);
    std::stable_sort(out.crew.begin(), out.crew.end(), byLabel);
    co_return out;
}

} // namespace orvane
