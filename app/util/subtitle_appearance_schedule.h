#pragma once
// Waiting for a subtitle that the server downloads from an online source to be listed.
#include <QCoroTask>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include "app/util/settings_save_retry.h"

namespace orvane {

// Waits between probes (the first probe runs at once; 13 probes at most).
const std::vector<std::chrono::milliseconds>& subtitleAppearanceDelays();

using SubtitleProbe = std::function<QCoro::Task<std::optional<Json>>()>;

// Runs the probe while the screen that asked is still shown, with the delays between runs.
QCoro::Task<std::optional<Json>> pollForSubtitleAppearance(SubtitleProbe probe, std::function<bool()> stillActive,
                                                           Sleeper sleep = {});

// ItemsApi.getItem: (item id, fields) -> the raw item; failures raise (counted as "not yet").
using ItemFetch = std::function<QCoro::Task<Json>(QString, QString)>;

// The first subtitle stream of the refetched item whose index is not among the known ones.
QCoro::Task<std::optional<Json>> awaitNewSubtitleStream(ItemFetch getItem, QSet<std::int64_t> knownIndices, QString itemId,
                                                        std::function<bool()> stillActive,
                                                        std::function<std::vector<Json>(const Json&)> streamsOf = {},
                                                        Sleeper sleep = {});

} // namespace orvane
