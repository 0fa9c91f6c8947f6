#pragma once
// The persistent typed key-value store under the preference store: an in-memory map of typed
// values that changes at once, and a durable JSON copy written asynchronously and atomically
// (temporary file, fsync, rename) off the interface thread. Each value keeps its type tag, so
// a boolean stays a boolean and an integer stays distinct from a double.
//
// File format (UTF-8 JSON):
//   {"format":"orvane-preferences","version":1,
//    "values":{"key":{"type":"bool|int|double|string|stringList","value":...}, ...}}
// The folder is created with mode 0700 and the file written with mode 0600.
#include "../preference_base.h"
#include "write_completion.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>

#include <map>
#include <optional>

namespace orvane {

class TypedKeyValueStore : public QObject {
    Q_OBJECT
public:
    explicit TypedKeyValueStore(QString filePath, QObject* parent = nullptr);
    // Writes what is still owed to the durable copy before the store goes away.
    ~TypedKeyValueStore() override;

    // Reads the durable copy. A missing file is an empty store. A file that cannot be read as a
    // store is copied aside (file name + ".corrupt-" + time stamp) and the store starts empty,
    // so the next write does not destroy the only copy of the old data.
    void load();
    // The problem met by load(), empty when the file was fine or absent.
    QString loadProblem() const { return loadProblem_; }
    // The copy made of an unreadable file, empty when none was made.
    QString backupPath() const { return backupPath_; }
    const QString& filePath() const { return filePath_; }

    std::optional<PreferenceValue> value(const QString& key) const;
    bool contains(const QString& key) const { return values_.count(key) != 0; }
    QStringList keys() const;

    // Changes the in-memory view at once and schedules the durable write; the handle completes
    // when a durable copy holding this change has been written (or the write failed).
    WriteCompletion set(const QString& key, PreferenceValue value);
    WriteCompletion remove(const QString& key);

    // The store's content in its file form.
    static QByteArray serialize(const std::map<QString, PreferenceValue>& values);
    // Parses the file form; nothing when the bytes are not a store file.
    static std::optional<std::map<QString, PreferenceValue>> parse(const QByteArray& bytes, QString* problem);
    // Writes `bytes` to `path` atomically with owner-only permissions; empty text on success.
    static QString writeFileAtomically(const QString& path, const QByteArray& bytes);

private:
    void scheduleFlush(const WriteCompletion& completion);
    void startFlush();
    void onFlushFinished();
    void completeInFlight();

    QString filePath_;
    std::map<QString, PreferenceValue> values_;
    QString loadProblem_;
    QString backupPath_;
    std::vector<WriteCompletion> waiting_;  // changes not yet handed to a file write
    std::vector<WriteCompletion> inFlight_; // changes of the file write now running
    bool flushQueued_ = false;
    QFutureWatcher<QString> watcher_;
};

} // namespace orvane
