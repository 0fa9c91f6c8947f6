#include "app/ui/screens/home/live_tv_on_now_card.h"

#include "app/data/models/item_fields.h"
#include "server_core/api/image_api.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace orvane {
std::optional<Airing> Airing::of(const Json& programme)
{
    const auto start = itemfields::dateField(programme, "StartDate");
    const auto end = itemfields::dateField(programme, "EndDate");
    if (!start || !end || *end <= *start)
        return std::nullopt;
    return Airing{start->toLocalTime(), end->toLocalTime()};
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
    const QString id = jsonTextForm(programme, "Id").value_or(QString());
    const Json* tags = jsonObject(programme, "ImageTags");
    if (id.isEmpty() || !tags)
        return {};
    if (const QString thumb = jsonText(*tags, "Thumb").value_or(QString()); !thumb.isEmpty())
        return images.getThumbImageUrl(id, width, thumb);
    if (const QString primary = jsonText(*tags, "Primary").value_or(QString()); !primary.isEmpty())
        return images.getPrimaryImageUrl(id, width, std::nullopt, primary);
    return {};
}

QString liveTvChannelLogoUrl(const Json& programme, ImageApi& images, int width)
{
    const QString channel = jsonTextForm(programme, "ChannelId").value_or(QString());
    const QString tag = jsonText(programme, "ChannelPrimaryImageTag").value_or(QString());
    if (channel.isEmpty() || tag.isEmpty())
        return {};
    return images.getPrimaryImageUrl(channel, width, std::nullopt, tag);
}

} // namespace orvane
