#include "app/data/utils/media_segment_actions.h"

#include <QStringList>

namespace orvane {

MediaSegmentType mediaSegmentTypeFromServerString(const QString& text)
{
    if (text == QLatin1String("Intro"))
        return MediaSegmentType::intro;
    if (text == QLatin1String("Outro"))
        return MediaSegmentType::outro;
    if (text == QLatin1String("Preview"))
        return MediaSegmentType::preview;
    if (text == QLatin1String("Recap"))
        return MediaSegmentType::recap;
    if (text == QLatin1String("Commercial"))
        return MediaSegmentType::commercial;
    return MediaSegmentType::unknown;
}

QString mediaSegmentTypeName(MediaSegmentType type)
{
    switch (type) {
    case MediaSegmentType::intro: return QStringLiteral("intro");
    case MediaSegmentType::recap: return QStringLiteral("recap");
    case MediaSegmentType::preview: return QStringLiteral("preview");
    case MediaSegmentType::commercial: return QStringLiteral("commercial");
    case MediaSegmentType::outro: return QStringLiteral("outro");
    case MediaSegmentType::unknown: break;
    }
    return QStringLiteral("unknown");
}

QString mediaSegmentActionWord(MediaSegmentAction action)
{
    switch (action) {
    case MediaSegmentAction::skip: return QStringLiteral("skip");
    case MediaSegmentAction::askToSkip: return QStringLiteral("askToSkip");
    case MediaSegmentAction::nothing: break;
    }
    return QStringLiteral("doNothing");
}

MediaSegmentActions parseMediaSegmentActions(const QString& setting)
{
    MediaSegmentActions out;
    for (const QString& entry : setting.split(QLatin1Char(','))) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        QString name = parts[0].trimmed();
        if (name.isEmpty())
            continue;
        name[0] = name[0].toUpper();
        const QString word = parts[1].trimmed();
        const MediaSegmentAction action = word == QLatin1String("skip")        ? MediaSegmentAction::skip
                                          : word == QLatin1String("askToSkip") ? MediaSegmentAction::askToSkip
                                                                               : MediaSegmentAction::nothing;
        out[mediaSegmentTypeFromServerString(name)] = action;
    }
    return out;
}

QString serializeMediaSegmentActions(const MediaSegmentActions& actions)
{
    QStringList entries;
    for (auto type : {MediaSegmentType::intro, MediaSegmentType::recap, MediaSegmentType::preview,
                      MediaSegmentType::commercial, MediaSegmentType::outro}) {
        auto it = actions.find(type);
        if (it != actions.end())
            entries << mediaSegmentTypeName(type) + QLatin1Char(':') + mediaSegmentActionWord(it->second);
    }
    return entries.join(QLatin1Char(','));
}

QString withMediaSegmentAction(const QString& setting, MediaSegmentType type, MediaSegmentAction action)
{
    auto actions = parseMediaSegmentActions(setting);
    actions[type] = action;
    return serializeMediaSegmentActions(actions);
}

} // namespace orvane
