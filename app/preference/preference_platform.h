#pragma once
// What the settings need to know about the device: the interface form factor, the locale's
// language, the 24-hour-clock wish, the audio capability and device memory snapshots, and the
// current time. Start-up fills it from the platform; tests pass their own.
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace orvane {

// The interface form factor of this process: TV layout, phone layout, or (neither) desktop.
struct FormFactor {
    bool tv = false;
    bool phone = false;
};
// Set once at start, before the settings are first used; read at each call by the layouts and
// when the declarations whose default depends on the form factor are first built.
void setProcessFormFactor(FormFactor formFactor);
FormFactor processFormFactor();

struct PreferencePlatform {
    std::function<QString()> localeLanguageCode;    // e.g. "en_US"
    std::function<bool()> prefers24HourClock;       // the user always wants the 24-hour clock
    std::function<QVariantMap()> audioCapabilities; // empty until a probe or the cache fills it
    std::function<QVariantMap()> deviceMemory;      // "lowRam", "totalMem" when known
    std::function<QDateTime()> now;                 // UTC

    // The current moment as ISO 8601 text in UTC with milliseconds, e.g. "2026-05-01T12:00:00.000Z".
    QString isoNow() const;

    // The values of this machine: the system locale, its time format, empty snapshots.
    static PreferencePlatform system();
};

} // namespace orvane
