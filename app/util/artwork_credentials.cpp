#include "app/util/artwork_credentials.h"

#include <mutex>
#include <vector>

namespace orvane {
namespace {
// Read from the QML engine's loader threads as well as the UI thread.
std::mutex g_mutex;
ArtworkCredentialSource& sourceSlot()
{
    static ArtworkCredentialSource source;
    return source;
}
struct AddedSource {
    ArtworkCredentialHandle handle;
    ArtworkCredentialSource source;
};
std::vector<AddedSource>& addedSources()
{
    static std::vector<AddedSource> sources;
    return sources;
}
ArtworkCredentialHandle g_lastHandle = 0;
} // namespace

ArtworkCredentialHandle addArtworkCredentialSource(ArtworkCredentialSource source)
{
    const std::lock_guard lock(g_mutex);
    addedSources().push_back({++g_lastHandle, std::move(source)});
    return g_lastHandle;
}

void removeArtworkCredentialSource(ArtworkCredentialHandle handle)
{
    const std::lock_guard lock(g_mutex);
    std::erase_if(addedSources(), [handle](const AddedSource& s) { return s.handle == handle; });
}

void setArtworkCredentialSource(ArtworkCredentialSource source)
{
    const std::lock_guard lock(g_mutex);
    sourceSlot() = std::move(source);
}

void addArtworkCredentials(const QString& url, QHash<QString, QString>& headers)
{
    std::vector<ArtworkCredentialSource> sources;
    {
        const std::lock_guard lock(g_mutex);
        for (const AddedSource& added : addedSources())
            sources.push_back(added.source);
        sources.push_back(sourceSlot());
    }
    for (const ArtworkCredentialSource& source : sources) {
        if (!source)
            continue;
        for (auto& [name, value] : source(url))
            if (!headers.contains(name))
                headers.insert(name, value);
    }
}

} // namespace orvane
