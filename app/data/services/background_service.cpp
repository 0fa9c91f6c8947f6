#include "app/data/services/background_service.h"

#include "app/data/models/item_fields.h"
#include "server_core/api/image_api.h"
#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

namespace orvane {

namespace {

QString textOf(const Json& raw, const char* key)
{
    return itemfields::lenientText(raw, key).value_or(QString());
}

QStringList tagsOf(const Json& raw, const char* key)
{
    QStringList out;
    if (!raw.is_object() || !raw.contains(key) || !raw[key].is_array())
        return out;
    for (const auto& tag : raw[key])
        if (tag.is_string())
            out << QString::fromStdString(tag.get<std::string>());
    return out;
}

} // namespace

BackgroundService::BackgroundService(Clock& clock, Hooks hooks, QObject* parent)
    : QObject(parent), clock_(clock), hooks_(std::move(hooks))
{
}

BackgroundService::~BackgroundService()
{
    rotation_.cancel();
}

QStringList BackgroundService::addressesFor(const AggregatedItem& item) const
{
    const Json& raw = item.rawData();
    auto client = hooks_.clientFor ? hooks_.clientFor(item.serverId()) : nullptr;
    const bool offline = hooks_.isOffline && hooks_.isOffline();
    QStringList out;
    auto backdrops = [&](const QString& id, const QStringList& tags) {
        if (!client)
            return;
        for (int i = 0; i < tags.size(); ++i) {
            if (offline && i > 0)
                break;
            out << client->imageApi().getBackdropImageUrl(id, kMaxWidth, i, tags[i]);
        }
    };
    backdrops(item.id(), tagsOf(raw, "BackdropImageTags"));
    if (!out.isEmpty())
        return out;
    const QString parent = textOf(raw, "ParentBackdropItemId");
    const QStringList parentTags = tagsOf(raw, "ParentBackdropImageTags");
    if (!parent.isEmpty() && !parentTags.isEmpty())
        backdrops(parent, parentTags);
    if (!out.isEmpty())
        return out;
    const QString filterType = textOf(raw, "FilterType");
    if (filterType != QLatin1String("network") && filterType != QLatin1String("studio")) {
        const QString path = textOf(raw, "BackdropPath");
        if (path.startsWith(QLatin1String("http")))
            return {path};
        if (path.startsWith(QLatin1Char('/')))
            return {hooks_.tmdbImageBaseUrl + QStringLiteral("/t/p/w1280") + path};
    }
    static const QStringList music{QStringLiteral("Audio"), QStringLiteral("AudioBook"), QStringLiteral("MusicAlbum"),
                                   QStringLiteral("MusicArtist"), QStringLiteral("AlbumArtist")};
    if (client && music.contains(textOf(raw, "Type"))) {
        QString own;
        if (raw.contains("ImageTags") && raw["ImageTags"].is_object())
            own = textOf(raw["ImageTags"], "Primary");
        if (!own.isEmpty())
            return {client->imageApi().getPrimaryImageUrl(item.id(), kMaxWidth, std::nullopt, own)};
        const QString album = textOf(raw, "AlbumId");
        const QString albumTag = textOf(raw, "AlbumPrimaryImageTag");
        if (!album.isEmpty() && !albumTag.isEmpty())
            return {client->imageApi().getPrimaryImageUrl(album, kMaxWidth, std::nullopt, albumTag)};
    }
    return out;
}

void BackgroundService::setBackground(const std::optional<AggregatedItem>& item, BlurContext context)
{
    if (!item) {
        clearBackgrounds();
        return;
    }
    emit blurContextChanged(context);
    load(addressesFor(*item));
}

void BackgroundService::setBackgroundUrl(const QString& address, BlurContext context)
{
    emit blurContextChanged(context);
    load({address});
}

void BackgroundService::load(QStringList addresses)
{
    QStringList distinct;
    for (const auto& a : addresses)
        if (!a.isEmpty() && !distinct.contains(a))
            distinct << a;
    if (distinct.isEmpty()) {
        clearBackgrounds();
        return;
    }
    rotation_.cancel();
    addresses_ = distinct;
    index_ = 0;
    update();
}

void BackgroundService::update()
{
    if (index_ >= addresses_.size())
        index_ = 0;
    current_ = addresses_[index_];
    emit backgroundChanged(current_);
    if (addresses_.size() >= 2) {
        rotation_.cancel();
        rotation_ = clock_.schedule(kRotation, this, [this] {
            ++index_;
            update();
        });
    }
}

void BackgroundService::clearBackgrounds()
{
    const QStringList old = addresses_;
    rotation_.cancel();
    addresses_.clear();
    current_.reset();
    emit backgroundChanged(std::nullopt);
    if (hooks_.evict)
        for (const auto& address : old)
            hooks_.evict(address);
}

} // namespace orvane
