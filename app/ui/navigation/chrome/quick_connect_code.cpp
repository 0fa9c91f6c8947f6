#include "quick_connect_code.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"
#include "server_core/api/media_server_client.h"
#include "server_core/network/http_types.h"

#include <QRegularExpression>

namespace orvane {

QString normalizeQuickConnectCode(const QString& text)
{
    static const QRegularExpression nonDigit(QStringLiteral("\\D"));
    QString out = text;
    out.remove(nonDigit);
    return out;
}

namespace {

std::optional<QString> serverMessage(const HttpClientException& error)
{
    if (!error.response())
        return std::nullopt;
    const Json& body = error.response()->data;
    if (body.is_string())
        return QString::fromStdString(body.get<std::string>());
    if (body.is_object()) {
        for (const char* key : {"message", "Message"}) {
            auto it = body.find(key);
            if (it != body.end() && !it->is_null())
                return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
        }
    }
    return std::nullopt;
}

} // namespace

QString quickConnectErrorMessage(const HttpClientException& error, const AppLocalizations& l10n)
{
    const std::optional<QString> message = serverMessage(error);
    const int status = error.response() ? error.response()->status : 0;
    switch (status) {
    case 401: return l10n.tr(u"quickConnectDisabled");
    case 403: return message && !message->isEmpty() ? *message : l10n.tr(u"quickConnectForbidden");
    case 404: return l10n.tr(u"quickConnectNotFound");
    default: break;
    }
    if (message && !message->isEmpty())
        return l10n.message(u"quickConnectFailedWithMessage", {*message});
    return l10n.tr(u"quickConnectAuthorizeFailed");
}

QCoro::Task<QString> authorizeQuickConnectCode(std::shared_ptr<MediaServerClient> client, std::optional<QString> userId,
                                               QString code, const AppLocalizations& l10n)
{
    try {
        if (!client)
            throw std::runtime_error("no active server");
        const bool ok = co_await client->authApi().authorizeQuickConnect(code, userId);
        QString text = l10n.tr(ok ? u"quickConnectAuthorized" : u"quickConnectInvalidOrExpired");
        co_return text;
    } catch (const UnsupportedOperationError&) {
        QString text = l10n.tr(u"quickConnectNotSupported");
        co_return text;
    } catch (const HttpClientException& e) {
        QString text = quickConnectErrorMessage(e, l10n);
        co_return text;
    } catch (...) {
        QString text = l10n.tr(u"quickConnectAuthorizeFailed");
        co_return text;
    }
}

QuickConnectCodeDialog::QuickConnectCodeDialog(Sources sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {}

QuickConnectCodeDialog::~QuickConnectCodeDialog() { *alive_ = false; }

bool QuickConnectCodeDialog::authorize(const QString& text)
{
    const QString code = normalizeQuickConnectCode(text);
    if (code.isEmpty() || busy_)
        return false;
    run(code);
    return true;
}

QCoro::Task<void> QuickConnectCodeDialog::run(QString code)
{
    auto alive = alive_;
    busy_ = true;
    emit busyChanged();
    std::shared_ptr<MediaServerClient> client = sources_.client ? sources_.client() : nullptr;
    std::optional<QString> userId = sources_.userId ? sources_.userId() : std::nullopt;
    const AppLocalizations l10n = currentAppLocalizations();
    QString message = co_await authorizeQuickConnectCode(client, userId, code, l10n);
    if (!*alive)
        co_return;
    busy_ = false;
    emit busyChanged();
    emit finished(message);
}

} // namespace orvane
