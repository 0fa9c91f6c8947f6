#include "hls_video/session_teardown_task.h"

#include "demux/demuxer.h"
#include "hls_server/hls_local_server.h"
#include "platform/blocking_pool.h"
#include "segment_cache/segment_cache.h"
#include "segment_cache/video_segment_provider.h"
#include "segment_producer/hls_segment_producer.h"

namespace nimbra {

void SessionTeardownTask::run()
{
    if (producer)
        producer->waitForFinish(producerWaitSeconds);
    if (server)
        server->stop();
    if (cache) {
        cache->close(reason);
        if (statusCallback)
            statusCallback(cache->residencySnapshot(SessionCacheRoute::loopbackFMP4, requestedBudgetBytes,
                                                    volumeSafetyLimitBytes, baseEffectiveBudgetBytes,
                                                    SessionCacheCapability::active));
    }
    for (const auto& demuxer : demuxers)
        if (demuxer)
            demuxer->close();
    producer.reset();
    provider.reset();
    ownedValues.clear();
}

void SessionTeardownTask::start(SessionTeardownTask task)
{
    auto shared = std::make_shared<SessionTeardownTask>(std::move(task));
    BlockingPool::shared()->post([shared] { shared->run(); });
}

} // namespace nimbra
