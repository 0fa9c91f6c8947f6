#include "app/util/remote_subtitle_search.h"

#include <QRegularExpression>

#include <memory>
#include <optional>

#include "orvane_net/http_error.h"
#include <orvane_core/outside_json.h>
#include <nlohmann/json.hpp>

namespace orvane {

QString remoteSubtitleLanguage(const std::vector<Json>& subtitleStreams, const std::vector<Json>& audioStreams,
                               const RemoteSubtitlePreferences& preferences)
{
    const QString preferred = preferences.defaultSubtitleLanguage.trimmed().toLower();
    if (!preferred.isEmpty() && preferred != QLatin1String("auto") && preferred != QLatin1String("none"))
        return preferred;
    for (const auto* streams : {&subtitleStreams, &audioStreams})
        for (const auto& s : *streams)
            if (const auto lang = jsonText(s, "Language"); lang && !lang->trimmed().isEmpty())
                return lang->trimmed();
    return QStringLiteral("eng");
}

QStringList remoteSubtitleLanguages(const std::vector<Json>& subtitleStreams, const std::vector<Json>& audioStreams,
                                    const RemoteSubtitlePreferences& preferences)
{
    QStringList codes;
    for (const QString& entry : preferences.subtitleDownloadLanguages.split(QLatin1Char(','))) {
        const QString code = entry.trimmed().toLower();
        if (code.isEmpty() || codes.contains(code))
            continue;
        codes << code;
        if (codes.size() == 5)
            break;
    }
    if (!codes.isEmpty())
        return codes;
    return {remoteSubtitleLanguage(subtitleStreams, audioStreams, preferences)};
}

QCoro::Task<std::vector<Json>> searchRemoteSubtitlesIn(RemoteSubtitleSearch search, QString itemId, QStringList languages)
{
    struct State {
        std::vector<std::vector<Json>> results;
        std::exception_ptr firstFailure;
    };
    auto state = std::make_shared<State>();
    state->results.resize(std::size_t(languages.size()));
    auto one = [](RemoteSubtitleSearch search, QString itemId, QString language, std::size_t slot,
                  std::shared_ptr<State> state) -> QCoro::Task<void> {
        try {
            state->results[slot] = co_await search(itemId, language);
        } catch (...) {
            if (!state->firstFailure)
                state->firstFailure = std::current_exception();
        }
    };
    std::vector<QCoro::Task<void>> running;
    for (qsizetype i = 0; i < languages.size(); ++i)
        running.push_back(one(search, itemId, languages[i], std::size_t(i), state));
    for (auto& task : running)
        co_await task;
    std::vector<Json> all;
    for (auto& list : state->results)
        for (auto& r : list)
            all.push_back(std::move(r));
    if (all.empty() && state->firstFailure)
        std::rethrow_exception(state->firstFailure);
    co_return all;
}

QStringList remoteSubtitleFlags(const Json& result, const UtilMessages& m)
{
    QStringList flags;
    const std::pair<const char*, const char*> table[] = {{"AiTranslated", "aiTranslated"},
                                                         {"MachineTranslated", "machineTranslated"},
                                                         {"HearingImpaired", "hearingImpaired"},
                                                         {"Forced", "forced"},
                                                         {"IsHashMatch", "perfectMatch"}};
    for (const auto& [field, key] : table)
        if (jsonFlag(result, field))
            flags << m.text(QString::fromLatin1(key));
    return flags;
}

QString frameRateLabel(double rate)
{
    static const QRegularExpression trailingZeros(QStringLiteral("\\.?0+$"));
    QString text = QString::number(rate, 'f', 3);
    const auto match = trailingZeros.match(text);
    if (match.hasMatch())
        text.remove(match.capturedStart(), match.capturedLength());
    return text;
}

QString remoteSubtitleDetails(const Json& result, const UtilMessages& m)
{
    QStringList parts;
    QString language;
    if (result.contains("ThreeLetterISOLanguageName") && !result["ThreeLetterISOLanguageName"].is_null())
        language = jsonTextForm(result, "ThreeLetterISOLanguageName").value_or(QString()).trimmed();
    else
        language = jsonTextForm(result, "Language").value_or(QString()).trimmed();
    if (!language.isEmpty())
        parts << language.toUpper();
    if (const auto provider = jsonText(result, "ProviderName"); provider && !provider->trimmed().isEmpty())
        parts << provider->trimmed();
    if (const auto format = jsonText(result, "Format"); format && !format->trimmed().isEmpty())
        parts << format->trimmed().toUpper();
    if (const auto rating = jsonNumber(result, "CommunityRating"))
        parts << QString::number(*rating, 'f', 1) + QString::fromUtf8("★");
    if (const auto count = jsonNumber(result, "DownloadCount"))
        parts << m.text(QStringLiteral("downloadsCount"), {QString::number(qint64(*count))});
    if (const auto rate = jsonNumber(result, "FrameRate"); rate && *rate > 0)
        parts << m.text(QStringLiteral("framerateFps"), {frameRateLabel(*rate)});
    return parts.join(QStringLiteral(" | "));
}

QString remoteSubtitleSummary(const Json& result, const UtilMessages& m)
{
    QStringList parts = remoteSubtitleFlags(result, m);
    parts << remoteSubtitleDetails(result, m);
    QStringList nonEmpty;
    for (const auto& p : parts)
        if (!p.isEmpty())
            nonEmpty << p;
    return nonEmpty.join(QStringLiteral(" | "));
}

QString remoteSubtitleErrorMessage(const std::exception_ptr& error, const UtilMessages& m, const QString& action)
{
    const QString generic = m.text(QStringLiteral("remoteSubtitleGenericError"), {action});
    if (!error)
        return generic;
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        const auto status = e.status();
        if (status == 403)
            return m.text(QStringLiteral("remoteSubtitlePermissionError"), {action});
        if (status == 404)
            return m.text(QStringLiteral("remoteSubtitleNotFoundError"), {action});
        QString detail;
        const QByteArray body = e.body();
        Json parsed;
        try {
            parsed = parseOutsideOrderedJson(std::string_view(body.constData(), std::size_t(body.size())));
        } catch (const OutsideJsonError&) {
        }
        if (parsed.is_object()) {
            for (const char* key : {"message", "Message", "error", "Error"}) {
                if (parsed.contains(key)) {
                    if (parsed[key].is_string())
                        detail = QString::fromStdString(parsed[key].get<std::string>());
                    break;
                }
            }
        } else if (!parsed.is_discarded() && parsed.is_string()) {
            detail = QString::fromStdString(parsed.get<std::string>()).trimmed();
        } else {
            detail = QString::fromUtf8(body).trimmed();
        }
        if (!detail.isEmpty())
            return m.text(QStringLiteral("remoteSubtitleDetailError"), {action, detail});
        if (status)
            return m.text(QStringLiteral("remoteSubtitleHttpError"), {action, QString::number(*status)});
        return generic;
    } catch (...) {
        return generic;
    }
}

} // namespace orvane
