// Loopback echo of 1 KiB bodies: each iteration sends a window of frames and waits until all have
// come back. baseline: a plain Asio client (async write chain, exact-size async reads on its own I/O
// thread). host: Connector::SendToServer → echo server → OnReceiveData on the net I/O threads.
// Both talk to the same blocking echo server and wake the benchmark thread the same way.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>
#include <atomic>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "net/Connector.h"
#include "net/FrameAssembler.h"
#include "platform/Log.h"

namespace {

constexpr std::size_t kBody = 1024;
constexpr int kWindow = 16;

bool ReadAll(int fd, uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Echoes every frame back, one thread per connection, blocking sockets on 127.0.0.1.
class EchoServer {
public:
    EchoServer() {
        m_Listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_Port = ntohs(addr.sin_port);
        ::listen(m_Listen, 8);
        m_Acceptor = std::thread([this] {
            for (;;) {
                const int fd = ::accept(m_Listen, nullptr, nullptr);
                if (fd < 0) return;
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                std::thread([fd] {
                    std::vector<uint8_t> frame(4 + (1 << 20));
                    for (;;) {
                        if (!ReadAll(fd, frame.data(), 4)) break;
                        uint32_t len;
                        std::memcpy(&len, frame.data(), 4);
                        if (len > (1u << 20) || !ReadAll(fd, frame.data() + 4, len)) break;
                        if (!WriteAll(fd, frame.data(), 4 + len)) break;
                    }
                    ::close(fd);
                }).detach();
            }
        });
    }
    ~EchoServer() {
        ::shutdown(m_Listen, SHUT_RDWR);
        ::close(m_Listen);
        m_Acceptor.join();
    }
    int Port() const { return m_Port; }

private:
    int m_Listen = -1;
    int m_Port = 0;
    std::thread m_Acceptor;
};

EchoServer& Server() {
    static EchoServer server;
    return server;
}

void WaitCount(std::atomic<uint64_t>& counter, uint64_t target) {
    for (uint64_t seen = counter.load(); seen < target; seen = counter.load()) counter.wait(seen);
}

// --- baseline: plain Asio ---------------------------------------------------------------------

class AsioEchoClient {
public:
    AsioEchoClient() : m_Socket(m_Context), m_Work(asio::make_work_guard(m_Context)) {
        m_Socket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(Server().Port())});
        m_Socket.set_option(asio::ip::tcp::no_delay(true));
        m_Thread = std::thread([this] { m_Context.run(); });
        asio::post(m_Context, [this] { ReadHeader(); });
    }
    ~AsioEchoClient() {
        asio::post(m_Context, [this] { m_Socket.close(); });
        m_Work.reset();
        m_Thread.join();
    }
    // From the benchmark thread: queue one frame for writing.
    void Send(std::vector<uint8_t> frame) {
        asio::post(m_Context, [this, f = std::move(frame)]() mutable {
            m_Writes.push_back(std::move(f));
            if (m_Writes.size() == 1) WriteNext();
        });
    }
    std::atomic<uint64_t> received{0};

private:
    void WriteNext() {
        asio::async_write(m_Socket, asio::buffer(m_Writes.front()), [this](std::error_code ec, std::size_t) {
            if (ec) return;
            m_Writes.pop_front();
            if (!m_Writes.empty()) WriteNext();
        });
    }
    void ReadHeader() {
        asio::async_read(m_Socket, asio::buffer(m_Head), [this](std::error_code ec, std::size_t) {
            if (ec) return;
            uint32_t len;
            std::memcpy(&len, m_Head, 4);
            m_Body.resize(len);
            asio::async_read(m_Socket, asio::buffer(m_Body), [this](std::error_code ec2, std::size_t) {
                if (ec2) return;
                received.fetch_add(1);
                received.notify_one();
                ReadHeader();
            });
        });
    }

    asio::io_context m_Context;
    asio::ip::tcp::socket m_Socket;
    asio::executor_work_guard<asio::io_context::executor_type> m_Work;
    std::thread m_Thread;
    std::deque<std::vector<uint8_t>> m_Writes;
    uint8_t m_Head[4];
    std::vector<uint8_t> m_Body;
};

void Echo1kBaseline(benchmark::State& state) {
    AsioEchoClient client;
    const std::vector<uint8_t> body(kBody, 0x5A);
    uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWindow; ++i) client.Send(tavimoor::BuildFrame(body));
        expected += kWindow;
        WaitCount(client.received, expected);
    }
    state.SetItemsProcessed(state.iterations() * kWindow);
}

// --- host: the connector ----------------------------------------------------------------------

void Echo1kHost(benchmark::State& state) {
    platform::Log::SetConsoleEnabled(false);
    std::atomic<uint64_t> received{0};
    std::atomic<bool> working{false};
    tavimoor::Connector connector(
        "127.0.0.1", Server().Port(),
        [&](tavimoor::eNetState s) {
            working = s == tavimoor::eNetState::Working;
            working.notify_all();
        },
        [&](std::vector<uint8_t> body) {
            benchmark::DoNotOptimize(body.data());
            received.fetch_add(1);
            received.notify_one();
            return true;
        });
    connector.StartConnect();
    working.wait(false);
    const std::vector<uint8_t> body(kBody, 0x5A);
    uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWindow; ++i) connector.SendToServer(body);
        expected += kWindow;
        WaitCount(received, expected);
    }
    state.SetItemsProcessed(state.iterations() * kWindow);
}

}  // namespace

BENCHMARK(Echo1kBaseline)->Name("echo_1k/baseline")->UseRealTime();
BENCHMARK(Echo1kHost)->Name("echo_1k/host")->UseRealTime();

BENCHMARK_MAIN();
