#include "app/util/artwork_credentials.h"

namespace orvane {
namespace {
ArtworkCredentialSource& sourceSlot()
{
    static ArtworkCredentialSource source;
    return source;
}
} // namespace

void setArtworkCredentialSource(ArtworkCredentialSource source)
{
    sourceSlot() = std::move(source);
}

void addArtworkCredentials(const QString& url, QHash<QString, QString>& headers)
{
    const ArtworkCredentialSource& source = sourceSlot();
    if (!source)
        return;
    for (auto& [name, value] : source(url))
        if (!headers.contains(name))
            headers.insert(name, value);
}

} // namespace orvane
