#include "app/ui/components/image_cache_index.h"

#include "app/ui/components/private_files.h"
#include "app/util/artwork_timings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace orvane {

namespace {

using Json = nlohmann::json;

ImageCacheIndex* g_index = nullptr;

QDateTime fromMs(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms);
}

} // namespace

ImageCacheIndex::ImageCacheIndex(QString directory, Clock& clock)
    : directory_(std::move(directory)), clock_(clock), writer_(std::make_unique<QThreadPool>())
{
    writer_->setMaxThreadCount(1);
}

ImageCacheIndex::~ImageCacheIndex()
{
    *alive_ = false;
    writer_->waitForDone();
    if (g_index == this)
        g_index = nullptr;
}

QString ImageCacheIndex::filePath() const
{
    return directory_.isEmpty() ? QString() : directory_ + QLatin1Char('/') + kFileName;
}

QString ImageCacheIndex::tempFilePath() const
{
    return directory_.isEmpty() ? QString() : filePath() + QStringLiteral(".tmp");
}

std::int64_t ImageCacheIndex::touchedMs(const CacheObject& object)
{
    return object.touched ? object.touched->toMSecsSinceEpoch() : 0;
}

bool ImageCacheIndex::open()
{
    ++openCount_;
    if (!loaded_) {
        loaded_ = true;
        read();
    }
    return true;
}

bool ImageCacheIndex::close()
{
    if (openCount_ == 0)
        return false;
    if (--openCount_ > 0)
        return false;
    flush();
    return true;
}

bool ImageCacheIndex::exists() const
{
    return !directory_.isEmpty() && QFileInfo::exists(filePath());
}

void ImageCacheIndex::read()
{
    if (directory_.isEmpty())
        return;
    if (!ensurePrivateFolder(directory_)) {
        ArtworkTimings::emitIndex(ArtworkLogLevel::warning, QStringLiteral("fallback error"));
        return;
    }
    QFile file(filePath());
    if (!file.exists()) {
        // No legacy database exists on this platform: a missing index is an empty cache.
        ArtworkTimings::emitIndex(ArtworkLogLevel::debug, QStringLiteral("opened n=0"));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ArtworkTimings::emitIndex(ArtworkLogLevel::warning, QStringLiteral("fallback error"));
        return;
    }
    decode(file.readAll());
    ArtworkTimings::emitIndex(ArtworkLogLevel::debug, QStringLiteral("opened n=%1").arg(byId_.size()));
}

void ImageCacheIndex::decode(const QByteArray& text)
{
    idByKey_.clear();
    byId_.clear();
    nextId_ = 1;
    Json doc = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (!doc.is_object() || !doc.contains("v") || doc["v"] != 1 || !doc.contains("e") || !doc["e"].is_array())
        return;
    std::int64_t largest = 0;
    for (const Json& row : doc["e"]) {
        if (!row.is_array() || row.size() < 8)
            continue;
        if (!row[0].is_number_integer() || !row[5].is_number_integer() || !row[6].is_number_integer()
            || !row[1].is_string() || !row[3].is_string())
            continue;
        CacheObject object;
        object.id = row[0].get<std::int64_t>();
        object.url = QString::fromStdString(row[1].get<std::string>());
        object.key = row[2].is_string() ? QString::fromStdString(row[2].get<std::string>()) : object.url;
        object.relativePath = QString::fromStdString(row[3].get<std::string>());
        if (row[4].is_string())
            object.eTag = QString::fromStdString(row[4].get<std::string>());
        object.validTill = fromMs(row[5].get<std::int64_t>());
        const std::int64_t touched = row[6].get<std::int64_t>();
        if (touched != 0)
            object.touched = fromMs(touched);
        if (row[7].is_number_integer())
            object.length = row[7].get<std::int64_t>();
        largest = std::max(largest, *object.id);
        put(object);
    }
    nextId_ = doc.contains("next") && doc["next"].is_number_integer() ? doc["next"].get<std::int64_t>() : largest + 1;
    nextId_ = std::max(nextId_, largest + 1);
}

QByteArray ImageCacheIndex::encode() const
{
    return encode(byId_, nextId_);
}

QByteArray ImageCacheIndex::encode(const std::map<std::int64_t, CacheObject>& objects, std::int64_t nextId)
{
    Json rows = Json::array();
    for (const auto& [id, o] : objects) {
        Json row = Json::array();
        row.push_back(id);
        row.push_back(o.url.toStdString());
        row.push_back(o.key == o.url ? Json(nullptr) : Json(o.key.toStdString()));
        row.push_back(o.relativePath.toStdString());
        row.push_back(o.eTag ? Json(o.eTag->toStdString()) : Json(nullptr));
        row.push_back(o.validTill.toMSecsSinceEpoch());
        row.push_back(touchedMs(o));
        row.push_back(o.length ? Json(*o.length) : Json(nullptr));
        rows.push_back(std::move(row));
    }
    Json doc = Json::object();
    doc["v"] = 1;
    doc["next"] = nextId;
    doc["e"] = std::move(rows);
    return QByteArray::fromStdString(doc.dump());
}

void ImageCacheIndex::put(const CacheObject& object)
{
    byId_[*object.id] = object;
    idByKey_.insert(object.key, *object.id);
}

std::optional<CacheObject> ImageCacheIndex::get(const QString& key) const
{
    auto it = idByKey_.find(key);
    if (it == idByKey_.end())
        return std::nullopt;
    ArtworkTimings::recordIndexHit();
    return byId_.at(*it);
}

std::optional<CacheObject> ImageCacheIndex::insert(CacheObject object)
{
    if (object.id)
        return std::nullopt;
    object.id = nextId_++;
    object.touched = clock_.wallNow().toLocalTime();
    if (auto old = idByKey_.find(object.key); old != idByKey_.end())
        byId_.erase(*old);
    put(object);
    markDirty();
    return object;
}

std::optional<CacheObject> ImageCacheIndex::update(CacheObject object)
{
    if (!object.id)
        return std::nullopt;
    object.touched = clock_.wallNow().toLocalTime();
    if (auto old = byId_.find(*object.id); old != byId_.end()) {
        auto key = idByKey_.find(old->second.key);
        if (key != idByKey_.end() && *key == *object.id)
            idByKey_.erase(key);
    }
    put(object);
    nextId_ = std::max(nextId_, *object.id + 1);
    markDirty();
    return object;
}

std::optional<CacheObject> ImageCacheIndex::updateOrInsert(CacheObject object)
{
    return object.id ? update(std::move(object)) : insert(std::move(object));
}

int ImageCacheIndex::remove(std::int64_t id)
{
    auto it = byId_.find(id);
    if (it == byId_.end())
        return 0;
    const CacheObject object = it->second;
    byId_.erase(it);
    auto key = idByKey_.find(object.key);
    if (key != idByKey_.end() && *key == id)
        idByKey_.erase(key);
    if (!directory_.isEmpty() && !object.relativePath.isEmpty()) {
        // Only files inside the cache folder are ever deleted.
        const QString path = QDir(directory_).absoluteFilePath(object.relativePath);
        if (QDir::cleanPath(path).startsWith(QDir::cleanPath(directory_) + QLatin1Char('/')))
            QFile::remove(path);
    }
    markDirty();
    return 1;
}

int ImageCacheIndex::deleteAll(const std::vector<std::int64_t>& ids)
{
    int removed = 0;
    for (auto id : ids)
        removed += remove(id);
    return removed;
}

std::vector<CacheObject> ImageCacheIndex::getAllObjects() const
{
    std::vector<CacheObject> all;
    all.reserve(byId_.size());
    for (const auto& [id, o] : byId_)
        all.push_back(o);
    return all;
}

std::vector<CacheObject> ImageCacheIndex::getObjectsOverCapacity(int capacity) const
{
    if (static_cast<int>(byId_.size()) <= capacity)
        return {};
    auto all = getAllObjects();
    std::stable_sort(all.begin(), all.end(),
                     [](const CacheObject& a, const CacheObject& b) { return touchedMs(a) < touchedMs(b); });
    all.resize(all.size() - static_cast<std::size_t>(std::max(capacity, 0)));
    return all;
}

std::vector<CacheObject> ImageCacheIndex::getOldObjects(std::chrono::milliseconds maxAge) const
{
    const std::int64_t limit = clock_.wallNow().toMSecsSinceEpoch() - maxAge.count();
    std::vector<CacheObject> old;
    for (const auto& [id, o] : byId_)
        if (touchedMs(o) < limit)
            old.push_back(o);
    return old;
}

void ImageCacheIndex::markDirty()
{
    dirty_ = true;
    if (!flushTimer_.isActive())
        flushTimer_ = clock_.schedule(std::chrono::duration_cast<Clock::Duration>(kFlushDelay),
                                      [this] { writeInBackground(); });
}

void ImageCacheIndex::flush()
{
    flushTimer_.cancel();
    // A timed write still running must not land after this one.
    writer_->waitForDone();
    if (!dirty_)
        return;
    write();
}

void ImageCacheIndex::writeInBackground()
{
    flushTimer_.cancel();
    if (!dirty_)
        return;
    dirty_ = false;
    if (directory_.isEmpty())
        return;
    const QString directory = directory_;
    const QString temp = tempFilePath();
    const QString file = filePath();
    const std::shared_ptr<bool> alive = alive_;
    // The records share their texts with the index, so the copy is cheap; encoding thousands of
    // them and syncing the file are not, and happen on the writer.
    writer_->start([this, alive, directory, temp, file, objects = byId_, next = nextId_] {
        QElapsedTimer stopwatch;
        stopwatch.start();
        const bool ok = ensurePrivateFolder(directory) && writePrivateFileVia(temp, file, encode(objects, next));
        // Back on the owner's thread: a failed write leaves the changes unsaved.
        if (!QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this, alive, ok, n = objects.size(),
                                                                 ms = stopwatch.elapsed()] {
            if (!*alive)
                return;
            if (!ok) {
                markDirty();
                return;
            }
            ArtworkTimings::emitIndex(ArtworkLogLevel::debug, QStringLiteral("flushed n=%1 in %2ms").arg(n).arg(ms));
        });
    });
}

void ImageCacheIndex::write()
{
    if (!dirty_)
        return;
    QElapsedTimer stopwatch;
    stopwatch.start();
    dirty_ = false;
    if (directory_.isEmpty())
        return;
    const QByteArray text = encode();
    const bool ok = ensurePrivateFolder(directory_) && writePrivateFileVia(tempFilePath(), filePath(), text);
    if (!ok) {
        dirty_ = true;
        return;
    }
    ArtworkTimings::emitIndex(ArtworkLogLevel::debug,
                              QStringLiteral("flushed n=%1 in %2ms").arg(byId_.size()).arg(stopwatch.elapsed()));
}

ImageCacheIndex* imageCacheIndex()
{
    return g_index;
}

void setImageCacheIndex(ImageCacheIndex* index)
{
    g_index = index;
}

void flushImageCacheIndex()
{
    try {
        if (g_index)
            g_index->flush();
    } catch (...) {
    }
}

} // namespace orvane
