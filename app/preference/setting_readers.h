#pragma once
// How a few stored settings are read by the code that applies them: segment actions, resume
// and unpause offsets, subtitle search languages, the window geometry to restore, the daily
// refresh of external rows and the tag-channel card size.
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

namespace orvane {

enum class MediaSegmentAction { skip, askToSkip, doNothing };

// "intro:skip,outro:askToSkip": the segment word with its first letter raised is the server's
// segment type ("Intro", "Outro", "Recap", "Preview", "Commercial"; any other word gives
// "Unknown"); "skip" and "askToSkip" are actions, any other action word means do nothing.
// Entries without exactly one ":" or with an empty segment are ignored. Words are trimmed.
std::map<QString, MediaSegmentAction> parseMediaSegmentActions(const QString& text);
QString mediaSegmentActionWord(MediaSegmentAction action);

// The resume position moved back by the stored whole seconds, not below zero; a text that is
// not a whole number, or a value below 1, leaves the position unchanged.
std::int64_t applyResumeSubtractDuration(std::int64_t positionMs, const QString& storedSeconds);
// Where playback resumes after a pause: back by the rewind, not below zero.
std::int64_t unpauseRewindPosition(std::int64_t positionMs, std::int64_t rewindMs);

// The first five distinct non-empty codes of the comma-separated text.
QStringList resolveSubtitleDownloadLanguages(const QString& text);

// The card-size index of the tag-channel screen, kept within 0 to 3.
int clampTagChannelsGridSize(std::int64_t stored);

struct WindowGeometryChoice {
    bool restoreSaved = false; // false: open at the default size
    QSize size{1280, 720};
    bool fullscreen = false;
    bool maximized = false;
};
// Saved geometry is restored only when at least 800 by 500; a saved fullscreen wins over maximised.
WindowGeometryChoice resolveWindowGeometry(double width, double height, bool maximized, bool fullscreen);

// The cached external lists are refreshed when never refreshed, refreshed on another local
// calendar day, or 24 hours or more ago.
bool externalRowsRefreshDue(std::int64_t lastRefreshMs, const QDateTime& now);

} // namespace orvane
