#pragma once
// How Back is shared and how the application ends: the stack of inline Back handlers (a screen's
// open dropdown, overlay or side panel takes the next Back before any page is popped), the count
// of platform Back requests to swallow after a dialog closed itself, the exit confirmation, and
// AppExit, which prepares the process for exit and closes the window.
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace orvane {

class WindowManager;

class InlineBackInterceptor {
public:
    using Handler = std::function<bool()>;
    using Token = quint64;

    // Appends a handler (newest last); keep the token to remove it.
    static Token add(Handler handler);
    // Removes the handler; a token never added changes nothing.
    static void remove(Token token);
    // Asks the handlers newest first; true when one consumed the Back.
    static bool handleBack();
    static std::size_t size();
    static void resetForTesting();
};

// Platform Back requests still to be swallowed: a dialog that closes itself on a Back key-down
// adds one; the hardware key handler resets it on every Back key-down.
struct SuppressedSystemBacks {
    static int& count();
};

class AppExit {
public:
    // The window the exit closes; without one the application quits.
    static void setWindow(WindowManager* window);
    // Work to finish before exit (closing the offline database); failures are ignored.
    static void setPreparation(std::function<QCoro::Task<void>()> preparation);
    // Runs the preparation once per process.
    static QCoro::Task<void> prepareForExit();
    static QCoro::Task<void> closeApp();
    static bool prepared();
    static void resetForTesting();
};

// The exit confirmation dialog's state. QML shows the dialog while `showing`; its buttons call
// answer(). At most one dialog at a time.
class ExitConfirmation : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    Q_PROPERTY(QString exitLabel READ exitLabel CONSTANT)
public:
    explicit ExitConfirmation(QObject* parent = nullptr) : QObject(parent) {}

    bool showing() const { return showing_; }
    QString title() const { return QStringLiteral("Exit Tarsel?"); }
    QString message() const { return QStringLiteral("Are you sure you want to exit?"); }
    QString cancelLabel() const { return QStringLiteral("Cancel"); }
    QString exitLabel() const { return QStringLiteral("Exit"); }

    // Shows the dialog unless it already shows (answers false then).
    bool show();
    // Exit (true) closes the application; Cancel or a dismissal (false) hands focus back to the
    // navigation chrome.
    Q_INVOKABLE void answer(bool exit);

signals:
    void showingChanged(bool showing);
    // The dialog closed, with its answer.
    void finished(bool exit);
    // Focus goes back to the chrome (the avatar when it offers that, else the bar).
    void focusChromeRequested();

private:
    bool showing_ = false;
};

} // namespace orvane
