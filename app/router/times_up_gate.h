#pragma once
// The times-up gate: while the signed-in user's access schedule forbids use, a lock screen covers
// the application ("Time's up", when access comes back, and "Switch User"); on the sign-in routes
// it never shows. The gate's text is recomputed at every local midnight so that "today" and
// "tomorrow" stay right.
#include "app_router.h"

#include <orvane_core/clock.h>

#include <QDateTime>
#include <QLocale>
#include <QObject>

#include <functional>
#include <optional>

namespace orvane {

struct TimesUpAccessStatus {
    bool allowed = true;
    std::optional<QDateTime> nextAccessStart; // local time
};

// The resume line, or none without a next access start.
std::optional<QString> timesUpResumeMessage(const std::optional<QDateTime>& nextAccessStart, const QDateTime& now,
                                            bool use24HourClock, const QLocale& locale = QLocale(QLocale::English));

class TimesUpGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showing READ isShowing NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString resumeMessage READ resumeMessage NOTIFY changed)
    Q_PROPERTY(QString switchUserLabel READ switchUserLabel CONSTANT)
public:
    struct Sources {
        std::function<TimesUpAccessStatus()> status = [] { return TimesUpAccessStatus{}; };
        // The server id of the current user, none without one.
        std::function<std::optional<QString>()> currentUserServerId = [] { return std::optional<QString>(); };
        std::function<bool()> use24HourClock = [] { return true; };
    };

    TimesUpGate(AppRouter& router, Sources sources, Clock& clock = defaultClock(), QObject* parent = nullptr);

    bool isShowing() const;
    QString title() const { return QStringLiteral("Time's up"); }
    QString message() const { return QStringLiteral("This account isn't available right now."); }
    QString resumeMessage() const;
    QString switchUserLabel() const { return QStringLiteral("Switch User"); }

    // The access schedule changed.
    void statusChanged();
    Q_INVOKABLE void openUserPicker();

signals:
    void changed();

private:
    void scheduleMidnight();

    AppRouter& router_;
    Sources sources_;
    Clock& clock_;
    ScopedTimer midnight_;
};

} // namespace orvane
