#include "message_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <stdexcept>

static void initL10nResources() { Q_INIT_RESOURCE(l10n_data); }

namespace orvane {
namespace {

[[noreturn]] void malformed(const QString& key, const char* what) {
    throw std::runtime_error(QStringLiteral("malformed catalogue entry %1: %2").arg(key, QLatin1String(what)).toStdString());
}

std::vector<MessageSegment> parseSegments(const QString& key, const QJsonArray& array);

MessageSegment parseSegment(const QString& key, const QJsonValue& value) {
    MessageSegment segment;
    if (value.isString()) {
        segment.text = value.toString();
    } else if (value.isDouble()) {
        segment.kind = MessageSegment::Kind::Argument;
        segment.argument = value.toInt();
        if (segment.argument < 1) malformed(key, "argument numbers start at 1");
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        segment.kind = MessageSegment::Kind::Plural;
        segment.argument = object.value(QLatin1String("plural")).toInt();
        if (segment.argument < 1) malformed(key, "plural without its argument");
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == QLatin1String("plural")) continue;
            if (!it.value().isArray()) malformed(key, "plural form is not a sequence");
            segment.forms.emplace_back(it.key(), parseSegments(key, it.value().toArray()));
        }
        const bool hasOther = std::any_of(segment.forms.begin(), segment.forms.end(),
                                          [](const auto& form) { return form.first == QLatin1String("other"); });
        if (!hasOther) malformed(key, "plural without an other form");
    } else {
        malformed(key, "unknown segment");
    }
    return segment;
}

std::vector<MessageSegment> parseSegments(const QString& key, const QJsonArray& array) {
    std::vector<MessageSegment> out;
    out.reserve(size_t(array.size()));
    for (const QJsonValue& value : array) out.push_back(parseSegment(key, value));
    return out;
}

bool anyPlural(const std::vector<MessageSegment>& segments) {
    for (const MessageSegment& s : segments)
        if (s.kind == MessageSegment::Kind::Plural) return true;
    return false;
}

} // namespace

bool MessageEntry::hasPlural() const { return isMessage && anyPlural(segments); }

MessageTable MessageTable::fromJson(const QByteArray& json, QString localeName) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("catalogue data is not a JSON object: " + error.errorString().toStdString());
    MessageTable table;
    table.localeName_ = std::move(localeName);
    const QJsonObject object = document.object();
    table.entries_.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().startsWith(QLatin1Char('@'))) {
            if (it.key() == QLatin1String("@derived"))
                for (const QJsonValue& key : it.value().toArray()) table.derivedKeys_.append(key.toString());
            continue;
        }
        MessageEntry entry;
        if (it.value().isString()) {
            entry.text = it.value().toString();
        } else if (it.value().isObject()) {
            const QJsonObject message = it.value().toObject();
            entry.isMessage = true;
            entry.argumentKinds = message.value(QLatin1String("a")).toString();
            entry.segments = parseSegments(it.key(), message.value(QLatin1String("t")).toArray());
        } else {
            malformed(it.key(), "neither a text nor a message");
        }
        table.entries_.insert(it.key(), std::move(entry));
    }
    return table;
}

const MessageEntry* MessageTable::find(QStringView key) const {
    const auto it = entries_.constFind(key.toString());
    return it == entries_.constEnd() ? nullptr : &it.value();
}

const MessageTable* bundledMessageTable(const QString& localeName) {
    static const QHash<QString, std::shared_ptr<const MessageTable>> tables = [] {
        initL10nResources();
        QHash<QString, std::shared_ptr<const MessageTable>> out;
        const QDir dir(QStringLiteral(":/orvane/l10n"));
        for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly)) continue;
            out.insert(info.completeBaseName(), std::make_shared<const MessageTable>(MessageTable::fromJson(file.readAll(), info.completeBaseName())));
        }
        return out;
    }();
    const auto it = tables.constFind(localeName);
    return it == tables.constEnd() ? nullptr : it.value().get();
}

} // namespace orvane
