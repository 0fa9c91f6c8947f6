#pragma once
// Waiting on the Qt event loop: processes events until the predicate holds or the limit
// passes. The limit is generous so a loaded machine passes; it is never a speed check.
// Code without an event loop waits with pollUntil (orvane/testing/poll_until.h).
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

namespace orvane::testing {

template <typename Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    if (pred())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    QTimer::singleShot(limit, &loop, [&] { loop.quit(); });
    poll.start(1);
    loop.exec();
    return pred();
}

// Runs what is already queued on this thread's event loop, and what that queues in turn, without
// waiting for time to pass: for checking that something did not happen.
inline void processPendingEvents(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace orvane::testing
