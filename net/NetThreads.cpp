/*
 * Runs a single Asio context on a fixed set of threads that the first Context() call starts. Each
 * thread marks itself in a thread-local flag before entering run(), so OnIoThread needs no lock or
 * thread list.
 */
#include "net/NetThreads.h"

#include <optional>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>

namespace tavimoor {

namespace {

thread_local bool tlsIoThread = false;

class Pool {
public:
    Pool() : m_Context(new asio::io_context(kThreads)), m_Work(asio::make_work_guard(*m_Context)) {
        for (int i = 0; i < kThreads; ++i) {
            // The lambda copies the context pointer instead of capturing the pool.
            m_Threads.emplace_back([ctx = m_Context] {
                tlsIoThread = true;
                ctx->run();
            });
        }
    }

    ~Pool() {
        m_Work.reset();
        // stop() makes run() return even with handlers still pending; without it the joins could
        // wait on open sockets.
        m_Context->stop();
        for (auto& t : m_Threads) t.join();
        // m_Context is left alive on purpose (see the header).
    }

    asio::io_context& Context() { return *m_Context; }

private:
    static constexpr int kThreads = NetThreads::kThreadCount;
    asio::io_context* m_Context;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_Work;
    std::vector<std::thread> m_Threads;
};

}  // namespace

asio::io_context& NetThreads::Context() {
    static Pool pool;
    return pool.Context();
}

bool NetThreads::OnIoThread() { return tlsIoThread; }

}  // namespace tavimoor
