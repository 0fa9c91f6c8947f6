#pragma once
// Approving another device's Quick Connect sign-in: the code the user types (digits only, at most
// 8), the server call through the active client's auth API with the signed-in user's id, and the
// message the user sees for each outcome. Nothing is stored; the session is unchanged.
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AppLocalizations;
class HttpClientException;
class MediaServerClient;

// Every character that is not a decimal digit removed.
QString normalizeQuickConnectCode(const QString& text);
QString quickConnectErrorMessage(const HttpClientException& error, const AppLocalizations& l10n);
// Authorises `code` and answers the text to show.
QCoro::Task<QString> authorizeQuickConnectCode(std::shared_ptr<MediaServerClient> client, std::optional<QString> userId,
                                               QString code, const AppLocalizations& l10n);

// The dialog's model: QML calls authorize() with the field's text; `finished` carries the message
// for the snack bar. A model destroyed while the request runs shows nothing.
class QuickConnectCodeDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    struct Sources {
        std::function<std::shared_ptr<MediaServerClient>()> client;
        std::function<std::optional<QString>()> userId;
    };
    explicit QuickConnectCodeDialog(Sources sources, QObject* parent = nullptr);
    ~QuickConnectCodeDialog() override;

    bool busy() const { return busy_; }
    Q_INVOKABLE QString normalize(const QString& text) const { return normalizeQuickConnectCode(text); }
    // False (and nothing sent) when the normalised code is empty.
    Q_INVOKABLE bool authorize(const QString& text);

signals:
    void busyChanged();
    void finished(const QString& message);

private:
    QCoro::Task<void> run(QString code);

    Sources sources_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane
