#include "app/ui/screens/home/home_row_prefetch.h"

#include "app/ui/components/artwork_image_provider.h"
#include "app/util/artwork_decode.h"

namespace orvane {

namespace {
constexpr int kMinDecodeWidth = 64;
constexpr int kMaxDecodeWidth = 960;
} // namespace

HomeRowPrefetch::HomeRowPrefetch(Clock& clock, Fetcher fetcher, QObject* parent)
    : QObject(parent), clock_(clock), fetcher_(std::move(fetcher))
{
    if (!fetcher_) {
        // Decoded at the width a card's image asks for (a multiple of 20 from 64 up), so the
        // card finds the prefetched image in the memory cache.
        fetcher_ = [](const QString& url, int width) {
            precacheArtwork(url, ArtworkDecode::widthFor(width, 1.0, std::nullopt, kMaxDecodeWidth, kMinDecodeWidth));
        };
    }
}

void HomeRowPrefetch::request(const QStringList& urls, int decodeWidth)
{
    for (const auto& url : urls) {
        if (url.isEmpty() || done_.contains(url) || pending_.contains(url))
            continue;
        pending_.push_back(url);
        widths_.push_back(decodeWidth);
    }
    if (!pending_.isEmpty())
        debounce_ = clock_.schedule(kDebounce, this, [this] { flush(); });
}

void HomeRowPrefetch::flush()
{
    if (done_.size() + pending_.size() > kMaxRemembered)
        done_.clear();
    const QStringList urls = std::exchange(pending_, {});
    const QList<int> widths = std::exchange(widths_, {});
    for (int i = 0; i < urls.size(); ++i) {
        done_.insert(urls[i]);
        fetcher_(urls[i], widths[i]);
    }
}

} // namespace orvane
