#include "app/ui/components/decoded_image_cache.h"

namespace orvane {

void DecodedImageCache::setLimits(int maxImages, std::int64_t maxBytes)
{
    maxImages_ = maxImages;
    maxBytes_ = maxBytes;
    trim();
}

std::optional<QImage> DecodedImageCache::find(const QString& key)
{
    auto it = byKey_.find(key);
    if (it == byKey_.end())
        return std::nullopt;
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->image;
}

void DecodedImageCache::insert(const QString& key, const QImage& image)
{
    if (auto it = byKey_.find(key); it != byKey_.end()) {
        bytes_ -= it->second->cost;
        entries_.erase(it->second);
        byKey_.erase(it);
    }
    const std::int64_t cost = image.sizeInBytes();
    if (cost > maxBytes_ || maxImages_ <= 0)
        return;
    entries_.push_front(Entry{key, image, cost});
    byKey_[key] = entries_.begin();
    bytes_ += cost;
    trim();
}

void DecodedImageCache::evictAddress(const QString& address)
{
    const QString prefix = address + QLatin1Char(' ');
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->key.startsWith(prefix)) {
            bytes_ -= it->cost;
            byKey_.erase(it->key);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void DecodedImageCache::clear()
{
    entries_.clear();
    byKey_.clear();
    bytes_ = 0;
}

void DecodedImageCache::trim()
{
    while (!entries_.empty() && (static_cast<int>(entries_.size()) > maxImages_ || bytes_ > maxBytes_)) {
        bytes_ -= entries_.back().cost;
        byKey_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

QString DecodedImageCache::keyFor(const QString& address, int width, int height)
{
    return address + QStringLiteral(" %1x%2").arg(width).arg(height);
}

DecodedImageCache& DecodedImageCache::instance()
{
    static DecodedImageCache cache;
    return cache;
}

} // namespace orvane
