#include "app/util/artwork_credentials.h"

#include <mutex>

namespace orvane {
namespace {
// Read from the QML engine's loader threads as well as the UI thread.
std::mutex g_mutex;
ArtworkCredentialSource& sourceSlot()
{
    static ArtworkCredentialSource source;
    return source;
}
} // namespace

void setArtworkCredentialSource(ArtworkCredentialSource source)
{
    const std::lock_guard lock(g_mutex);
    sourceSlot() = std::move(source);
}

void addArtworkCredentials(const QString& url, QHash<QString, QString>& headers)
{
    ArtworkCredentialSource source;
    {
        const std::lock_guard lock(g_mutex);
        source = sourceSlot();
    }
    if (!source)
        return;
    for (auto& [name, value] : source(url))
        if (!headers.contains(name))
            headers.insert(name, value);
}

} // namespace orvane
