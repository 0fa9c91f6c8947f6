#include "setting_readers.h"

#include <algorithm>

namespace orvane {

std::map<QString, MediaSegmentAction> parseMediaSegmentActions(const QString& text)
{
    static const QStringList known = {QStringLiteral("Intro"), QStringLiteral("Outro"), QStringLiteral("Recap"),
                                      QStringLiteral("Preview"), QStringLiteral("Commercial")};
    std::map<QString, MediaSegmentAction> out;
    for (const QString& entry : text.split(QLatin1Char(','))) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        QString segment = parts[0].trimmed();
        if (segment.isEmpty())
            continue;
        segment[0] = segment[0].toUpper();
        if (!known.contains(segment))
            segment = QStringLiteral("Unknown");
        const QString action = parts[1].trimmed();
        out[segment] = action == QLatin1String("skip")        ? MediaSegmentAction::skip
                       : action == QLatin1String("askToSkip") ? MediaSegmentAction::askToSkip
                                                              : MediaSegmentAction::doNothing;
    }
    return out;
}

QString mediaSegmentActionWord(MediaSegmentAction action)
{
    switch (action) {
    case MediaSegmentAction::skip: return QStringLiteral("skip");
    case MediaSegmentAction::askToSkip: return QStringLiteral("askToSkip");
    case MediaSegmentAction::doNothing: break;
    }
    return QStringLiteral("doNothing");
}

std::int64_t applyResumeSubtractDuration(std::int64_t positionMs, const QString& storedSeconds)
{
    bool ok = false;
    const qlonglong seconds = storedSeconds.toLongLong(&ok);
    if (!ok || seconds < 1)
        return positionMs;
    const std::int64_t subtract = static_cast<std::int64_t>(seconds) * 1000;
    return positionMs > subtract ? positionMs - subtract : 0;
}

std::int64_t unpauseRewindPosition(std::int64_t positionMs, std::int64_t rewindMs)
{
    if (rewindMs <= 0)
        return positionMs;
    return std::max<std::int64_t>(0, positionMs - rewindMs);
}

QStringList resolveSubtitleDownloadLanguages(const QString& text)
{
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString code = piece.trimmed();
        if (!code.isEmpty() && !out.contains(code))
            out.append(code);
        if (out.size() == 5)
            break;
    }
    return out;
}

int clampTagChannelsGridSize(std::int64_t stored) { return static_cast<int>(std::clamp<std::int64_t>(stored, 0, 3)); }

WindowGeometryChoice resolveWindowGeometry(double width, double height, bool maximized, bool fullscreen)
{
    WindowGeometryChoice c;
    if (width >= 800 && height >= 500) {
        c.restoreSaved = true;
        c.size = QSize(static_cast<int>(width), static_cast<int>(height));
    }
    c.fullscreen = fullscreen;
    c.maximized = maximized && !fullscreen;
    return c;
}

bool externalRowsRefreshDue(std::int64_t lastRefreshMs, const QDateTime& now)
{
    if (lastRefreshMs == 0)
        return true;
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(lastRefreshMs);
    if (last.toLocalTime().date() != now.toLocalTime().date())
        return true;
    return last.msecsTo(now) >= 24LL * 60 * 60 * 1000;
}

} // namespace orvane
