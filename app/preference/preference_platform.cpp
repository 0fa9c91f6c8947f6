#include "preference_platform.h"

#include <QLocale>

#include <atomic>

namespace orvane {
namespace {
std::atomic<bool> g_tv{false};
std::atomic<bool> g_phone{false};
} // namespace

void setProcessFormFactor(FormFactor formFactor)
{
    g_tv = formFactor.tv;
    g_phone = formFactor.phone;
}

FormFactor processFormFactor() { return FormFactor{g_tv.load(), g_phone.load()}; }

PreferencePlatform PreferencePlatform::system()
{
    PreferencePlatform p;
    p.localeLanguageCode = [] { return QLocale::system().name(); };
    p.prefers24HourClock = [] {
        const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
        return !format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
    };
    p.audioCapabilities = [] { return QVariantMap(); };
    p.deviceMemory = [] { return QVariantMap(); };
    p.now = [] { return QDateTime::currentDateTimeUtc(); };
    return p;
}

QString PreferencePlatform::isoNow() const
{
    const QDateTime moment = now ? now() : QDateTime::currentDateTimeUtc();
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace orvane
