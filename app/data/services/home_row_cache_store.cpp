#include "app/data/services/home_row_cache_store.h"

#include <QPromise>

#include <orvane_core/clock.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrent>
#include "app/data/utils/task_helpers.h"

#include <QPointer>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

const char kFileName[] = "home_rows_cache.json";

Json rowToJson(const HomeRow& row)
{
    Json out = Json::object();
    out["id"] = row.id.toStdString();
    out["title"] = row.title.toStdString();
    out["rowType"] = homeRowTypeName(row.rowType).toStdString();
    out["totalCount"] = row.totalCount;
    Json items = Json::array();
    for (const auto& item : row.items)
        items.push_back(item.toJson());
    out["items"] = std::move(items);
    return out;
}

// Text or absent; anything else fails the whole read.
std::optional<QString> textOrAbsent(const Json& object, const char* key)
{
    const Json* value = jsonField(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw std::runtime_error("cached row field is not a text");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<HomeRow> rowFromJson(const Json& object)
{
    const Json* idValue = jsonField(object, "id");
    const std::optional<QString> title = textOrAbsent(object, "title");
    const std::optional<QString> typeName = textOrAbsent(object, "rowType");
    if (!idValue || !title || !typeName)
        return std::nullopt;
    const auto type = homeRowTypeFromName(*typeName);
    if (!type)
        return std::nullopt;
    HomeRow row;
    row.id = jsonValueText(*idValue);
    row.title = *title;
    row.rowType = *type;
    if (const Json* items = jsonField(object, "items"); items && items->is_array()) {
        for (const Json& entry : *items) {
            if (!entry.is_object())
                continue;
            const Json* id = jsonField(entry, "id");
            const Json* serverId = jsonField(entry, "serverId");
            const Json* raw = jsonField(entry, "rawData");
            if (!id || !serverId || !raw || !raw->is_object())
                continue;
            row.items.emplace_back(jsonValueText(*id), jsonValueText(*serverId), *raw);
        }
    }
    if (const Json* total = jsonField(object, "totalCount")) {
        if (!total->is_number())
            throw std::runtime_error("cached totalCount is not a number");
        row.totalCount = total->is_number_float() ? static_cast<std::int64_t>(total->get<double>())
                                                  : total->get<std::int64_t>();
    } else {
        row.totalCount = static_cast<std::int64_t>(row.items.size());
    }
    return row;
}

bool ensurePrivateDirectory(const QString& directory)
{
    QDir dir(directory);
    if (!dir.exists() && !QDir().mkpath(directory))
        return false;
    return QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void writeEnvelope(const QString& directory, const QString& path, const Json& envelope)
{
    try {
        const std::string text = envelope.dump();
        if (!ensurePrivateDirectory(directory))
            return;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
            file.cancelWriting();
            return;
        }
        file.commit();
    } catch (...) {
        // A failed write leaves the previous file.
    }
}

std::optional<QByteArray> readAll(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

bool isCacheableRow(const HomeRow& row)
{
    return !row.isLoading && !row.items.empty() && row.rowType != HomeRowType::liveTvOnNow;
}

HomeRowCacheStore::HomeRowCacheStore(QString directory, Clock* clock)
    : directory_(std::move(directory)), clock_(clock), chain_(std::make_unique<QThreadPool>()),
      receiver_(std::make_unique<QObject>())
{
    chain_->setMaxThreadCount(1);
}

HomeRowCacheStore::~HomeRowCacheStore()
{
    chain_->waitForDone();
}

QFuture<void> HomeRowCacheStore::enqueue(std::function<void()> operation)
{
    // The pool's one thread takes its jobs in the order they were queued. The caller waits on a
    // promise, never on the job itself: a wait on a job's own future may run it on the waiting
    // thread, ahead of the jobs queued before it.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    chain_->start([promise, operation = std::move(operation)] {
        promise->start();
        try {
            operation();
        } catch (...) {
        }
        promise->finish();
    });
    return done;
}

QString HomeRowCacheStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/orvane");
}

QString HomeRowCacheStore::filePath() const
{
    return directory_ + QLatin1Char('/') + QLatin1String(kFileName);
}

std::int64_t HomeRowCacheStore::nowMs() const
{
    return (clock_ ? *clock_ : defaultClock()).wallNow().toMSecsSinceEpoch();
}

QFuture<void> HomeRowCacheStore::write(const QString& key, const std::vector<HomeRow>& rows)
{
    std::vector<HomeRow> cacheable;
    for (const auto& row : rows)
        if (isCacheableRow(row))
            cacheable.push_back(row);
    const QString directory = directory_;
    const QString path = filePath();
    const std::int64_t now = nowMs();
    if (cacheable.empty()) {
        return enqueue([path, key, now] {
            try {
                const auto bytes = readAll(path);
                if (bytes && decode(*bytes, key, now))
                    QFile::remove(path);
            } catch (...) {
            }
        });
    }
    // The rows share their item maps (never changed after construction), so the worker can
    // build and encode the envelope without copying them first.
    return enqueue([directory, path, key, now, rows = std::move(cacheable)] {
        try {
            Json envelope = Json::object();
            envelope["key"] = key.toStdString();
            envelope["savedAt"] = now;
            Json rowList = Json::array();
            for (const auto& row : rows)
                rowList.push_back(rowToJson(row));
            envelope["rows"] = std::move(rowList);
            writeEnvelope(directory, path, envelope);
        } catch (...) {
        }
    });
}

QCoro::Task<std::optional<std::vector<HomeRow>>> HomeRowCacheStore::read(const QString& key)
{
    using Rows = std::optional<std::vector<HomeRow>>;
    const QString path = filePath();
    const QString wanted = key;
    const std::int64_t now = nowMs();
    // Read and decode on a worker; the result comes back through the event loop of the
    // store's thread.
    auto outcome = std::make_shared<detail::Outcome<Rows>>();
    QPointer<QObject> receiver = receiver_.get();
    QThreadPool::globalInstance()->start([outcome, receiver, path, wanted, now] {
        Rows rows;
        try {
            if (const auto bytes = readAll(path))
                rows = decode(*bytes, wanted, now);
        } catch (...) {
            rows.reset();
        }
        if (!receiver)
            return;
        QMetaObject::invokeMethod(
            receiver.data(),
            [outcome, rows = std::move(rows)]() mutable {
                outcome->value.emplace(std::move(rows));
                outcome->finish();
            },
            Qt::QueuedConnection);
    });
    detail::OutcomeAwaiter<Rows> awaiter{outcome};
    co_await awaiter;
    co_return std::move(*outcome->value);
}

std::optional<std::vector<HomeRow>> HomeRowCacheStore::decode(const QByteArray& bytes, const QString& key,
                                                              std::int64_t nowMs)
{
    try {
        const Json envelope = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (!envelope.is_object())
            return std::nullopt;
        const Json* storedKey = jsonField(envelope, "key");
        if (!storedKey || !storedKey->is_string() || QString::fromStdString(storedKey->get<std::string>()) != key)
            return std::nullopt;
        if (const Json* savedAt = jsonField(envelope, "savedAt"); savedAt && savedAt->is_number_integer()) {
            const std::int64_t age = nowMs - savedAt->get<std::int64_t>();
            if (age < 0 || age > kMaxAgeMs)
                return std::nullopt;
        }
        const Json* rows = jsonField(envelope, "rows");
        if (!rows || !rows->is_array())
            return std::nullopt;
        std::vector<HomeRow> out;
        for (const Json& entry : *rows) {
            if (!entry.is_object())
                continue;
            auto row = rowFromJson(entry);
            if (row && row->rowType != HomeRowType::liveTvOnNow)
                out.push_back(std::move(*row));
        }
        if (out.empty())
            return std::nullopt;
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orvane
