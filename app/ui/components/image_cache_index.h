#pragma once
// The metadata store of the image disk cache: every cached file's record, kept in memory and
// written whole, compactly, to one JSON file in the cache folder (".orvane-image-index.json")
// at most 30 s after the first unsaved change, on going to the background and on the last
// close. Writes go to the file name with ".tmp" appended and are renamed over the index. The
// timed write encodes and syncs on a writer thread; an explicit flush writes at once, after any
// timed write still running.
#include <orvane_core/clock.h>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace orvane {

// One cached file.
struct CacheObject {
    std::optional<std::int64_t> id;
    QString url;
    QString key; // the url unless the caller gave a key of its own
    QString relativePath;
    QDateTime validTill;
    std::optional<QString> eTag;
    std::optional<std::int64_t> length;
    std::optional<QDateTime> touched;
};

class ImageCacheIndex {
public:
    static constexpr std::chrono::seconds kFlushDelay{30};
    static inline const QString kFileName = QStringLiteral(".orvane-image-index.json");

    // `directory` empty: no cache folder; the index then lives in memory only.
    explicit ImageCacheIndex(QString directory, Clock& clock = defaultClock());
    ~ImageCacheIndex();
    ImageCacheIndex(const ImageCacheIndex&) = delete;
    ImageCacheIndex& operator=(const ImageCacheIndex&) = delete;

    // Counts one more opener; the first reads the index file (creating the folder, 0700).
    bool open();
    // Counts one opener less; the last one flushes. True only then.
    bool close();
    bool exists() const;

    std::optional<CacheObject> get(const QString& key) const;
    // Refuses an object that has an id; gives it the next id and the current time as touched.
    std::optional<CacheObject> insert(CacheObject object);
    // Refuses an object without an id; replaces the object of that id (moving it to its key).
    std::optional<CacheObject> update(CacheObject object);
    std::optional<CacheObject> updateOrInsert(CacheObject object);
    // Removes the object and its cached file; 1, or 0 when there was no such object.
    int remove(std::int64_t id);
    int deleteAll(const std::vector<std::int64_t>& ids);
    std::vector<CacheObject> getAllObjects() const;
    // Beyond `capacity` objects: the excess, least recently touched first.
    std::vector<CacheObject> getObjectsOverCapacity(int capacity) const;
    std::vector<CacheObject> getOldObjects(std::chrono::milliseconds maxAge) const;

    // Writes now when there are unsaved changes (waiting for a timed write still running).
    void flush();
    bool dirty() const { return dirty_; }
    bool flushPending() const { return flushTimer_.isActive(); }
    std::int64_t nextId() const { return nextId_; }
    int openCount() const { return openCount_; }

    QString directory() const { return directory_; }
    QString filePath() const;
    QString tempFilePath() const;
    static std::int64_t touchedMs(const CacheObject& object);

    // The index's file format, for readers and tests: {"v":1,"next":n,"e":[rows]}.
    QByteArray encode() const;
    static QByteArray encode(const std::map<std::int64_t, CacheObject>& objects, std::int64_t nextId);
    // Loads the content of an index file; anything unreadable gives an empty index.
    void decode(const QByteArray& text);

private:
    void markDirty();
    void write();
    // The timed write: a copy of the records is encoded and written on the writer thread.
    void writeInBackground();
    void read();
    void put(const CacheObject& object);

    QString directory_;
    Clock& clock_;
    int openCount_ = 0;
    bool loaded_ = false;
    QHash<QString, std::int64_t> idByKey_;
    std::map<std::int64_t, CacheObject> byId_;
    std::int64_t nextId_ = 1;
    bool dirty_ = false;
    ScopedTimer flushTimer_;
    std::unique_ptr<QThreadPool> writer_; // one thread: writes land in the order they were made
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The process-wide index (none until start-up configured the disk cache).
ImageCacheIndex* imageCacheIndex();
void setImageCacheIndex(ImageCacheIndex* index);
// Writes the process-wide index if there is one; never fails.
void flushImageCacheIndex();

} // namespace orvane
