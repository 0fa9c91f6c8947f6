#pragma once
// The decoded-image memory cache: least recently used images go first once either limit (the
// number of images, the bytes of their pixels) is passed. Start-up sets the limits of the
// device's layout and tier; keys carry the decode size.
#include <QImage>
#include <QString>

#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

namespace orvane {

class DecodedImageCache {
public:
    DecodedImageCache(int maxImages = 600, std::int64_t maxBytes = 268435456) : maxImages_(maxImages), maxBytes_(maxBytes) {}

    void setLimits(int maxImages, std::int64_t maxBytes);
    int maxImages() const { return maxImages_; }
    std::int64_t maxBytes() const { return maxBytes_; }

    std::optional<QImage> find(const QString& key);
    void insert(const QString& key, const QImage& image);
    // Drops every size of an address (keys beginning with it and a space).
    void evictAddress(const QString& address);
    void clear();
    int count() const { return static_cast<int>(entries_.size()); }
    std::int64_t bytes() const { return bytes_; }

    static QString keyFor(const QString& address, int width, int height);
    static DecodedImageCache& instance();

private:
    struct Entry {
        QString key;
        QImage image;
        std::int64_t cost;
    };
    void trim();

    int maxImages_;
    std::int64_t maxBytes_;
    std::int64_t bytes_ = 0;
    std::list<Entry> entries_; // most recent first
    std::unordered_map<QString, std::list<Entry>::iterator> byKey_;
};

} // namespace orvane
