#pragma once
// The I/O threads of the network layer: one Asio context run by a small fixed pool of threads.
// Started on first use; at process exit the threads are stopped and joined. The context itself is
// kept until the process ends, so a socket destroyed by a late static destructor still finds its
// reactor.
#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio/io_context.hpp>

namespace tavimoor {

class NetThreads {
public:
    static constexpr int kThreadCount = 2;

    // The shared context; starting the threads the first time it is asked for.
    static asio::io_context& Context();

    // True when the calling thread is one of the I/O threads.
    static bool OnIoThread();
};

}  // namespace tavimoor
