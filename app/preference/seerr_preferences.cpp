#include "seerr_preferences.h"

namespace orvane {

SeerrPreferences::SeerrPreferences(PreferenceStore& store, std::function<std::optional<QString>()> currentUserId)
    : store_(store), currentUserId_(std::move(currentUserId))
{
}

QString SeerrPreferences::keyFor(const QString& name) const
{
    const auto id = currentUserId_ ? currentUserId_() : std::nullopt;
    return QStringLiteral("seerr_") + name + QLatin1Char('_') + id.value_or(QString());
}

bool SeerrPreferences::flag(const QString& name, bool dflt) const { return store_.get(Preference<bool>(keyFor(name), dflt)); }
QString SeerrPreferences::text(const QString& name) const { return store_.get(Preference<QString>(keyFor(name), QString())); }
QCoro::Task<void> SeerrPreferences::setFlag(const QString& name, bool value)
{
    co_await store_.set(Preference<bool>(keyFor(name), false), value);
}
QCoro::Task<void> SeerrPreferences::setText(const QString& name, const QString& value)
{
    co_await store_.set(Preference<QString>(keyFor(name), QString()), value);
}

bool SeerrPreferences::enabled() const { return flag(QStringLiteral("enabled"), false); }
QCoro::Task<void> SeerrPreferences::setEnabled(bool v) { return setFlag(QStringLiteral("enabled"), v); }
bool SeerrPreferences::blockNsfw() const { return flag(QStringLiteral("block_nsfw"), true); }
QCoro::Task<void> SeerrPreferences::setBlockNsfw(bool v) { return setFlag(QStringLiteral("block_nsfw"), v); }
bool SeerrPreferences::showRequestStatus() const { return flag(QStringLiteral("show_request_status"), true); }
QString SeerrPreferences::requestsFilter() const { return text(QStringLiteral("requests_filter")); }
QCoro::Task<void> SeerrPreferences::setRequestsFilter(const QString& v) { return setText(QStringLiteral("requests_filter"), v); }
bool SeerrPreferences::notifyOnNewMedia() const { return flag(QStringLiteral("notify_new_media"), false); }
QCoro::Task<void> SeerrPreferences::setNotifyOnNewMedia(bool v) { return setFlag(QStringLiteral("notify_new_media"), v); }
bool SeerrPreferences::notifyOnIssues() const { return flag(QStringLiteral("notify_issues"), true); }
QCoro::Task<void> SeerrPreferences::setNotifyOnIssues(bool v) { return setFlag(QStringLiteral("notify_issues"), v); }
bool SeerrPreferences::notifyOnLibraryAdded() const { return flag(QStringLiteral("notify_library_added"), true); }
QCoro::Task<void> SeerrPreferences::setNotifyOnLibraryAdded(bool v) { return setFlag(QStringLiteral("notify_library_added"), v); }
bool SeerrPreferences::notifyOnNewRequests() const { return flag(QStringLiteral("notify_new_requests"), true); }
QCoro::Task<void> SeerrPreferences::setNotifyOnNewRequests(bool v) { return setFlag(QStringLiteral("notify_new_requests"), v); }
QString SeerrPreferences::orvaneDisplayName() const { return text(QStringLiteral("orvane_display_name")); }
QCoro::Task<void> SeerrPreferences::setOrvaneDisplayName(const QString& v) { return setText(QStringLiteral("orvane_display_name"), v); }
QCoro::Task<void> SeerrPreferences::setOrvaneVariant(const QString& v)
{
    return setText(QStringLiteral("orvane_variant"), normalizeVariant(v));
}

SeerrFetchLimit SeerrPreferences::fetchLimit() const
{
    const QString stored = text(QStringLiteral("fetch_limit"));
    return enumFromName<SeerrFetchLimit>(stored).value_or(SeerrFetchLimit::medium);
}

QString SeerrPreferences::labelOrDefault(const QString& defaultLabel) const
{
    const QString name = orvaneDisplayName().trimmed();
    return name.isEmpty() ? defaultLabel : name;
}

std::vector<SeerrRowConfig> SeerrPreferences::rowsConfig() const
{
    return SeerrRowConfig::fromJsonString(text(QStringLiteral("rows_config")));
}

QCoro::Task<void> SeerrPreferences::setRowsConfig(const std::vector<SeerrRowConfig>& rows)
{
    return setText(QStringLiteral("rows_config"), SeerrRowConfig::toJsonString(rows));
}

std::vector<SeerrRowConfig> SeerrPreferences::homeRowsConfig() const
{
    const QString stored = text(QStringLiteral("home_rows_config"));
    if (!stored.isEmpty())
        return SeerrRowConfig::fromJsonString(stored);
    // Derived from the device-wide home sections text.
    const QString sections = store_.get(Preference<QString>(QStringLiteral("home_sections_config"), QString()));
    auto rows = SeerrRowConfig::defaults();
    if (sections.isEmpty())
        return rows;
    const auto configs = HomeSectionConfig::fromJsonString(sections);
    for (auto& row : rows) {
        const HomeSectionType wanted = homeSectionTypeFor(row.type);
        for (const auto& c : configs) {
            if (c.type == wanted) {
                row.enabled = c.enabled;
                break;
            }
        }
    }
    return rows;
}

QCoro::Task<void> SeerrPreferences::setHomeRowsConfig(const std::vector<SeerrRowConfig>& rows)
{
    return setText(QStringLiteral("home_rows_config"), SeerrRowConfig::toJsonString(rows));
}

std::vector<SeerrRowType> SeerrPreferences::activeRows() const
{
    auto rows = rowsConfig();
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    std::vector<SeerrRowType> out;
    for (const auto& r : rows) {
        if (r.enabled)
            out.push_back(r.type);
    }
    return out;
}

bool SeerrPreferences::isSeerrHomeRowEnabled(HomeSectionType type) const
{
    const auto rowType = seerrRowTypeFor(type);
    if (!rowType || !enabled())
        return false;
    for (const auto& r : homeRowsConfig()) {
        if (r.type == *rowType)
            return r.enabled;
    }
    return false;
}

} // namespace orvane
