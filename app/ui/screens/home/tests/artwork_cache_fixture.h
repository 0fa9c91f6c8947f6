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
    // Loads waiting for a turn start their downloads as earlier ones end, so this repeats until
    // none is running.
    void endLoads()
    {
        for (int round = 0; round < 20; ++round) {
            processPendingEvents();
            bool running = false;
            for (QNetworkReply* reply : network.findChildren<QNetworkReply*>()) {
                if (reply->isRunning()) {
                    running = true;
                    reply->abort();
                }
            }
            if (!running)
                break;
        }
    }
};

} // namespace orvane::testing
