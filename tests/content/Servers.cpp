#include "Servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tavimoor::testing {

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeAll(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TempDir::TempDir() {
    // The test runner's folder when it names one, else /tmp.
    const char* env = std::getenv("TEST_TMPDIR");
    std::string base = env != nullptr && *env != '\0' ? env : "/tmp";
    if (base.back() != '/') base += '/';
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string; it
    // holds the real folder name only after the call succeeds.
    std::string pattern = base + "tavimoor-content-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner rights are added back first, because a folder a test has made read-only could not be
    // emptied. Errors go to ec, as a destructor must not throw.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

namespace {

// Returns a listening descriptor that the caller must close, and stores the chosen port in the
// argument.
int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

bool canConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::string nginxBinary() {
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
        if (::access(p, X_OK) == 0) return p;
    throw std::runtime_error("nginx is not installed (scripts/setup-deps installs it)");
}

}  // namespace

// Listens briefly to learn a free port, then closes it, so that connecting there is refused until
// something else binds it.
int ClosedPort() {
    int port = 0;
    const int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

Nginx::Nginx(const fs::path& root, const std::string& extra) {
    const std::string binary = nginxBinary();
    const fs::path dir = dir_.path;
    // An ephemeral port picked by the kernel; another process could take it before nginx binds,
    // so a failed start is retried on a new one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = ClosedPort();
        std::ostringstream conf;
        // With the daemon mode off, the forked process stays the nginx master, so pid_ remains the
        // right process to wait for and signal.
        conf << "daemon off;\nworker_processes 1;\npid " << (dir / "nginx.pid").string() << ";\n"
             << "error_log " << (dir / "error.log").string() << " warn;\n";
        // A master started as root would otherwise run its workers as an unprivileged user, who
        // cannot enter the owner-only folder made by mkdtemp.
        if (::geteuid() == 0) conf << "user root root;\n";
        conf << "events { worker_connections 1024; }\n"
             << "http {\n  access_log off;\n  sendfile on;\n  keepalive_requests 100000;\n"
             << "  client_body_temp_path " << (dir / "body").string() << ";\n"
             << "  proxy_temp_path " << (dir / "proxy").string() << ";\n"
             << "  fastcgi_temp_path " << (dir / "fastcgi").string() << ";\n"
             << "  uwsgi_temp_path " << (dir / "uwsgi").string() << ";\n"
             << "  scgi_temp_path " << (dir / "scgi").string() << ";\n"
             << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << fs::absolute(root).string() << ";\n"
             << extra << "\n  }\n}\n";
        writeAll(dir / "nginx.conf", conf.str());
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string prefix = dir.string() + "/";
            const std::string confFile = (dir / "nginx.conf").string();
            const std::string errors = (dir / "error.log").string();
            ::execl(binary.c_str(), "nginx", "-p", prefix.c_str(), "-c", confFile.c_str(), "-e", errors.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Up to 500 tries with 10 ms pauses give each attempt about five seconds. A child that
        // exits early is reaped here and ends the wait at once, with pid_ reset so it is not
        // signalled later.
        for (int i = 0; i < 500; ++i) {
            if (canConnect(port_)) return;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Still running but never reachable: it is killed and reaped before the next attempt
        // overwrites pid_.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    throw std::runtime_error("nginx did not start: " + readAll(dir / "error.log"));
}

Nginx::~Nginx() {
    if (pid_ > 0) {
        // SIGTERM is a fast shutdown; the master ends its workers before it exits.
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

// Reads at most 4096 bytes of a request once, without parsing them, then sends the fixed reply and
// closes. An empty reply means the client is left waiting on an open connection.
RawServer::RawServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this] {
        std::vector<int> open;
        while (!stop_) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(listener_, &set);
            // select may change both the set and the timeout, so they are rebuilt on each pass.
            // The 20 ms limit lets the loop notice stop_ when no client comes.
            timeval tv{0, 20000};
            if (::select(listener_ + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            char buffer[4096];
            (void)::recv(client, buffer, sizeof buffer, 0);
            if (reply_.empty()) {
                open.push_back(client);  // never answered, closed at the end
                continue;
            }
            (void)::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ::close(client);
        }
        for (int fd : open) ::close(fd);
    });
}

RawServer::~RawServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

// Sends the head, then the chunk repeatedly until total body bytes have gone out, pausing for the
// interval after each send. Clients are served one after another, so a second one waits in the
// listen queue.
TrickleServer::TrickleServer(std::string head, std::string chunk, std::chrono::milliseconds interval, uint64_t total) {
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this, head = std::move(head), chunk = std::move(chunk), interval, total] {
        while (!stop_) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(listener_, &set);
            timeval tv{0, 20000};
            if (::select(listener_ + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            char buffer[4096];
            (void)::recv(client, buffer, sizeof buffer, 0);
            bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
            uint64_t body = 0;
            while (open && !stop_ && body < total) {
                // The last piece is cut to fit: with a 1000-byte chunk and a total of 2500, full
                // sends carry 1000, 1000 and 500 bytes.
                const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), total - body));
                const ssize_t sent = ::send(client, chunk.data(), n, MSG_NOSIGNAL);
                if (sent <= 0) break;
                body += static_cast<uint64_t>(sent);
                // body restarts at zero for each client, while sent_ adds up body bytes over all
                // of them; the head is in neither.
                sent_ += static_cast<uint64_t>(sent);
                if (interval.count() > 0) std::this_thread::sleep_for(interval);
            }
            ::close(client);
        }
    });
}

TrickleServer::~TrickleServer() {
    // The thread may be in its pause between chunks, so the join can take about one interval.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

}  // namespace tavimoor::testing
