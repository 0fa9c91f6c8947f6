#include "app_localizations.h"

#include "message_table.h"
#include "plural_category.h"

#include <QDebug>

namespace orvane {
namespace {

QString argumentText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble());
    default:
        return value.toString();
    }
}

void appendSegments(QString& out, const std::vector<MessageSegment>& segments, const QVariantList& args,
                    const QString& localeName) {
    for (const MessageSegment& segment : segments) {
        switch (segment.kind) {
        case MessageSegment::Kind::Literal:
            out += segment.text;
            break;
        case MessageSegment::Kind::Argument:
            if (segment.argument <= args.size()) out += argumentText(args[segment.argument - 1]);
            break;
        case MessageSegment::Kind::Plural: {
            const qint64 count = segment.argument <= args.size() ? args[segment.argument - 1].toLongLong() : 0;
            const QString category = pluralCategory(localeName, count);
            const std::vector<MessageSegment>* zero = nullptr;
            const std::vector<MessageSegment>* match = nullptr;
            const std::vector<MessageSegment>* other = nullptr;
            for (const auto& [name, form] : segment.forms) {
                if (name == QLatin1String("zero")) zero = &form;
                if (name == category) match = &form;
                if (name == QLatin1String("other")) other = &form;
            }
            // The zero form is for exactly 0; otherwise the locale's category, else other.
            const std::vector<MessageSegment>* chosen = count == 0 && zero ? zero : match ? match : other;
            appendSegments(out, *chosen, args, localeName);
            break;
        }
        }
    }
}

int pluralArgument(const std::vector<MessageSegment>& segments) {
    for (const MessageSegment& s : segments)
        if (s.kind == MessageSegment::Kind::Plural) return s.argument;
    return 1;
}

} // namespace

UnsupportedLocaleError::UnsupportedLocaleError(const QString& locale)
    : std::runtime_error(
          QStringLiteral("AppLocalizations cannot load the unsupported locale \"%1\"").arg(locale).toStdString()) {}

AppLocalizations::AppLocalizations(QString localeName, std::vector<const MessageTable*> tables)
    : localeName_(std::move(localeName)), tables_(std::move(tables)) {}

const MessageEntry* AppLocalizations::find(QStringView key, const MessageTable** from) const {
    for (const MessageTable* table : tables_) {
        if (const MessageEntry* entry = table->find(key)) {
            if (from) *from = table;
            return entry;
        }
    }
    return nullptr;
}

bool AppLocalizations::contains(QStringView key) const { return find(key) != nullptr; }

QString AppLocalizations::tr(QStringView key) const { return message(key, {}); }

QString AppLocalizations::message(QStringView key, const QVariantList& args) const {
    const MessageTable* table = nullptr;
    const MessageEntry* entry = find(key, &table);
    if (!entry) {
        qWarning() << "AppLocalizations: no text for the key" << key;
        return key.toString();
    }
    if (!entry->isMessage) return entry->text;
    // Plural forms follow the rules of the language the text is written in: an English text
    // that stands in for a missing translation keeps English forms ("1 book" is never chosen
    // for 21 under another language's "one").
    const QString& rulesLocale = table->localeName().isEmpty() ? localeName_ : table->localeName();
    QString out;
    appendSegments(out, entry->segments, args, rulesLocale);
    return out;
}

QString AppLocalizations::plural(QStringView key, qint64 count, const QVariantList& others) const {
    const MessageEntry* entry = find(key);
    QVariantList args = others;
    const int at = entry && entry->isMessage ? pluralArgument(entry->segments) : 1;
    args.insert(qMin<qsizetype>(at - 1, args.size()), count);
    return message(key, args);
}

std::function<QString(qint64)> AppLocalizations::episodeCount() const {
    return [self = *this](qint64 n) { return self.message(u"episodeCount", {n}); };
}

std::function<QString(qint64)> AppLocalizations::seasonNumber() const {
    return [self = *this](qint64 n) { return self.message(u"seasonNumber", {n}); };
}

std::function<QString(qint64)> AppLocalizations::smartDownloadsKeepReadySubtitle() const {
    return [self = *this](qint64 n) { return self.message(u"smartDownloadsKeepReadySubtitle", {n}); };
}

AppLocalizations lookupAppLocalizations(const AppLocale& requested) {
    const AppLocale locale = requested.canonical();
    if (!isSupportedAppLanguage(locale)) throw UnsupportedLocaleError(requested.name());
    QString name = locale.language;
    if (locale.language == QLatin1String("zh") && locale.script == QLatin1String("Hant")) {
        name = QStringLiteral("zh_Hant");
    } else {
        static const QStringList regional{
            QStringLiteral("en_GB"), QStringLiteral("es_419"), QStringLiteral("es_AR"), QStringLiteral("es_DO"),
            QStringLiteral("es_MX"), QStringLiteral("pt_BR"),  QStringLiteral("pt_PT"), QStringLiteral("yue_CN"),
            QStringLiteral("yue_HK")};
        const QString withRegion = locale.language + QLatin1Char('_') + locale.region;
        if (!locale.region.isEmpty() && regional.contains(withRegion)) name = withRegion;
    }
    // The locale's own texts, then its language's, then English.
    std::vector<const MessageTable*> tables;
    for (const QString& candidate : {name, locale.language, QStringLiteral("en")}) {
        const MessageTable* table = bundledMessageTable(candidate);
        if (table && std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
    }
    return AppLocalizations(name, std::move(tables));
}

} // namespace orvane
