#pragma once
// A real TCP peer on 127.0.0.1 for the network tests: accepts connections on an ephemeral port and
// lets a test send any bytes in any chunking, read what the client sent, close or reset.
// Blocking POSIX sockets with time-outs; every call is made from the test's own thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavimoor::test {

using Bytes = std::vector<uint8_t>;

Bytes Hex(std::string_view hex);  // "01 00 00 00 2A" → bytes

class TestServer {
public:
    explicit TestServer(bool listen = true);
    ~TestServer();

    int Port() const { return m_Port; }

    // Waits for the next connection; false on time-out. It becomes the current peer.
    bool Accept(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Writes all bytes to the current peer in one call.
    void Send(const Bytes& bytes);
    void Send(std::string_view bytes);
    // Reads exactly n bytes from the current peer; fewer on time-out or close.
    Bytes Read(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // True when the peer has closed its side within the time-out (everything before is discarded).
    bool WaitPeerClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // FIN to the current peer.
    void Close();
    // RST to the current peer.
    void Reset();

    // A flooding server: writes `chunk` to the current peer again and again, on a thread of its
    // own and as fast as the peer takes it, until StopFlood, a failed write or the destructor.
    // Only Port, FloodSent and StopFlood may be used meanwhile.
    void StartFlood(Bytes chunk);
    void StopFlood();
    // Bytes the flood has written so far.
    uint64_t FloodSent() const { return m_FloodSent; }

    // A port on which nothing listens (bound and closed again), for refused connections.
    static int UnusedPort();

private:
    int m_Listen = -1;
    int m_Peer = -1;
    int m_Port = 0;
    std::thread m_Flood;
    std::atomic<bool> m_FloodStop{false};
    std::atomic<uint64_t> m_FloodSent{0};
};

// Polls `pred` until it holds or the time-out passes.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace tavimoor::test
