#pragma once
// SingleInstance: one running Orvane per user. A second start hands the links it was given
// (the desktop entry's "x-scheme-handler/orvane" passes them as arguments) to the running
// instance over a local socket and exits; the running instance reports each link it receives.
// The socket lives in the user's private runtime folder.
#include <QLocalServer>
#include <QObject>
#include <QUrl>

namespace orvane {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/orvane-<uid>.socket" (Qt's private runtime folder when the variable is
    // unset).
    static QString defaultSocketPath();
    // The arguments that are links (anything with a scheme, "orvane:" in practice).
    static QList<QUrl> linksIn(const QStringList& arguments);

    // Sends the links to a running instance; true when one took them (this process should exit).
    bool forwardToRunningInstance(const QList<QUrl>& links, int timeoutMs = 2000) const;
    // Becomes the running instance. False when the socket cannot be opened.
    bool listen();
    bool isListening() const { return server_.isListening(); }
    QString socketPath() const { return socketPath_; }

signals:
    void linkReceived(const QUrl& link);

private:
    void accept();

    QString socketPath_;
    QLocalServer server_;
};

} // namespace orvane
