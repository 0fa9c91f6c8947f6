#pragma once
// The artwork disk cache behind `image://artwork/...`, in a temporary folder, installed as the
// default for the scene's images (the app's start-up does this for real).
#include "app/ui/components/image_cache_index.h"
#include "app/ui/components/image_cache_manager.h"
#include "app/util/bounded_image_file_service.h"

#include <orvane/testing/wait_until.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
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

    // Ends the downloads still running and lets their loads finish, while the scene's engine is
    // still there to take the answers (an answer given after its engine went is never freed).
    void endLoads()
    {
        for (QNetworkReply* reply : network.findChildren<QNetworkReply*>())
            reply->abort();
        processPendingEvents();
    }
};

} // namespace orvane::testing
