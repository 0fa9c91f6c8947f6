#include "back_handling.h"

#include "window_manager.h"

#include <QCoreApplication>

#include <algorithm>

namespace orvane {
namespace {

struct Handlers {
    std::vector<std::pair<InlineBackInterceptor::Token, InlineBackInterceptor::Handler>> list;
    InlineBackInterceptor::Token next = 1;
};

Handlers& handlers()
{
    static Handlers state;
    return state;
}

struct ExitState {
    QPointer<WindowManager> window;
    std::function<QCoro::Task<void>()> preparation;
    bool prepared = false;
};

ExitState& exitState()
{
    static ExitState state;
    return state;
}

} // namespace

InlineBackInterceptor::Token InlineBackInterceptor::add(Handler handler)
{
    const Token token = handlers().next++;
    handlers().list.emplace_back(token, std::move(handler));
    return token;
}

void InlineBackInterceptor::remove(Token token)
{
    auto& list = handlers().list;
    const auto it = std::find_if(list.begin(), list.end(), [token](const auto& entry) { return entry.first == token; });
    if (it != list.end())
        list.erase(it);
}

bool InlineBackInterceptor::handleBack()
{
    // A handler that consumes the Back may remove itself; work on a copy.
    const auto copy = handlers().list;
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        if (it->second())
            return true;
    }
    return false;
}

std::size_t InlineBackInterceptor::size() { return handlers().list.size(); }
void InlineBackInterceptor::resetForTesting() { handlers() = Handlers{}; }

int& SuppressedSystemBacks::count()
{
    static int value = 0;
    return value;
}

void AppExit::setWindow(WindowManager* window) { exitState().window = window; }
void AppExit::setPreparation(std::function<QCoro::Task<void>()> preparation)
{
    exitState().preparation = std::move(preparation);
}
bool AppExit::prepared() { return exitState().prepared; }
void AppExit::resetForTesting() { exitState() = ExitState{}; }

QCoro::Task<void> AppExit::prepareForExit()
{
    if (exitState().prepared)
        co_return;
    exitState().prepared = true;
    if (!exitState().preparation)
        co_return;
    try {
        co_await exitState().preparation();
    } catch (...) {
        // The exit goes on.
    }
}

QCoro::Task<void> AppExit::closeApp()
{
    co_await prepareForExit();
    if (WindowManager* window = exitState().window) {
        window->close();
        co_return;
    }
    QCoreApplication::quit();
}

bool ExitConfirmation::show()
{
    if (showing_)
        return false;
    showing_ = true;
    emit showingChanged(true);
    return true;
}

void ExitConfirmation::answer(bool exit)
{
    if (!showing_)
        return;
    showing_ = false;
    emit showingChanged(false);
    if (exit)
        [&]() -> QCoro::Task<void> { co_await AppExit::closeApp(); }();
    else
        emit focusChromeRequested();
    emit finished(exit);
}

} // namespace orvane
