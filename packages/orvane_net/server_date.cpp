#include "orvane_net/server_date.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace orvane {

std::optional<QDateTime> parseServerDateText(const QString& text)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // Servers send up to seven fraction digits; keep three.
        static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
        QString trimmed = text;
        trimmed.replace(fraction, QStringLiteral("\\1"));
        dt = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    }
    if (!dt.isValid() || dt.date().year() <= 1)
        return std::nullopt;
    return dt;
}

std::optional<QDateTime> parseServerDate(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return parseServerDateText(QString::fromStdString(value.get<std::string>()));
}

} // namespace orvane
