#pragma once
// Web requests (http, https, file://) on one process-wide libcurl multi handle. Nothing runs in the
// background: requests advance only when PollAll (once per frame) or WaitAndPoll (the blocking
// polls) is called, on the main thread. Each request reports finished, an error text (a network
// error, or an HTTP status of 400 and above) and the received bytes.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class WebRequest {
public:
    struct Limits {
        // A body that announces or reaches more bytes ends the request with an error as it arrives.
        // 0 means kDefaultMaxBodyBytes, fit for the small files (descriptors, texts, JSON) most
        // requests fetch: a caller that expects more says how much, up to kMaxBodyBytes.
        uint64_t maxBodyBytes = 0;
        // Slower than this many bytes per second for minRateSeconds ends the request with an
        // error; 0 bytes: the stall rule of SetStallTimeoutSeconds only.
        long minBytesPerSecond = 0;
        long minRateSeconds = 0;
    };

    static constexpr uint64_t kDefaultMaxBodyBytes = uint64_t{1} << 20;
    static constexpr uint64_t kMaxBodyBytes = uint64_t{1} << 30;

    // Starts a GET. An empty address or one of another scheme finishes at once with an error.
    static std::shared_ptr<WebRequest> Get(std::string url);
    static std::shared_ptr<WebRequest> Get(std::string url, const Limits& limits);
    // A request that is done with `error` from the start, for one the caller will not make.
    static std::shared_ptr<WebRequest> Refused(std::string url, std::string error);
    ~WebRequest();  // aborts a running transfer
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return url_; }
    bool isDone() const { return done_; }
    // Empty while running and after a success.
    const std::string& error() const { return error_; }
    bool hasError() const { return !error_.empty(); }
    // The HTTP status; 0 for file:// and before an answer.
    long responseCode() const { return responseCode_; }
    const std::string& bytes() const { return bytes_; }
    std::string takeBytes() { return std::move(bytes_); }
    // Stops the transfer; the request is then done with the error "aborted".
    void Abort();

    // Advances every running request without waiting.
    static void PollAll();
    // Waits up to timeoutMs for activity on any running request, then advances them.
    static void WaitAndPoll(int timeoutMs);
    static size_t RunningCount();

    // Transfers that stall (below 1 byte/s for this long) end with an error rather than hang an
    // upgrade for ever; tests shorten it.
    static void SetStallTimeoutSeconds(long seconds);

    // At most this many connections to one host at once (default 16); requests beyond it start at
    // once and wait for a connection to come free. Throws std::runtime_error below 1.
    static constexpr long kDefaultMaxConnectionsPerHost = 16;
    static void SetMaxConnectionsPerHost(long connections);
    static long MaxConnectionsPerHost();

private:
    struct Engine;
    explicit WebRequest(std::string url);
    void finish(std::string error);
    static size_t onData(char* data, size_t size, size_t count, void* self);

    std::string url_;
    std::string bytes_;
    std::string error_;
    long responseCode_ = 0;
    uint64_t maxBody_ = 0;
    bool tooLarge_ = false;
    bool done_ = false;
    void* easy_ = nullptr;
};

}  // namespace platform
