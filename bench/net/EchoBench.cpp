// Loopback echo of 1 KiB bodies: each iteration sends a window of frames and waits until all have
// come back. Both sides of a case talk to the same blocking echo server.
//   echo_1k          frames only, a window of 16 sent, then all 16 awaited. baseline: the best plain
//                    Asio client (frames gathered into one write per burst, one read of whatever has
//                    arrived, on its own I/O thread). host: Connector::SendToServer → echo server →
//                    OnReceiveData on the net I/O threads. Both wake the benchmark thread the same way.
//   echo_1k_pipelined the same two clients with 64 frames kept in flight: a new frame goes out as
//                    soon as one has come back (messages per second at a steady depth).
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
#include "platform/core/Log.h"
#include "proto/pb_game.pb.h"

namespace {

constexpr std::size_t kBody = 1024;
constexpr int kWindow = 16;
constexpr uint64_t kPipeline = 64;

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

// The best plain client: frames are appended to one byte buffer and go out in one gathered write
// per burst (as the host gathers its queued frames); each read takes whatever has arrived, up to
// 64 KiB, and every whole frame in it is handed on. Sends start the write from the calling
// thread under a lock, as the host's connector does, so neither side pays an extra wake-up.
class AsioEchoClient {
public:
    // `onBody` runs on the client's I/O thread for every body, before it is counted.
    explicit AsioEchoClient(std::function<void(const uint8_t*, std::size_t)> onBody = {})
        : m_OnBody(std::move(onBody)), m_Socket(m_Context), m_Work(asio::make_work_guard(m_Context)) {
        m_Socket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(Server().Port())});
        m_Socket.set_option(asio::ip::tcp::no_delay(true));
        m_Read.resize(64 * 1024);
        m_Thread = std::thread([this] { m_Context.run(); });
        asio::post(m_Context, [this] { ReadSome(); });
    }
    ~AsioEchoClient() {
        asio::post(m_Context, [this] { m_Socket.close(); });
        m_Work.reset();
        m_Thread.join();
    }
    // From the benchmark thread: one frame (length prefix and body) for writing.
    void Send(const uint8_t* body, std::size_t n) {
        std::lock_guard l(m_Lock);
        const uint32_t len = static_cast<uint32_t>(n);
        const auto* head = reinterpret_cast<const uint8_t*>(&len);
        m_Queued.insert(m_Queued.end(), head, head + 4);
        m_Queued.insert(m_Queued.end(), body, body + n);
        if (!m_Writing) WriteQueued();
    }
    std::atomic<uint64_t> received{0};

private:
    void WriteQueued() {  // m_Lock held
        m_Writing = true;
        m_Out.swap(m_Queued);
        m_Queued.clear();
        asio::async_write(m_Socket, asio::buffer(m_Out), [this](std::error_code ec, std::size_t) {
            if (ec) return;
            std::lock_guard l(m_Lock);
            m_Writing = false;
            if (!m_Queued.empty()) WriteQueued();
        });
    }
    void ReadSome() {
        m_Socket.async_read_some(asio::buffer(m_Read.data() + m_Have, m_Read.size() - m_Have),
                                 [this](std::error_code ec, std::size_t got) {
                                     if (ec) return;
                                     m_Have += got;
                                     std::size_t at = 0;
                                     uint64_t frames = 0;
                                     while (m_Have - at >= 4) {
                                         uint32_t len;
                                         std::memcpy(&len, m_Read.data() + at, 4);
                                         if (m_Have - at - 4 < len) {
                                             if (4 + len > m_Read.size()) m_Read.resize(4 + len);
                                             break;
                                         }
                                         if (m_OnBody) m_OnBody(m_Read.data() + at + 4, len);
                                         at += 4 + len;
                                         ++frames;
                                     }
                                     if (at > 0) {
                                         std::memmove(m_Read.data(), m_Read.data() + at, m_Have - at);
                                         m_Have -= at;
                                     }
                                     if (frames > 0) {
                                         received.fetch_add(frames);
                                         received.notify_one();
                                     }
                                     ReadSome();
                                 });
    }

    std::function<void(const uint8_t*, std::size_t)> m_OnBody;
    asio::io_context m_Context;
    asio::ip::tcp::socket m_Socket;
    asio::executor_work_guard<asio::io_context::executor_type> m_Work;
    std::thread m_Thread;
    std::mutex m_Lock;
    std::vector<uint8_t> m_Queued;
    std::vector<uint8_t> m_Out;
    bool m_Writing = false;
    std::vector<uint8_t> m_Read;
    std::size_t m_Have = 0;
};

void Echo1kBaseline(benchmark::State& state) {
    AsioEchoClient client;
    const std::vector<uint8_t> body(kBody, 0x5A);
    uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWindow; ++i) client.Send(body.data(), body.size());
        expected += kWindow;
        WaitCount(client.received, expected);
    }
    state.SetItemsProcessed(state.iterations() * kWindow);
}

// Pipelined: kPipeline frames stay in flight; each iteration sends one more frame as soon as one
// has come back, so the figure is messages per second at a steady depth.
template <typename SendOne>
void Pipeline(benchmark::State& state, std::atomic<uint64_t>& received, SendOne send) {
    uint64_t sent = 0;
    for (auto _ : state) {
        if (sent >= received.load() + kPipeline) WaitCount(received, sent - kPipeline + 1);
        send();
        ++sent;
    }
    WaitCount(received, sent);
    state.SetItemsProcessed(state.iterations());
}

void EchoPipelineBaseline(benchmark::State& state) {
    AsioEchoClient client;
    const std::vector<uint8_t> body(kBody, 0x5A);
    Pipeline(state, client.received, [&] { client.Send(body.data(), body.size()); });
}

// --- host: the connector ----------------------------------------------------------------------

// The host's connector to the echo server, connected, counting the bodies it receives.
struct HostClient {
    std::atomic<uint64_t> received{0};
    std::atomic<bool> working{false};
    tavimoor::Connector connector{"127.0.0.1", Server().Port(),
                                  [this](tavimoor::eNetState s) {
                                      working = s == tavimoor::eNetState::Working;
                                      working.notify_all();
                                  },
                                  [this](std::span<const uint8_t> body) {
                                      benchmark::DoNotOptimize(body.data());
                                      received.fetch_add(1);
                                      received.notify_one();
                                      return true;
                                  }};
    HostClient() {
        platform::Log::SetConsoleEnabled(false);
        connector.StartConnect();
        working.wait(false);
    }
};

void Echo1kHost(benchmark::State& state) {
    HostClient client;
    const std::vector<uint8_t> body(kBody, 0x5A);
    uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWindow; ++i) client.connector.SendToServer(body);
        expected += kWindow;
        WaitCount(client.received, expected);
    }
    state.SetItemsProcessed(state.iterations() * kWindow);
}

void EchoPipelineHost(benchmark::State& state) {
    HostClient client;
    const std::vector<uint8_t> body(kBody, 0x5A);
    Pipeline(state, client.received, [&] { client.connector.SendToServer(body); });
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
    AsioEchoClient client([&](const uint8_t* body, std::size_t n) {
        pb_game::Server_Request envelope;
        if (!envelope.ParseFromArray(body, static_cast<int>(n))) return;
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
            client.Send(reinterpret_cast<const uint8_t*>(body.data()), body.size());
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
BENCHMARK(EchoPipelineBaseline)->Name("echo_1k_pipelined/baseline")->UseRealTime();
BENCHMARK(EchoPipelineHost)->Name("echo_1k_pipelined/host")->UseRealTime();

BENCHMARK_MAIN();
