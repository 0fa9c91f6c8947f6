#pragma once
// The artwork disk cache behind `image://artwork/...`, in a temporary folder, installed as the
// default for the scene's images (the app's start-up does this for real).
#include "app/ui/components/image_cache_index.h"
#include "app/ui/components/image_cache_manager.h"
#include "app/util/bounded_image_file_service.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

namespace orvane::testing {

struct ArtworkCacheFixture {
    QTemporaryDir folder;
    QNetworkAccessManager network;
    BoundedImageFileService files{&network};
    ImageCacheIndex index{folder.path()};
    ImageCacheManager manager{ImageDiskCacheConfig{}, files, index};

    ArtworkCacheFixture() { setDefaultImageCacheManager(&manager); }
    ~ArtworkCacheFixture() { setDefaultImageCacheManager(nullptr); }
};

} // namespace orvane::testing
