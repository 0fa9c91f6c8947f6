#include "app/ui/screens/home/live_tv_on_now_card.h"

#include "server_core/api/image_api.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace orvane {
namespace {

QString textOf(const Json& map, const char* key)
{
    if (!map.is_object())
        return {};
    const auto it = map.find(key);
    if (it == map.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    return {};
}

std::optional<QDateTime> localDate(const Json& programme, const char* key)
{
    const QString text = textOf(programme, key);
    if (text.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

} // namespace

std::optional<Airing> Airing::of(const Json& programme)
{
    const auto start = localDate(programme, "StartDate");
    const auto end = localDate(programme, "EndDate");
    if (!start || !end || *end <= *start)
        return std::nullopt;
    return Airing{*start, *end};
}

double Airing::progress(const QDateTime& now) const
{
    const qint64 length = start.secsTo(end);
    if (length <= 0) // the end is within the start's second
        return now < end ? 0.0 : 1.0;
    return static_cast<double>(start.secsTo(now)) / static_cast<double>(length);
}

int Airing::minutesLeft(const QDateTime& now) const
{
    const double minutes = std::round(static_cast<double>(now.secsTo(end)) / 60.0);
    return minutes < 0 ? 0 : static_cast<int>(minutes);
}

QString liveTvProgramPictureUrl(const Json& programme, ImageApi& images, int width)
{
    const QString id = textOf(programme, "Id");
    if (id.isEmpty())
        return {};
    const Json empty = Json::object();
    const auto tags = programme.find("ImageTags");
    const Json& tagMap = tags != programme.end() && tags->is_object() ? *tags : empty;
    if (const QString thumb = textOf(tagMap, "Thumb"); !thumb.isEmpty())
        return images.getThumbImageUrl(id, width, thumb);
    if (const QString primary = textOf(tagMap, "Primary"); !primary.isEmpty())
        return images.getPrimaryImageUrl(id, width, std::nullopt, primary);
    return {};
}

QString liveTvChannelLogoUrl(const Json& programme, ImageApi& images, int width)
{
    const QString channel = textOf(programme, "ChannelId");
    const QString tag = textOf(programme, "ChannelPrimaryImageTag");
    if (channel.isEmpty() || tag.isEmpty())
        return {};
    return images.getPrimaryImageUrl(channel, width, std::nullopt, tag);
}

} // namespace orvane
