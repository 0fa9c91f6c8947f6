#pragma once
// The stored choice of what happens at intro, recap, preview, commercial and outro segments:
// the text setting "media_segment_actions" ("intro:askToSkip,outro:askToSkip").
#include <QString>

#include <map>

namespace orvane {

enum class MediaSegmentType { unknown, commercial, preview, recap, outro, intro };
enum class MediaSegmentAction { nothing, skip, askToSkip };

// "Intro", "Outro", "Preview", "Recap", "Commercial"; anything else is `unknown`.
MediaSegmentType mediaSegmentTypeFromServerString(const QString& text);
QString mediaSegmentTypeName(MediaSegmentType type);   // "intro", ...
QString mediaSegmentActionWord(MediaSegmentAction action); // "doNothing", "skip", "askToSkip"

using MediaSegmentActions = std::map<MediaSegmentType, MediaSegmentAction>;

MediaSegmentActions parseMediaSegmentActions(const QString& setting);
QString serializeMediaSegmentActions(const MediaSegmentActions& actions);
QString withMediaSegmentAction(const QString& setting, MediaSegmentType type, MediaSegmentAction action);

} // namespace orvane
