/*
 * Runs HTTP, HTTPS and file downloads on libcurl's multi interface. Get starts a transfer and
 * registers it in the shared Engine; it advances only when PollAll or WaitAndPoll is called, which
 * lets onData collect the body and then closes finished transfers through finish. A request is
 * either running, with a curl handle and an entry in the map, or done, with its error text set or
 * empty.
 */
#include "platform/WebRequest.h"

#include <curl/curl.h>

#include <stdexcept>
#include <unordered_map>

namespace platform {

// The multi handle and the running requests. Main thread only, like every caller of this class.
struct WebRequest::Engine {
    CURLM* multi = nullptr;
    // Raw pointers, not owners: finish removes the entry, and the destructor calls Abort so that a
    // request dropped early leaves none behind.
    std::unordered_map<CURL*, WebRequest*> running;
    long stallSeconds = 60;

    Engine() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        if (multi == nullptr) throw std::runtime_error("web requests: curl_multi_init failed");
    }

    static Engine& get() {
        static Engine engine;
        return engine;
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = running.find(msg->easy_handle);
            if (it == running.end()) continue;
            WebRequest* request = it->second;
            long status = 0;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            request->responseCode_ = status;
            std::string error;
            // A transfer error takes precedence over the status. Otherwise a 404 gives the text
            // HTTP/1.1 404 with the received body kept; status 0, as for file addresses, is no
            // error.
            if (msg->data.result != CURLE_OK) {
                error = curl_easy_strerror(msg->data.result);
            } else if (status >= 400) {
                error = "HTTP/1.1 " + std::to_string(status);
            }
            // The message must not be read after this call: removing the handle from the multi
            // handle invalidates it.
            request->finish(std::move(error));
        }
    }
};

WebRequest::WebRequest(std::string url) : url_(std::move(url)) {}

WebRequest::~WebRequest() {
    if (easy_ != nullptr) Abort();
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    std::shared_ptr<WebRequest> request(new WebRequest(std::move(url)));
    const std::string& u = request->url_;
    const bool supported = u.starts_with("http://") || u.starts_with("https://") || u.starts_with("file://");
    if (!supported) {
        // The request is returned already done, without touching the engine, so callers see a bad
        // address as an error text rather than an exception.
        request->done_ = true;
        request->error_ = u.empty() ? "Cannot connect to destination host (empty address)"
                                    : "Unsupported protocol: " + u;
        return request;
    }
    Engine& engine = Engine::get();
    CURL* easy = curl_easy_init();
    if (easy == nullptr) throw std::runtime_error("web requests: curl_easy_init failed");
    curl_easy_setopt(easy, CURLOPT_URL, u.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // The file protocol is left out here, so a redirect from the web cannot lead to a local file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Less than 1 byte per second for stallSeconds ends the transfer; no limit is set on the total
    // time.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, engine.stallSeconds);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    if (curl_multi_add_handle(engine.multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        throw std::runtime_error("web requests: curl_multi_add_handle failed");
    }
    // Set only after the add succeeded, so a request destroyed by the throw above does not try to
    // finish.
    request->easy_ = easy;
    engine.running.emplace(easy, request.get());
    return request;
}

size_t WebRequest::onData(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<WebRequest*>(self);
    const size_t n = size * count;
    // A body beyond any bundle's size is refused (the transfer then ends with a write error)
    // instead of growing without bound at a server's will.
    constexpr size_t kMaxBody = size_t{1} << 30;
    if (request->bytes_.size() + n > kMaxBody) return 0;
    if (request->bytes_.empty()) {
        curl_off_t length = -1;
        curl_easy_getinfo(static_cast<CURL*>(request->easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // A bounded reservation: the announced length comes from the server.
        if (length > 0 && length < (curl_off_t{1} << 30)) request->bytes_.reserve(static_cast<size_t>(length));
    }
    request->bytes_.append(data, n);
    return n;
}

void WebRequest::finish(std::string error) {
    Engine& engine = Engine::get();
    auto* easy = static_cast<CURL*>(easy_);
    engine.running.erase(easy);
    // The easy handle must leave the multi handle before it is cleaned up.
    curl_multi_remove_handle(engine.multi, easy);
    curl_easy_cleanup(easy);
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
    curl_multi_perform(engine.multi, &active);
    engine.collectFinished();
}

void WebRequest::WaitAndPoll(int timeoutMs) {
    Engine& engine = Engine::get();
    if (engine.running.empty()) return;
    int fds = 0;
    curl_multi_poll(engine.multi, nullptr, 0, timeoutMs, &fds);
    PollAll();
}

size_t WebRequest::RunningCount() { return Engine::get().running.size(); }

// Applies to requests started afterwards; running ones keep the value they were given.
void WebRequest::SetStallTimeoutSeconds(long seconds) { Engine::get().stallSeconds = seconds; }

}  // namespace platform
