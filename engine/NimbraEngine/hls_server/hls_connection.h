#pragma once
// Internal to the local HLS server: one admitted connection and the network thread that reads
// every server's sockets. Includes Asio; keep it out of public headers.

#include "hls_server/hls_local_server.h"

#include "platform/engine_clock.h"
#include "platform/thread_name.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

namespace nimbra {

// The process-wide thread on which the local servers accept and read request heads.
struct HLSNetworkThread {
    static HLSNetworkThread& shared();
    asio::io_context context;
    asio::executor_work_guard<asio::io_context::executor_type> guard;

private:
    HLSNetworkThread();
    std::thread thread;
};

struct HLSLocalServer::Connection {
    explicit Connection(asio::ip::tcp::socket socket_) : socket(std::move(socket_)) {}

    asio::ip::tcp::socket socket;
    int fd = -1;
    bool loopback = true;
    std::string peer;
    double acceptedAt = 0;
    // Known to hold the path token: one request on it was answered and kept it open.
    bool authenticated = false;

    // Network thread only.
    std::string pending; // bytes received and not yet part of an answered head
    std::array<char, 4096> receiveBuffer{};
    double deadline = 0;
    bool headStartedEmpty = true;
    bool timedOut = false;
    bool closed = false;
    std::uint64_t deadlineGeneration = 0;
    TimerHandle deadlineTimer;

    // The request being answered is a HEAD: heads only, never a body.
    bool headOnly = false;

    // Serialises writes of the connection thread and the slow-serve callback.
    std::mutex writeLock;

    // (Re)arms the head deadline: when it passes, the pending read is cancelled and reported
    // as a time-out.
    void armDeadline(EngineClock& clock)
    {
        deadlineTimer.cancel();
        const std::uint64_t generation = ++deadlineGeneration;
        const auto at = EngineClock::TimePoint(std::chrono::duration_cast<EngineClock::Duration>(
            std::chrono::duration<double>(deadline)));
        std::weak_ptr<Connection> weak = selfForTimer;
        deadlineTimer = clock.scheduleAt(at, [weak, generation] {
            auto connection = weak.lock();
            if (!connection)
                return;
            asio::post(HLSNetworkThread::shared().context, [connection, generation] {
                if (connection->closed || generation != connection->deadlineGeneration)
                    return;
                connection->timedOut = true;
                asio::error_code ignored;
                connection->socket.cancel(ignored);
            });
        });
    }
    void disarmDeadline()
    {
        ++deadlineGeneration;
        deadlineTimer.cancel();
    }

    std::weak_ptr<Connection> selfForTimer;
};

} // namespace nimbra
