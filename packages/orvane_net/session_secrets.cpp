#include "orvane_net/session_secrets.h"

#include <QUrl>
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace orvane {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<QString, int> counts;
    SessionSecrets::Forwarder onAdd;
    SessionSecrets::Forwarder onRemove;
};

Registry& registry()
{
    static Registry* r = new Registry(); // never destroyed: threads may log during exit
    return *r;
}

// The forms a secret takes in a URL or a form body.
std::vector<QString> formsOf(const QString& secret)
{
    const QString upper = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    std::vector<QString> forms{secret, upper};
    // Lower-case hex escapes only (the rest of the text as it is).
    QString lowerHex = upper;
    for (qsizetype i = 0; i + 2 < lowerHex.size(); ++i)
        if (lowerHex[i] == QLatin1Char('%')) {
            lowerHex[i + 1] = lowerHex[i + 1].toLower();
            lowerHex[i + 2] = lowerHex[i + 2].toLower();
        }
    forms.push_back(lowerHex);
    for (QString plus : {upper, lowerHex})
        forms.push_back(plus.replace(QStringLiteral("%20"), QStringLiteral("+")));
    std::erase_if(forms, [](const QString& f) { return f.isEmpty(); });
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

} // namespace

void SessionSecrets::add(const QString& secret)
{
    if (secret.isEmpty())
        return;
    Forwarder forward;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        ++r.counts[secret];
        forward = r.onAdd;
    }
    if (forward)
        forward(secret.toStdString());
}

void SessionSecrets::remove(const QString& secret)
{
    if (secret.isEmpty())
        return;
    Forwarder forward;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.counts.find(secret);
        if (it == r.counts.end())
            return;
        if (--it->second <= 0)
            r.counts.erase(it);
        forward = r.onRemove;
    }
    if (forward)
        forward(secret.toStdString());
}

void SessionSecrets::replace(const QString& previous, const QString& next)
{
    if (previous == next)
        return;
    add(next);
    remove(previous);
}

QString SessionSecrets::mask(const QString& text)
{
    std::vector<QString> forms;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (r.counts.empty())
            return text;
        for (const auto& [secret, count] : r.counts)
            for (QString& form : formsOf(secret))
                forms.push_back(std::move(form));
    }
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString out = text;
    for (const QString& form : forms)
        out.replace(form, QStringLiteral("<redacted>"));
    return out;
}

void SessionSecrets::setForwarders(Forwarder onAdd, Forwarder onRemove)
{
    std::vector<std::string> existing;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.onAdd = onAdd;
        r.onRemove = std::move(onRemove);
        for (const auto& [secret, count] : r.counts)
            for (int i = 0; i < count; ++i)
                existing.push_back(secret.toStdString());
    }
    if (onAdd)
        for (const std::string& secret : existing)
            onAdd(secret);
}

} // namespace orvane
