#include "add_server_dialog_view_model.h"

#include "app/auth/repositories/server_repository.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"
#include "server_select_view_model.h"

#include "app/preference/user_preferences.h"

#include <custom_tv_text_field/tv_text_field_state.h>
#include <jellyfin_preference/store/preference_store.h>

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace orvane {

AddServerDialogViewModel::AddServerDialogViewModel(SignInServices services, PlexFinder plexFinder, QObject* parent)
    : QObject(parent), services_(std::move(services)), plexFinder_(std::move(plexFinder))
{
    CustomTVTextFieldState::Config field;
    field.keyboardType = KeyboardType::alphabetic;
    field.fieldType = TextFieldType::url;
    field.purpose = InputPurpose::url;
    field.recentEntries = recentAddresses();
    if (services_.preferences)
        field.keyboardStyle = static_cast<TvKeyboardStyle>(
            static_cast<int>(services_.preferences->get(UserPreferences::keyboardStyle())));
    // The keyboard's submit (also Back, which closes it with submit) connects.
    field.onSubmitted = [this](const QString& text) {
        setAddress(text);
        submit();
    };
    addressField_ = new CustomTVTextFieldState(field, services_.clock ? *services_.clock : defaultClock(), this);
    connect(addressField_, &CustomTVTextFieldState::textChanged, this, [this] { setAddress(addressField_->text()); });
}

QObject* AddServerDialogViewModel::addressFieldObject() { return addressField_; }

void AddServerDialogViewModel::setAddress(const QString& value)
{
    if (value == address_)
        return;
    address_ = value;
    if (addressField_ && addressField_->text() != value)
        addressField_->setText(value);
    emit addressChanged();
}

QString AddServerDialogViewModel::note() const
{
    if (connecting_)
        return currentAppLocalizations().message(QStringLiteral("addServerChecking"), {address_.trimmed()});
    return currentAppLocalizations().tr(QStringLiteral("addServerDetectNote"));
}

QVariantMap AddServerDialogViewModel::found() const
{
    if (!found_)
        return {};
    static const QMap<QString, QString> typeNames{{QStringLiteral("jellyfin"), QStringLiteral("Jellyfin")},
                                                  {QStringLiteral("emby"), QStringLiteral("Emby")},
                                                  {QStringLiteral("plex"), QStringLiteral("Plex")}};
    const QString type = serverTypeKey(found_->serverType);
    QStringList chips{typeNames.value(type)};
    if (!found_->version.isEmpty())
        chips << currentAppLocalizations().tr(QStringLiteral("version")) + QLatin1Char(' ') + found_->version;
    return {{QStringLiteral("id"), found_->id},
            {QStringLiteral("name"), found_->name},
            {QStringLiteral("type"), type},
            {QStringLiteral("chips"), chips},
            {QStringLiteral("address"), found_->displayAddress.value_or(found_->address)}};
}

QStringList AddServerDialogViewModel::recentAddresses() const
{
    auto servers = services_.servers->servers();
    std::stable_sort(servers.begin(), servers.end(),
                     [](const Server& a, const Server& b) { return a.dateLastAccessed > b.dateLastAccessed; });
    QStringList out;
    for (const Server& s : servers)
        out << s.displayAddress.value_or(s.address);
    return out;
}

void AddServerDialogViewModel::submit() { connectTo(address_.trimmed()); }

void AddServerDialogViewModel::fail(const QString& kind)
{
    connecting_ = false;
    failure_ = kind;
    emit changed();
}

QCoro::Task<void> AddServerDialogViewModel::connectTo(QString address)
{
    QPointer<AddServerDialogViewModel> self(this);
    if (address.isEmpty() || connecting_ || closed_)
        co_return;
    QSet<QString> savedIds;
    for (const Server& s : services_.servers->servers())
        savedIds.insert(s.id);
    connecting_ = true;
    failure_.clear();
    untrustedAddress_.reset();
    clientCertificateAddress_.reset();
    emit changed();
    try {
        const std::optional<Server> server = co_await services_.servers->addServer(address);
        if (!self || closed_)
            co_return;
        if (server) {
            connecting_ = false;
            found_ = server;
            foundIsNew_ = !savedIds.contains(server->id);
            emit changed();
            co_return;
        }
        if (plexFinder_) {
            const std::optional<QString> plex = co_await plexFinder_(address);
            if (!self || closed_)
                co_return;
            if (plex) {
                closed_ = true;
                connecting_ = false;
                emit changed();
                emit plexSignIn(*plex);
                co_return;
            }
        }
        const auto& last = services_.servers->lastFailure();
        if (last && last->clientCertificateAddress) {
            clientCertificateAddress_ = last->clientCertificateAddress;
            fail(QStringLiteral("clientCert"));
            co_return;
        }
        if (last && last->reachableHttpsAddress)
            clientCertificateAddress_ = last->reachableHttpsAddress;
        if (!last || !last->untrustedCertificateAddress) {
            fail(QStringLiteral("unreachable"));
            co_return;
        }
        untrustedAddress_ = last->untrustedCertificateAddress;
        fail(QStringLiteral("untrusted"));
    } catch (...) {
        if (self && !closed_)
            fail(QStringLiteral("unreachable"));
    }
}

void AddServerDialogViewModel::retryUntrusted()
{
    if (!untrustedAddress_ || !services_.confirmAllowSelfSigned)
        return;
    auto confirm = services_.confirmAllowSelfSigned;
    const QString address = *untrustedAddress_;
    retryAfter([confirm, address] { return confirm(address); }, address);
}

void AddServerDialogViewModel::retryWithClientCertificate()
{
    if (!clientCertificateAddress_ || !services_.importClientCertificate)
        return;
    const QString address = *clientCertificateAddress_;
    const QUrl url(address);
    const QString host = url.isValid() && !url.host().isEmpty() ? url.host() : address;
    auto import = services_.importClientCertificate;
    retryAfter([import, host] { return import(host); }, address);
}

QCoro::Task<void> AddServerDialogViewModel::retryAfter(std::function<QCoro::Task<bool>()> fix, QString address)
{
    QPointer<AddServerDialogViewModel> self(this);
    const bool fixed = co_await fix();
    if (self && fixed && !closed_)
        co_await connectTo(address);
}

void AddServerDialogViewModel::continueWithServer()
{
    if (!found_ || closed_)
        return;
    closed_ = true;
    emit saved(found_->id);
}

void AddServerDialogViewModel::useDifferentAddress()
{
    [](QPointer<AddServerDialogViewModel> self) -> QCoro::Task<void> {
        if (!self || !self->found_)
            co_return;
        if (self->foundIsNew_) {
            const QString id = self->found_->id;
            auto servers = self->services_.servers;
            co_await servers->deleteServer(id);
            if (!self)
                co_return;
        }
        self->found_.reset();
        self->foundIsNew_ = false;
        self->failure_.clear();
        self->untrustedAddress_.reset();
        self->clientCertificateAddress_.reset();
        emit self->changed();
    }(QPointer<AddServerDialogViewModel>(this));
}

void AddServerDialogViewModel::back()
{
    if (found_)
        useDifferentAddress();
    else if (!connecting_)
        close();
}

void AddServerDialogViewModel::close()
{
    if (closed_)
        return;
    closed_ = true;
    emit closed();
}

} // namespace orvane
