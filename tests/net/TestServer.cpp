/*
 * Gives the network tests a scripted TCP peer on the loopback address. The constructor binds a
 * port chosen by the system, and a successful Accept sets m_Peer, the socket that the sending,
 * reading and closing calls work on, so it has to come first. Reads and waits poll against a
 * deadline, so a silent client ends them instead of hanging the test. StartFlood lends m_Peer to a
 * second thread, and StopFlood joins that thread before the socket may be closed or used again.
 */
#include "tests/net/TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace tavimoor::test {

namespace {

int Check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(errno));
    return rc;
}

// poll also reports a hang-up or an error here without being asked, so true can mean that the next
// recv will return 0 or fail. A time-out and a failed poll both give false.
bool Readable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

int BoundSocket(int* port) {
    const int fd = Check(::socket(AF_INET, SOCK_STREAM, 0), "socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then reads back which one it was.
    addr.sin_port = 0;
    Check(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), "bind");
    socklen_t len = sizeof addr;
    Check(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), "getsockname");
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

Bytes Hex(std::string_view hex) {
    Bytes out;
    // -1 means that no half byte is pending. For "2A" the first digit stores 2 and the second
    // gives 2 << 4 | 10 = 42. Other characters are skipped without clearing the pending digit, so
    // "2 A" gives the same byte, and a single digit left at the end is dropped.
    int nibble = -1;
    for (char c : hex) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<uint8_t>(nibble << 4 | v));
            nibble = -1;
        }
    }
    return out;
}

TestServer::TestServer(bool listen) {
    m_Listen = BoundSocket(&m_Port);
    // Without listen the port stays reserved by this socket, but connections to it are not
    // accepted.
    if (listen) Check(::listen(m_Listen, 16), "listen");
}

TestServer::~TestServer() {
    // The flood thread uses m_Peer, so it has to end before the descriptor is closed; destroying a
    // thread that is still joinable would also terminate the program.
    StopFlood();
    if (m_Peer >= 0) ::close(m_Peer);
    if (m_Listen >= 0) ::close(m_Listen);
}

bool TestServer::Accept(std::chrono::milliseconds timeout) {
    if (!Readable(m_Listen, timeout)) return false;
    const int fd = ::accept(m_Listen, nullptr, nullptr);
    if (fd < 0) return false;
    // The previous peer is closed only once a new one has been accepted, so a time-out leaves it
    // usable.
    if (m_Peer >= 0) ::close(m_Peer);
    m_Peer = fd;
    // Turns off the delay that gathers small writes, so that chunks a test sends separately leave
    // at once.
    const int one = 1;
    ::setsockopt(m_Peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

void TestServer::Send(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return; otherwise SIGPIPE would end the test program. A
        // failure ends the call silently.
        const ssize_t n = ::send(m_Peer, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void TestServer::Send(std::string_view bytes) { Send(Bytes(bytes.begin(), bytes.end())); }

Bytes TestServer::Read(std::size_t n, std::chrono::milliseconds timeout) {
    Bytes out(n);
    std::size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got < n) {
        // The remaining time is worked out anew from a fixed deadline, so data trickling in cannot
        // stretch the time-out. Less than a millisecond left rounds down to 0 and counts as
        // expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Readable(m_Peer, left)) break;
        const ssize_t r = ::recv(m_Peer, out.data() + got, n - got, 0);
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
}

bool TestServer::WaitPeerClosed(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    uint8_t sink[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Readable(m_Peer, left)) return false;
        const ssize_t r = ::recv(m_Peer, sink, sizeof sink, 0);
        // 0 is an orderly close and a negative result an error such as a reset; both count as
        // closed.
        if (r <= 0) return true;
    }
}

void TestServer::Close() {
    if (m_Peer >= 0) ::close(m_Peer);
    m_Peer = -1;
}

void TestServer::Reset() {
    if (m_Peer < 0) return;
    // Lingering for zero seconds makes close drop unsent data and send a reset instead of the
    // normal closing sequence.
    linger l{1, 0};
    ::setsockopt(m_Peer, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(m_Peer);
    m_Peer = -1;
}

void TestServer::StartFlood(Bytes chunk) {
    // Assigning to a thread that is still joinable would terminate the program, so an earlier
    // flood is joined first. Only then is the stop flag cleared. FloodSent is not reset and keeps
    // counting over several floods.
    StopFlood();
    m_FloodStop = false;
    m_Flood = std::thread([this, chunk = std::move(chunk)] {
        std::size_t offset = 0;
        while (!m_FloodStop) {
            pollfd p{m_Peer, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) continue;  // the client does not read: TCP holds us back
            // The 20 ms poll and the non-blocking send let the thread see the stop flag soon even
            // when the client never reads, so the join in StopFlood cannot hang.
            const ssize_t n = ::send(m_Peer, chunk.data() + offset, chunk.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) return;
            m_FloodSent += static_cast<uint64_t>(n);
            // A partial write continues where it stopped: with a 10-byte chunk at offset 8,
            // writing 2 bytes wraps to 0.
            offset = (offset + static_cast<std::size_t>(n)) % chunk.size();
        }
    });
}

void TestServer::StopFlood() {
    m_FloodStop = true;
    if (m_Flood.joinable()) m_Flood.join();
}

int TestServer::UnusedPort() {
    int port = 0;
    ::close(BoundSocket(&port));
    return port;
}

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it is tried at least once, even with a time-out
    // of zero.
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace tavimoor::test
