#include "preference_store.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace orvane {

const char* preferenceValueTypeName(const PreferenceValue& value)
{
    switch (value.index()) {
    case 0: return "bool";
    case 1: return "int";
    case 2: return "double";
    case 3: return "string";
    default: return "stringList";
    }
}

namespace detail {

std::optional<std::int64_t> intFromStoredDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double t = std::trunc(value);
    if (t < -9.2233720368547758e18 || t >= 9.2233720368547758e18)
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

// Colours are integer settings and may have been stored as hexadecimal text: "#RRGGBB" gains an
// opaque alpha byte, "#AARRGGBB" is taken as it is; otherwise the text as stored is read as a
// decimal integer.
std::optional<std::int64_t> intFromStoredText(const QString& text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char('#'));
    cleaned = cleaned.trimmed();
    auto allHex = [](const QString& s) {
        for (QChar c : s) {
            const char16_t u = c.unicode();
            if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
                return false;
        }
        return true;
    };
    if ((cleaned.size() == 6 || cleaned.size() == 8) && allHex(cleaned)) {
        bool ok = false;
        const qulonglong v = cleaned.toULongLong(&ok, 16);
        if (ok)
            return cleaned.size() == 6 ? static_cast<std::int64_t>(v | 0xFF000000ULL) : static_cast<std::int64_t>(v);
    }
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    if (ok)
        return static_cast<std::int64_t>(v);
    return std::nullopt;
}

std::optional<bool> boolFromStoredText(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("true"))
        return true;
    if (lower == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<double> doubleFromStoredText(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok)
        return v;
    return std::nullopt;
}

QStringList splitEnumNames(const char* memberList)
{
    QStringList out;
    for (const QString& piece : QString::fromLatin1(memberList).split(QLatin1Char(','))) {
        QString name = piece.trimmed();
        if (name == QLatin1String("auto_"))
            name = QStringLiteral("auto");
        out.append(name);
    }
    return out;
}

} // namespace detail

PreferenceStore::PreferenceStore(QString filePath)
    : filePath_(filePath.isEmpty() ? defaultFilePath() : std::move(filePath))
{
}

PreferenceStore::~PreferenceStore()
{
    // Forget the pending set first: completions that the durable store finishes while it goes
    // away must not reach back into a store that is being destroyed.
    pending_.reset();
    prefs_.reset();
}

QString PreferenceStore::defaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/orvane/preferences.json");
}

QCoro::Task<void> PreferenceStore::init()
{
    auto prefs = std::make_unique<TypedKeyValueStore>(filePath_);
    prefs->load();
    prefs_ = std::move(prefs);
    co_return;
}

QString PreferenceStore::loadProblem() const { return prefs_ ? prefs_->loadProblem() : QString(); }
QString PreferenceStore::backupPath() const { return prefs_ ? prefs_->backupPath() : QString(); }

TypedKeyValueStore& PreferenceStore::requirePrefs() const
{
    if (!prefs_)
        throw PreferenceStateError(kNotInitializedMessage);
    return *prefs_;
}

namespace {
template <typename T>
std::optional<T> typedRead(const TypedKeyValueStore& prefs, const QString& key, const char* wanted)
{
    const auto raw = prefs.value(key);
    if (!raw)
        return std::nullopt;
    if (auto v = std::get_if<T>(&*raw))
        return *v;
    throw PreferenceTypeError(QStringLiteral("value of \"%1\" is a %2, not a %3")
                                  .arg(key, QString::fromLatin1(preferenceValueTypeName(*raw)),
                                       QString::fromLatin1(wanted))
                                  .toStdString());
}
} // namespace

std::optional<bool> PreferenceStore::getBool(const QString& key) const { return typedRead<bool>(requirePrefs(), key, "bool"); }
std::optional<std::int64_t> PreferenceStore::getInt(const QString& key) const { return typedRead<std::int64_t>(requirePrefs(), key, "int"); }
std::optional<double> PreferenceStore::getDouble(const QString& key) const { return typedRead<double>(requirePrefs(), key, "double"); }
std::optional<QString> PreferenceStore::getString(const QString& key) const { return typedRead<QString>(requirePrefs(), key, "string"); }
std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const { return typedRead<QStringList>(requirePrefs(), key, "stringList"); }
std::optional<PreferenceValue> PreferenceStore::getValue(const QString& key) const { return requirePrefs().value(key); }
bool PreferenceStore::containsKey(const QString& key) const { return requirePrefs().contains(key); }
QStringList PreferenceStore::keys() const { return requirePrefs().keys(); }

WriteCompletion PreferenceStore::setBool(const QString& key, bool value) { return setValue(key, PreferenceValue{value}); }
WriteCompletion PreferenceStore::setInt(const QString& key, std::int64_t value) { return setValue(key, PreferenceValue{value}); }
WriteCompletion PreferenceStore::setDouble(const QString& key, double value) { return setValue(key, PreferenceValue{value}); }
WriteCompletion PreferenceStore::setString(const QString& key, const QString& value) { return setValue(key, PreferenceValue{value}); }
WriteCompletion PreferenceStore::setStringList(const QString& key, const QStringList& value) { return setValue(key, PreferenceValue{value}); }

WriteCompletion PreferenceStore::setValue(const QString& key, const PreferenceValue& value)
{
    auto& prefs = requirePrefs();
    return trackWrite(prefs.set(key, value));
}

WriteCompletion PreferenceStore::remove(const QString& key)
{
    auto& prefs = requirePrefs();
    return trackWrite(prefs.remove(key));
}

WriteCompletion PreferenceStore::trackWrite(WriteCompletion write)
{
    pending_->push_back(write);
    std::weak_ptr<std::vector<WriteCompletion>> weak = pending_;
    write.onFinished([weak, write] {
        if (auto set = weak.lock())
            std::erase(*set, write);
    });
    return write;
}

QCoro::Task<void> PreferenceStore::awaitWrite(WriteCompletion write)
{
    const bool ok = co_await write.wait();
    if (!ok)
        throw PreferenceWriteError(write.error().toStdString());
}

std::optional<std::int64_t> PreferenceStore::readInt(const PreferenceValue& raw) const
{
    if (auto i = std::get_if<std::int64_t>(&raw))
        return *i;
    if (auto d = std::get_if<double>(&raw))
        return detail::intFromStoredDouble(*d);
    if (auto s = std::get_if<QString>(&raw))
        return detail::intFromStoredText(*s);
    return std::nullopt;
}

PreferenceValue PreferenceStore::preferenceValueFromVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString: return value.toString();
    case QMetaType::QStringList: return value.toStringList();
    default: break;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList list;
        for (const QVariant& item : value.toList()) {
            if (item.typeId() != QMetaType::QString)
                throw PreferenceArgumentError(std::string(kUnsupportedTypeMessage) + "QVariantList");
            list.append(item.toString());
        }
        return list;
    }
    const char* name = value.metaType().name();
    throw PreferenceArgumentError(std::string(kUnsupportedTypeMessage) + (name ? name : "null"));
}

QCoro::Task<void> PreferenceStore::setVariant(const QString& key, const QVariant& value)
{
    const PreferenceValue typed = preferenceValueFromVariant(value);
    WriteCompletion write = setValue(key, typed);
    co_await awaitWrite(write);
}

QCoro::Task<void> PreferenceStore::deletePreference(const PreferenceKey& preference)
{
    WriteCompletion write = remove(preference.key());
    co_await awaitWrite(write);
}

QCoro::Task<void> PreferenceStore::flushPendingWrites()
{
    auto pending = pending_;
    while (!pending->empty()) {
        const auto snapshot = *pending;
        for (const auto& write : snapshot)
            co_await write.wait();
    }
}

} // namespace orvane
