#include "typed_key_value_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

#include <cmath>

namespace orvane {
namespace {

using nlohmann::json;

constexpr const char* kFormat = "orvane-preferences";
constexpr int kVersion = 1;

std::string toStd(const QString& s) { return s.toStdString(); }
QString fromStd(const std::string& s) { return QString::fromStdString(s); }

json encodeValue(const PreferenceValue& v)
{
    json out = json::object();
    out["type"] = preferenceValueTypeName(v);
    std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, bool> || std::is_same_v<X, std::int64_t>) {
                out["value"] = x;
            } else if constexpr (std::is_same_v<X, double>) {
                // JSON has no NaN or infinity: those are written as text.
                if (std::isnan(x))
                    out["value"] = "nan";
                else if (std::isinf(x))
                    out["value"] = x > 0 ? "inf" : "-inf";
                else
                    out["value"] = x;
            } else if constexpr (std::is_same_v<X, QString>) {
                out["value"] = toStd(x);
            } else {
                json list = json::array();
                for (const auto& s : x)
                    list.push_back(toStd(s));
                out["value"] = std::move(list);
            }
        },
        v);
    return out;
}

std::optional<PreferenceValue> decodeValue(const json& entry)
{
    if (!entry.is_object() || !entry.contains("type") || !entry.contains("value") || !entry["type"].is_string())
        return std::nullopt;
    const std::string type = entry["type"].get<std::string>();
    const json& v = entry["value"];
    if (type == "bool" && v.is_boolean())
        return PreferenceValue{v.get<bool>()};
    if (type == "int" && v.is_number_integer())
        return PreferenceValue{v.get<std::int64_t>()};
    if (type == "double") {
        if (v.is_number())
            return PreferenceValue{v.get<double>()};
        if (v.is_string()) {
            const auto s = v.get<std::string>();
            if (s == "nan")
                return PreferenceValue{std::nan("")};
            if (s == "inf")
                return PreferenceValue{HUGE_VAL};
            if (s == "-inf")
                return PreferenceValue{-HUGE_VAL};
        }
        return std::nullopt;
    }
    if (type == "string" && v.is_string())
        return PreferenceValue{fromStd(v.get<std::string>())};
    if (type == "stringList" && v.is_array()) {
        QStringList list;
        for (const auto& item : v) {
            if (!item.is_string())
                return std::nullopt;
            list.append(fromStd(item.get<std::string>()));
        }
        return PreferenceValue{list};
    }
    return std::nullopt;
}

} // namespace

TypedKeyValueStore::TypedKeyValueStore(QString filePath, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath))
{
    connect(&watcher_, &QFutureWatcher<QString>::finished, this, &TypedKeyValueStore::onFlushFinished);
}

TypedKeyValueStore::~TypedKeyValueStore()
{
    watcher_.disconnect(this);
    // A write that already ended may still have its report queued: finish it here too.
    if (watcher_.isRunning())
        watcher_.waitForFinished();
    if (!inFlight_.empty())
        completeInFlight();
    if (!waiting_.empty()) {
        const QString error = writeFileAtomically(filePath_, serialize(values_));
        auto done = std::move(waiting_);
        waiting_.clear();
        for (auto& c : done)
            c.finish(error.isEmpty(), error);
    }
}

void TypedKeyValueStore::load()
{
    values_.clear();
    loadProblem_.clear();
    backupPath_.clear();
    QFile file(filePath_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        loadProblem_ = QStringLiteral("cannot open %1: %2").arg(filePath_, file.errorString());
    } else {
        const QByteArray bytes = file.readAll();
        file.close();
        QString problem;
        if (auto parsed = parse(bytes, &problem)) {
            values_ = std::move(*parsed);
            return;
        }
        loadProblem_ = problem;
    }
    // Keep the unreadable file: copy it aside before any write replaces it.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    QString backup = filePath_ + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFile::exists(backup); ++n)
        backup = filePath_ + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::copy(filePath_, backup)) {
        QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        backupPath_ = backup;
    }
}

std::optional<PreferenceValue> TypedKeyValueStore::value(const QString& key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

QStringList TypedKeyValueStore::keys() const
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(values_.size()));
    for (const auto& [k, v] : values_)
        out.append(k);
    return out;
}

WriteCompletion TypedKeyValueStore::set(const QString& key, PreferenceValue value)
{
    values_[key] = std::move(value);
    WriteCompletion c;
    scheduleFlush(c);
    return c;
}

WriteCompletion TypedKeyValueStore::remove(const QString& key)
{
    values_.erase(key);
    WriteCompletion c;
    scheduleFlush(c);
    return c;
}

void TypedKeyValueStore::scheduleFlush(const WriteCompletion& completion)
{
    waiting_.push_back(completion);
    if (flushQueued_ || watcher_.isRunning())
        return; // the running write picks the new changes up when it ends
    flushQueued_ = true;
    // Several changes made in one turn of the event loop share one file write.
    QTimer::singleShot(0, this, [this] {
        flushQueued_ = false;
        startFlush();
    });
}

void TypedKeyValueStore::startFlush()
{
    if (waiting_.empty() || watcher_.isRunning())
        return;
    inFlight_ = std::move(waiting_);
    waiting_.clear();
    const QByteArray bytes = serialize(values_);
    const QString path = filePath_;
    watcher_.setFuture(QtConcurrent::run([path, bytes] { return writeFileAtomically(path, bytes); }));
}

void TypedKeyValueStore::onFlushFinished()
{
    completeInFlight();
    if (!waiting_.empty() && !flushQueued_)
        startFlush();
}

void TypedKeyValueStore::completeInFlight()
{
    const QString error = watcher_.future().resultCount() > 0 ? watcher_.result() : QStringLiteral("write cancelled");
    auto done = std::move(inFlight_);
    inFlight_.clear();
    for (auto& c : done)
        c.finish(error.isEmpty(), error);
}

QByteArray TypedKeyValueStore::serialize(const std::map<QString, PreferenceValue>& values)
{
    json root = json::object();
    root["format"] = kFormat;
    root["version"] = kVersion;
    json entries = json::object();
    for (const auto& [k, v] : values)
        entries[toStd(k)] = encodeValue(v);
    root["values"] = std::move(entries);
    return QByteArray::fromStdString(root.dump(1));
}

std::optional<std::map<QString, PreferenceValue>> TypedKeyValueStore::parse(const QByteArray& bytes, QString* problem)
{
    json root = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    auto fail = [&](const char* why) -> std::optional<std::map<QString, PreferenceValue>> {
        if (problem)
            *problem = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (root.is_discarded())
        return fail("not valid JSON");
    if (!root.is_object() || root.value("format", json()) != kFormat || !root.contains("values") ||
        !root["values"].is_object())
        return fail("not a preference store file");
    std::map<QString, PreferenceValue> out;
    for (auto it = root["values"].begin(); it != root["values"].end(); ++it) {
        // An entry this version cannot read is left out; the others are kept.
        if (auto v = decodeValue(it.value()))
            out.emplace(fromStd(it.key()), std::move(*v));
    }
    return out;
}

QString TypedKeyValueStore::writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        if (!QDir().mkpath(dir.absolutePath()))
            return QStringLiteral("cannot create folder %1").arg(dir.absolutePath());
        QFile::setPermissions(dir.absolutePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return QStringLiteral("cannot write %1: %2").arg(path, why);
    }
    if (!file.commit())
        return QStringLiteral("cannot commit %1: %2").arg(path, file.errorString());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {};
}

} // namespace orvane
