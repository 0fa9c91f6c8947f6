#pragma once
// Completion handle of one write to the key-value store. Copies share the same state; the
// handle completes once, with success or with an error text, and can be awaited any number of
// times. Awaiting never throws: wait() yields true on success and false on failure.
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace orvane {
namespace detail {
class WriteState : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool ok = false;
    QString error;
    std::vector<std::function<void()>> callbacks;
Q_SIGNALS:
    void finished();
};
} // namespace detail

class WriteCompletion {
public:
    WriteCompletion();
    static WriteCompletion completed(bool ok, const QString& error = {});

    bool isDone() const { return state_->done; }
    bool succeeded() const { return state_->done && state_->ok; }
    QString error() const { return state_->error; }

    // Marks the write as finished; later calls are ignored.
    void finish(bool ok, const QString& error = {}) const;
    // Runs `callback` once the write has finished (at once when it already has).
    void onFinished(std::function<void()> callback) const;
    // Completes when the write has finished: true on success, false on failure.
    QCoro::Task<bool> wait() const;

    bool operator==(const WriteCompletion& other) const { return state_ == other.state_; }

private:
    std::shared_ptr<detail::WriteState> state_;
};

} // namespace orvane
