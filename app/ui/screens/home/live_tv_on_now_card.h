#pragma once
// What an on-now card of a live programme shows: the programme's airing window (how far the
// programme has run, how many minutes are left), its picture and its channel's logo.
#include <QDateTime>
#include <QString>

#include <optional>

#include "orvane_net/json_fields.h"

namespace orvane {

class ImageApi;

// The airing window of a live programme, in local time; the end is always after the start.
struct Airing {
    QDateTime start;
    QDateTime end;

    // The window of a programme item ("StartDate", "EndDate"); none when either date is missing
    // or does not parse, or when the end is not after the start.
    static std::optional<Airing> of(const Json& programme);
    // Whole seconds since the start over whole seconds of the length; below 0 before the start
    // and above 1 after the end.
    double progress(const QDateTime& now) const;
    // Whole seconds to the end over 60, rounded half away from zero; 0 once the end has passed.
    int minutesLeft(const QDateTime& now) const;
};

// The programme's picture at `width`: its thumb (landscape) before its primary image; empty
// without an "Id" or without either tag.
QString liveTvProgramPictureUrl(const Json& programme, ImageApi& images, int width);
// The logo of the programme's channel ("ChannelId", "ChannelPrimaryImageTag"); empty without
// both.
QString liveTvChannelLogoUrl(const Json& programme, ImageApi& images, int width);

} // namespace orvane
