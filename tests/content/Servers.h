#pragma once
// Test servers and scratch folders, free of host code so that whole-program tests can use them too:
// a real nginx serving a folder on a loopback port, and a raw TCP server for the faults nginx will
// not produce (an answer cut short, no answer at all).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace tavimoor::testing {

namespace fs = std::filesystem;

// A fresh folder under the test temporary directory, removed at the end.
struct TempDir {
    TempDir();
    ~TempDir();
    fs::path path;
};

// nginx on 127.0.0.1 at an ephemeral port, serving `root`; `extra` goes inside the server block.
class Nginx {
public:
    explicit Nginx(const fs::path& root, const std::string& extra = "");
    ~Nginx();
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

private:
    TempDir dir_;
    int port_ = 0;
    int pid_ = -1;
};

// Accepts connections on 127.0.0.1 and answers each with `reply` (raw bytes), then closes; with
// an empty reply it reads and never answers.
class RawServer {
public:
    explicit RawServer(std::string reply);
    ~RawServer();
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::string reply_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An HTTP server on 127.0.0.1 that answers every request with `head` (status line and headers,
// ended by an empty line) and then sends `chunk` every `interval` until `total` body bytes are out
// or the client goes away: a trickling or a flooding server. Serves one connection at a time.
class TrickleServer {
public:
    TrickleServer(std::string head, std::string chunk, std::chrono::milliseconds interval, uint64_t total);
    ~TrickleServer();
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    uint64_t BytesSent() const { return sent_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<uint64_t> sent_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

}  // namespace tavimoor::testing
