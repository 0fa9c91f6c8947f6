#pragma once
// Remote subtitle search: languages to search in, running the searches together, one-line
// result descriptions and the explanation of a failed search or download.
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

#include "orvane_net/json_fields.h"
#include "app/util/util_messages.h"

namespace orvane {

struct RemoteSubtitlePreferences {
    QString subtitleDownloadLanguages; // comma list
    QString defaultSubtitleLanguage;
};

QStringList remoteSubtitleLanguages(const std::vector<Json>& subtitleStreams, const std::vector<Json>& audioStreams,
                                    const RemoteSubtitlePreferences& preferences);
QString remoteSubtitleLanguage(const std::vector<Json>& subtitleStreams, const std::vector<Json>& audioStreams,
                               const RemoteSubtitlePreferences& preferences);

// ItemsApi.searchRemoteSubtitles: (item id, language code) -> result maps; failures raise.
using RemoteSubtitleSearch = std::function<QCoro::Task<std::vector<Json>>(QString, QString)>;

// One search per language, all started at once; results in the order of the languages. Fails
// only when every list is empty and a search failed (with the first failure to arrive).
QCoro::Task<std::vector<Json>> searchRemoteSubtitlesIn(RemoteSubtitleSearch search, QString itemId, QStringList languages);

QStringList remoteSubtitleFlags(const Json& result, const UtilMessages& messages);
QString remoteSubtitleDetails(const Json& result, const UtilMessages& messages);
QString remoteSubtitleSummary(const Json& result, const UtilMessages& messages);
QString frameRateLabel(double rate);
QString remoteSubtitleErrorMessage(const std::exception_ptr& error, const UtilMessages& messages, const QString& action);

} // namespace orvane
