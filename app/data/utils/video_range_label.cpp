#include "app/data/utils/video_range_label.h"

#include <nlohmann/json.hpp>

namespace orvane {

QString videoRangeLabel(const Json& stream)
{
    QString range;
    if (stream.is_object()) {
        for (const char* key : {"VideoRangeType", "ExtendedVideoType", "VideoRange"}) {
            auto it = stream.find(key);
            if (it == stream.end() || !it->is_string())
                continue;
            const QString text = QString::fromStdString(it->get<std::string>());
            if (!text.trimmed().isEmpty()) {
                range = text;
                break;
            }
        }
    }
    QString key;
    for (QChar c : range.toUpper())
        if (!c.isSpace() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            key += c;
    if (key.contains(QLatin1String("DOVI")) || key.contains(QLatin1String("DOLBYVISION")))
        return QStringLiteral("Dolby Vision");
    if (key.contains(QLatin1String("HDR10PLUS")) || key.contains(QLatin1String("HDR10+")))
        return QStringLiteral("HDR10+");
    if (key.contains(QLatin1String("HDR10")))
        return QStringLiteral("HDR10");
    if (key.contains(QLatin1String("HLG")) || key.contains(QLatin1String("HYPERLOGGAMMA")))
        return QStringLiteral("HLG");
    if (key.contains(QLatin1String("HDR")))
        return QStringLiteral("HDR");
    return QStringLiteral("SDR");
}

} // namespace orvane
