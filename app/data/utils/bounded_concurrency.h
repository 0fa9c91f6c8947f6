#pragma once
// mapBounded: maps every item through an asynchronous mapper with at most `concurrency` calls
// pending; results sit at their input positions. A failing call stops its worker; the others
// take the remaining items, and once all have stopped the first failure is passed on.
#include <QCoroTask>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/data/utils/task_helpers.h"

namespace orvane {

template <typename In, typename Out>
QCoro::Task<std::vector<Out>> mapBounded(std::vector<In> items, int concurrency,
                                         std::function<QCoro::Task<Out>(const In&)> mapper)
{
    if (concurrency < 1)
        throw std::invalid_argument("mapBounded needs a concurrency of at least 1");
    struct State {
        std::vector<In> items;
        std::vector<std::optional<Out>> results;
        std::size_t next = 0;
        std::size_t running = 0;
        std::exception_ptr firstError;
        std::function<QCoro::Task<Out>(const In&)> mapper;
        std::shared_ptr<detail::Outcome<bool>> all = std::make_shared<detail::Outcome<bool>>();
    };
    auto state = std::make_shared<State>();
    state->items = std::move(items);
    state->results.resize(state->items.size());
    state->mapper = std::move(mapper);
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(concurrency), state->items.size());
    if (workers == 0)
        co_return std::vector<Out>{};
    auto worker = [](std::shared_ptr<State> s) -> QCoro::Task<void> {
        try {
            while (s->next < s->items.size()) {
                const std::size_t index = s->next++;
                s->results[index].emplace(co_await s->mapper(s->items[index]));
            }
        } catch (...) {
            if (!s->firstError)
                s->firstError = std::current_exception();
        }
        if (--s->running == 0) {
            s->all->value.emplace(true);
            s->all->finish();
        }
    };
    state->running = workers;
    for (std::size_t i = 0; i < workers; ++i)
        worker(state);
    detail::OutcomeAwaiter<bool> awaiter{state->all};
    co_await awaiter;
    if (state->firstError)
        std::rethrow_exception(state->firstError);
    std::vector<Out> out;
    out.reserve(state->results.size());
    for (auto& result : state->results)
        out.push_back(std::move(*result));
    co_return out;
}

} // namespace orvane
