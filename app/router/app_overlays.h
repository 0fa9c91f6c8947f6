#pragma once
// The app-wide overlays' state: the offline banner (device offline or active server
// unreachable), the floating notification cards at the top right, and the progress snack bar.
// Their QML only draws what these objects say; every timer runs on the injectable clock.
#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <map>

namespace orvane {

class OfflineBanner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool leaving READ leaving NOTIFY changed)
    Q_PROPERTY(bool serverUnreachable READ serverUnreachable NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(bool closable READ closable NOTIFY changed)
    Q_PROPERTY(bool countdown READ countdown NOTIFY changed)
    Q_PROPERTY(QString swipeKey READ swipeKey NOTIFY changed)
    Q_PROPERTY(int generation READ generation NOTIFY changed)
public:
    static constexpr auto kAutoDismiss = std::chrono::seconds(7);
    static constexpr auto kExit = std::chrono::milliseconds(180);

    OfflineBanner(std::function<bool()> tvLayout, std::function<void()> switchServer, Clock& clock = defaultClock(),
                  QObject* parent = nullptr);

    // The two flags as the state providers report them.
    void update(bool online, bool serverReachable);

    bool shown() const;
    bool leaving() const { return leaving_; }
    bool serverUnreachable() const { return online_ && !reachable_; }
    QString title() const;
    QString subtitle() const;
    QString actionLabel() const;
    bool closable() const { return !tv_(); }
    bool countdown() const { return tv_(); }
    QString swipeKey() const;
    int generation() const { return generation_; }

    // The close button and the auto-dismiss: slides out, then hides until the flags change.
    Q_INVOKABLE void dismiss();
    // A completed swipe: hidden at once.
    Q_INVOKABLE void swipedAway();
    Q_INVOKABLE void switchServer();

signals:
    void changed();

private:
    std::function<bool()> tv_;
    std::function<void()> switchServer_;
    Clock& clock_;
    bool online_ = true;
    bool reachable_ = true;
    bool dismissed_ = false;
    bool leaving_ = false;
    int generation_ = 0;
    ScopedTimer autoDismiss_;
    ScopedTimer exit_;
};

class FloatingNotifications : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
public:
    static constexpr auto kAutoDismiss = std::chrono::seconds(7);
    static constexpr auto kExit = std::chrono::milliseconds(220);

    FloatingNotifications(std::function<bool()> tvLayout, Clock& clock = defaultClock(), QObject* parent = nullptr);

    // Shows one card; a newer card lies over an older one. Returns its id.
    int show(const QString& title, const QString& body, std::function<void()> onTap = {},
             const QString& icon = QStringLiteral("notifications_active"));
    QVariantList cards() const;

    Q_INVOKABLE void tap(int id);
    Q_INVOKABLE void dismiss(int id);

signals:
    void cardsChanged();

private:
    struct Card {
        QString title, body, icon;
        std::function<void()> onTap;
        bool leaving = false;
        ScopedTimer autoDismiss;
        ScopedTimer exit;
    };
    std::function<bool()> tv_;
    Clock& clock_;
    std::map<int, Card> cards_;
    int nextId_ = 1;
};

// The snack bar host: one message with a spinner, hidden after 45 s at the latest.
class SnackBarHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool progress READ progress NOTIFY changed)
public:
    static constexpr auto kDisplayTime = std::chrono::seconds(45);
    explicit SnackBarHost(Clock& clock = defaultClock(), QObject* parent = nullptr) : QObject(parent), clock_(clock) {}

    bool visible() const { return token_ != 0; }
    QString message() const { return message_; }
    bool progress() const { return progress_; }

    // Shows a bar and answers its token (0 when it cannot be shown).
    int show(const QString& message, bool progress);
    void hide(int token);

signals:
    void changed();

private:
    Clock& clock_;
    QString message_;
    bool progress_ = false;
    int token_ = 0;
    int next_ = 1;
    ScopedTimer timeout_;
};

// Shows the progress bar while `operation` runs, hides it whether the operation succeeds or
// throws, and returns the operation's result (or passes its error on). Without a host the
// operation still runs.
template <typename T>
QCoro::Task<T> withProgressSnackBar(SnackBarHost* host, QString message, std::function<QCoro::Task<T>()> operation)
{
    const int token = host ? host->show(message, true) : 0;
    struct Hide {
        SnackBarHost* host;
        int token;
        ~Hide()
        {
            if (host && token)
                host->hide(token);
        }
    } hide{host, token};
    co_return co_await operation();
}

} // namespace orvane
