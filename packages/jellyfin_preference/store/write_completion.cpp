#include "write_completion.h"

#include <QCoroSignal>

namespace orvane {

WriteCompletion::WriteCompletion() : state_(std::make_shared<detail::WriteState>()) {}

WriteCompletion WriteCompletion::completed(bool ok, const QString& error)
{
    WriteCompletion c;
    c.finish(ok, error);
    return c;
}

void WriteCompletion::finish(bool ok, const QString& error) const
{
    if (state_->done)
        return;
    state_->done = true;
    state_->ok = ok;
    state_->error = error;
    auto callbacks = std::move(state_->callbacks);
    state_->callbacks.clear();
    for (auto& cb : callbacks)
        cb();
    Q_EMIT state_->finished();
}

void WriteCompletion::onFinished(std::function<void()> callback) const
{
    if (state_->done)
        callback();
    else
        state_->callbacks.push_back(std::move(callback));
}

QCoro::Task<bool> WriteCompletion::wait() const
{
    auto state = state_; // keeps the state alive across the suspension
    if (!state->done)
        co_await qCoro(state.get(), &detail::WriteState::finished);
    co_return state->ok;
}

} // namespace orvane
