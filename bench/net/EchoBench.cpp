// Loopback echo of 1 KiB bodies: each iteration sends a window of frames and waits until all have
// come back. Both sides of a case talk to the same blocking echo server.
//   echo_1k          frames only. baseline: a plain Asio client (async write chain, exact-size async
//                    reads on its own I/O thread). host: Connector::SendToServer → echo server →
//                    OnReceiveData on the net I/O threads. Both wake the benchmark thread the same way.
//   echo_1k_session  records, delivered on the benchmark thread as a game's main loop would take
//                    them: a Server_ResponseError with 1000 bytes of text. baseline: the plain Asio
//                    client, decoding the envelope and the record on its I/O thread into a locked
//                    queue that the benchmark thread drains. host: NetWork::SendRPC → echo server →
//                    Protocol::ReceiveProtocol → NetWork::Update (with its dispatch budget and the
//                    bounded queue) → the handler.
//   dispatch_1k      the same records without sockets, on one thread: kWindow bodies decoded and
//                    queued, then delivered. baseline: the decode into a locked queue and its
//                    drain as above. host: Protocol::ReceiveProtocol, then ProcessMsg with its
//                    budget checks.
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

#include <functional>
#include <memory>
#include <mutex>

#include "net/Connector.h"
#include "net/FrameAssembler.h"
#include "net/NetWork.h"
#include "platform/Log.h"
#include "proto/pb_game.pb.h"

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
    // `onBody` runs on the client's I/O thread for every body, before it is counted.
    explicit AsioEchoClient(std::function<void(const std::vector<uint8_t>&)> onBody = {})
        : m_OnBody(std::move(onBody)), m_Socket(m_Context), m_Work(asio::make_work_guard(m_Context)) {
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
                if (m_OnBody) m_OnBody(m_Body);
                received.fetch_add(1);
                received.notify_one();
                ReadHeader();
            });
        });
    }

    std::function<void(const std::vector<uint8_t>&)> m_OnBody;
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

// --- records delivered on the benchmark thread -------------------------------------------------

pb_game::Server_ResponseError Record() {
    pb_game::Server_ResponseError r;
    r.set_method("pb_game.Task");
    r.set_text(std::string(1000, 'x'));
    return r;
}

void EchoSessionBaseline(benchmark::State& state) {
    std::mutex lock;
    std::deque<std::unique_ptr<pb_game::Server_ResponseError>> queue;
    AsioEchoClient client([&](const std::vector<uint8_t>& body) {
        pb_game::Server_Request envelope;
        if (!envelope.ParseFromArray(body.data(), static_cast<int>(body.size()))) return;
        auto record = std::make_unique<pb_game::Server_ResponseError>();
        if (!record->ParseFromString(envelope.serializedrequest())) return;
        std::lock_guard l(lock);
        queue.push_back(std::move(record));
    });
    const pb_game::Server_ResponseError record = Record();
    uint64_t handled = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWindow; ++i) {
            pb_game::Server_Request envelope;
            envelope.set_method(record.GetDescriptor()->full_name());
            envelope.set_serializedrequest(record.SerializeAsString());
            const std::string body = envelope.SerializeAsString();
            client.Send(tavimoor::BuildFrame({reinterpret_cast<const uint8_t*>(body.data()), body.size()}));
        }
        for (int got = 0; got < kWindow;) {  // the main loop, polling each "frame"
            std::unique_ptr<pb_game::Server_ResponseError> r;
            {
                std::lock_guard l(lock);
                if (!queue.empty()) {
                    r = std::move(queue.front());
                    queue.pop_front();
                }
            }
            if (!r) continue;
            handled += r->text().size();
            ++got;
        }
    }
    benchmark::DoNotOptimize(handled);
    state.SetItemsProcessed(state.iterations() * kWindow);
}

class EchoSession : public tavimoor::NetWork {
public:
    int delivered = 0;
    uint64_t handled = 0;

protected:
    void InitialProtocol() override {
        RegisterMsg("pb_game.Server_ResponseError", [this](const google::protobuf::Message& m) {
            handled += static_cast<const pb_game::Server_ResponseError&>(m).text().size();
            ++delivered;
        });
    }
};

void EchoSessionHost(benchmark::State& state) {
    platform::Log::SetConsoleEnabled(false);
    EchoSession session;
    session.StartNetWork("127.0.0.1", Server().Port());
    while (!session.IsWorking()) std::this_thread::yield();
    const pb_game::Server_ResponseError record = Record();
    for (auto _ : state) {
        for (int i = 0; i < kWindow; ++i) session.SendRPC(record);
        const int target = session.delivered + kWindow;
        while (session.delivered < target) session.Update(0);  // the main loop, polling each "frame"
    }
    benchmark::DoNotOptimize(session.handled);
    session.StopNetWork(tavimoor::eNetError::NE_None, "");
    state.SetItemsProcessed(state.iterations() * kWindow);
}

std::vector<uint8_t> RecordBody() {
    pb_game::Server_Request envelope;
    envelope.set_method("pb_game.Server_ResponseError");
    envelope.set_serializedrequest(Record().SerializeAsString());
    const std::string body = envelope.SerializeAsString();
    return std::vector<uint8_t>(body.begin(), body.end());
}

void DispatchBaseline(benchmark::State& state) {
    const std::vector<uint8_t> body = RecordBody();
    std::mutex lock;
    std::deque<std::unique_ptr<pb_game::Server_ResponseError>> queue;
    uint64_t handled = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWindow; ++i) {
            pb_game::Server_Request envelope;
            if (!envelope.ParseFromArray(body.data(), static_cast<int>(body.size()))) continue;
            auto record = std::make_unique<pb_game::Server_ResponseError>();
            if (!record->ParseFromString(envelope.serializedrequest())) continue;
            std::lock_guard l(lock);
            queue.push_back(std::move(record));
        }
        for (;;) {
            std::unique_ptr<pb_game::Server_ResponseError> r;
            {
                std::lock_guard l(lock);
                if (queue.empty()) break;
                r = std::move(queue.front());
                queue.pop_front();
            }
            handled += r->text().size();
        }
    }
    benchmark::DoNotOptimize(handled);
    state.SetItemsProcessed(state.iterations() * kWindow);
}

void DispatchHost(benchmark::State& state) {
    const std::vector<uint8_t> body = RecordBody();
    tavimoor::Protocol protocol;
    uint64_t handled = 0;
    protocol.RegisterMsg("pb_game.Server_ResponseError", [&](const google::protobuf::Message& m) {
        handled += static_cast<const pb_game::Server_ResponseError&>(m).text().size();
    });
    for (auto _ : state) {
        for (int i = 0; i < kWindow; ++i) protocol.ReceiveProtocol(body);
        protocol.ProcessMsg();
    }
    benchmark::DoNotOptimize(handled);
    state.SetItemsProcessed(state.iterations() * kWindow);
}

}  // namespace

BENCHMARK(DispatchBaseline)->Name("dispatch_1k/baseline");
BENCHMARK(DispatchHost)->Name("dispatch_1k/host");
BENCHMARK(EchoSessionBaseline)->Name("echo_1k_session/baseline")->UseRealTime();
BENCHMARK(EchoSessionHost)->Name("echo_1k_session/host")->UseRealTime();
BENCHMARK(Echo1kBaseline)->Name("echo_1k/baseline")->UseRealTime();
BENCHMARK(Echo1kHost)->Name("echo_1k/host")->UseRealTime();

BENCHMARK_MAIN();
