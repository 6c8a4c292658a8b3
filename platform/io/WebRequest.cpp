#include "platform/io/WebRequest.h"

// libcurl is reached through the functions looked up below, not linked: the plain declarations
// are enough, without the type-checking macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/core/SharedLibrary.h"

namespace platform {

namespace {

// libcurl, and the thirty libraries it brings in, are loaded on the first web request rather than
// at start (SharedLibrary.h): most runs make none.
#define TAVIMOOR_CURL_FUNCTIONS(X) \
    X(curl_global_init) \
    X(curl_multi_init) \
    X(curl_multi_info_read) \
    X(curl_multi_add_handle) \
    X(curl_multi_remove_handle) \
    X(curl_multi_perform) \
    X(curl_multi_poll) \
    X(curl_multi_setopt) \
    X(curl_easy_init) \
    X(curl_easy_setopt) \
    X(curl_easy_getinfo) \
    X(curl_easy_cleanup) \
    X(curl_easy_strerror)

struct Curl {
    TAVIMOOR_CURL_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)

    // Throws std::runtime_error when the library or one of its functions cannot be found.
    static const Curl& get() {
        static const Curl table = [] {
            const LibrarySet libraries("web requests", {"libcurl.so.4"});
            Curl table{};
            TAVIMOOR_CURL_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
            return table;
        }();
        return table;
    }
};

}  // namespace

// The multi handle and the running requests. Main thread only, like every caller of this class.
struct WebRequest::Engine {
    CURLM* multi = nullptr;
    std::unordered_map<CURL*, WebRequest*> running;
    long stallSeconds = 60;

    Engine() {
        Curl::get().curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = Curl::get().curl_multi_init();
        if (multi == nullptr) throw std::runtime_error("web requests: curl_multi_init failed");
        applyConnectionCap();
        made = true;
    }

    // Requests beyond the cap wait inside libcurl for a connection to the same host to come free;
    // they are started (and counted as running) all the same.
    void applyConnectionCap() {
        Curl::get().curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, maxConnectionsPerHost);
    }
    static inline long maxConnectionsPerHost = kDefaultMaxConnectionsPerHost;
    static inline bool made = false;  // setting the cap loads no library

    static Engine& get() {
        static Engine engine;
        return engine;
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* msg = Curl::get().curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = running.find(msg->easy_handle);
            if (it == running.end()) continue;
            WebRequest* request = it->second;
            long status = 0;
            Curl::get().curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            request->responseCode_ = status;
            std::string error;
            if (request->tooLarge_ || msg->data.result == CURLE_FILESIZE_EXCEEDED) {
                error = "the body is larger than " + std::to_string(request->maxBody_) + " bytes";
            } else if (msg->data.result != CURLE_OK) {
                error = Curl::get().curl_easy_strerror(msg->data.result);
            } else if (status >= 400) {
                error = "HTTP/1.1 " + std::to_string(status);
            }
            request->finish(std::move(error));
        }
    }
};

WebRequest::WebRequest(std::string url) : url_(std::move(url)) {}

WebRequest::~WebRequest() {
    if (easy_ != nullptr) Abort();
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) { return Get(std::move(url), Limits{}); }

std::shared_ptr<WebRequest> WebRequest::Refused(std::string url, std::string error) {
    std::shared_ptr<WebRequest> request(new WebRequest(std::move(url)));
    request->done_ = true;
    request->error_ = std::move(error);
    return request;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, const Limits& limits) {
    const bool supported = url.starts_with("http://") || url.starts_with("https://") || url.starts_with("file://");
    if (!supported) {
        std::string error = url.empty() ? "Cannot connect to destination host (empty address)" : "Unsupported protocol: " + url;
        return Refused(std::move(url), std::move(error));
    }
    std::shared_ptr<WebRequest> request(new WebRequest(std::move(url)));
    const std::string& u = request->url_;
    request->maxBody_ = limits.maxBodyBytes == 0 ? kDefaultMaxBodyBytes : std::min(limits.maxBodyBytes, kMaxBodyBytes);
    Engine& engine = Engine::get();
    CURL* easy = Curl::get().curl_easy_init();
    if (easy == nullptr) throw std::runtime_error("web requests: curl_easy_init failed");
    Curl::get().curl_easy_setopt(easy, CURLOPT_URL, u.c_str());
    Curl::get().curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    Curl::get().curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl::get().curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    Curl::get().curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    Curl::get().curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (limits.minBytesPerSecond > 0 && limits.minRateSeconds > 0) {
        Curl::get().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.minBytesPerSecond);
        Curl::get().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::min(limits.minRateSeconds, engine.stallSeconds));
    } else {
        Curl::get().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl::get().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, engine.stallSeconds);
    }
    // An announced length above the cap is refused before any of the body is read.
    Curl::get().curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request->maxBody_));
    Curl::get().curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::onData);
    Curl::get().curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    if (Curl::get().curl_multi_add_handle(engine.multi, easy) != CURLM_OK) {
        Curl::get().curl_easy_cleanup(easy);
        throw std::runtime_error("web requests: curl_multi_add_handle failed");
    }
    request->easy_ = easy;
    engine.running.emplace(easy, request.get());
    return request;
}

size_t WebRequest::onData(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<WebRequest*>(self);
    const size_t n = size * count;
    // A body beyond the caller's cap is refused (the transfer then ends with an error) instead of
    // growing at a server's will.
    if (request->bytes_.size() + n > request->maxBody_) {
        request->tooLarge_ = true;
        return 0;
    }
    if (request->bytes_.empty()) {
        curl_off_t length = -1;
        Curl::get().curl_easy_getinfo(static_cast<CURL*>(request->easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // A bounded reservation: the announced length comes from the server.
        if (length > 0 && static_cast<uint64_t>(length) <= request->maxBody_) request->bytes_.reserve(static_cast<size_t>(length));
    }
    request->bytes_.append(data, n);
    return n;
}

void WebRequest::finish(std::string error) {
    Engine& engine = Engine::get();
    auto* easy = static_cast<CURL*>(easy_);
    engine.running.erase(easy);
    Curl::get().curl_multi_remove_handle(engine.multi, easy);
    Curl::get().curl_easy_cleanup(easy);
    easy_ = nullptr;
    error_ = std::move(error);
    done_ = true;
}

void WebRequest::Abort() {
    if (done_) return;
    if (easy_ != nullptr) finish("aborted");
    else {
        done_ = true;
        error_ = "aborted";
    }
}

void WebRequest::PollAll() {
    Engine& engine = Engine::get();
    if (engine.running.empty()) return;
    int active = 0;
    Curl::get().curl_multi_perform(engine.multi, &active);
    engine.collectFinished();
}

void WebRequest::WaitAndPoll(int timeoutMs) {
    Engine& engine = Engine::get();
    if (engine.running.empty()) return;
    int fds = 0;
    Curl::get().curl_multi_poll(engine.multi, nullptr, 0, timeoutMs, &fds);
    PollAll();
}

size_t WebRequest::RunningCount() { return Engine::get().running.size(); }

void WebRequest::SetStallTimeoutSeconds(long seconds) { Engine::get().stallSeconds = seconds; }

void WebRequest::SetMaxConnectionsPerHost(long connections) {
    if (connections < 1) throw std::runtime_error("web requests: at least one connection per host is needed");
    Engine::maxConnectionsPerHost = connections;
    if (Engine::made) Engine::get().applyConnectionCap();
}

long WebRequest::MaxConnectionsPerHost() { return Engine::maxConnectionsPerHost; }

}  // namespace platform
