#pragma once
// The tenant panel: the web service that tells a tenant user which media server holds the
// account. The panel's address is a setting ("tarsel_panel_address", empty by default); with
// none configured this build has no tenant and the tenant sign-in is never reached.
#include <QCoroTask>
#include <QString>

#include <memory>

namespace orvane {

class PreferenceStore;
struct DeviceInfo;

// The preference that holds the tenant panel's address ("" : no tenant).
inline constexpr const char* kTarselPanelAddressKey = "tarsel_panel_address";
// The user name of the last tenant sign-in.
inline constexpr const char* kTarselLastUsernameKey = "tarsel_last_username";

struct TarselPanelResult {
    enum class Kind { TarselPanelServer, TarselPanelInvalidCredentials, TarselPanelTooManyAttempts,
                      TarselPanelOutdatedApp, TarselPanelUnavailable };
    Kind kind = Kind::TarselPanelUnavailable;
    QString address; // TarselPanelServer
    QString message; // TarselPanelOutdatedApp (empty when the panel sent none)
    bool operator==(const TarselPanelResult&) const = default;
};

// Asks the panel at `panelAddress` which server holds the user. Never fails: every error is
// TarselPanelUnavailable; an empty panel address is too. Name and password go as typed.
QCoro::Task<TarselPanelResult> tarselPanelLogin(QString panelAddress, DeviceInfo device, QString username,
                                                QString password);

// The public address of a server address the panel reported (by its host); any other address
// unchanged.
QString tarselPublicAddress(const QString& address);

// "tarsel_server_" + the trimmed, lower-cased user name.
QString tarselServerCacheKey(const QString& username);

// The configured panel address, trimmed ("" when none).
QString tarselPanelAddress(const PreferenceStore& preferences);

} // namespace orvane
