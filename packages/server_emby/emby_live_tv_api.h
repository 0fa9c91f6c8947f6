#pragma once
// Emby's live-TV area: the shared "/LiveTv" requests plus the programmes on air now and the
// channel tag rows, which only Emby offers.
#include <vector>

#include "server_core/client/media_browser_live_tv_api.h"

namespace orvane {

class EmbyLiveTvApi : public MediaBrowserLiveTvApi {
public:
    explicit EmbyLiveTvApi(HttpClient& http) : MediaBrowserLiveTvApi(http) {}

    // Up to `limit` programmes on air now, at most one per channel, each completed with its
    // channel's id, name, number and primary image tag: {"Items": [...], "TotalRecordCount": n}.
    QCoro::Task<Json> getAiringPrograms(int limit, std::optional<QString> userId = {});
    QCoro::Task<std::vector<Json>> getChannelTags(std::optional<QString> userId = {});
    QCoro::Task<std::vector<Json>> getChannelsWithTag(QString tagIds, std::optional<int> limit = {},
                                                      std::optional<QString> userId = {});

private:
    // Tops the list up from "/LiveTv/Programs" with one airing programme per channel not yet
    // present; any failure leaves the list as it was.
    QCoro::Task<void> addAiringPrograms(std::vector<Json>& programs, int limit, std::optional<QString> userId);
};

} // namespace orvane
