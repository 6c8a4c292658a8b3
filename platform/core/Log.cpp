#include "platform/core/Log.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Entry {
    int token;
    LogListener fn;
};

// Listeners are read on every message from any thread; writers replace the whole list, readers
// take a snapshot, so a listener can be called without holding the lock.
std::mutex listenersMutex;
std::shared_ptr<const std::vector<Entry>> listeners = std::make_shared<std::vector<Entry>>();
int nextToken = 1;
// Bumped (under the lock) whenever the list is replaced. Each thread keeps the snapshot it last
// took and takes a new one only when this moved, so a message costs one atomic load instead of a
// lock and a reference count round trip.
std::atomic<uint64_t> listenersVersion{1};

struct ThreadListeners {
    uint64_t version = 0;
    std::shared_ptr<const std::vector<Entry>> snapshot;
    int depth = 0;  // listeners of this thread running (a listener may log)
};
// The platform library is linked into executables only, so initial-exec TLS applies.
[[gnu::tls_model("initial-exec")]] thread_local ThreadListeners threadListeners;

std::mutex consoleMutex;
std::atomic<bool> consoleEnabled{true};

void writeConsole(LogType type, std::string_view message) {
    std::string line(LogTypeName(type));
    line += ": ";
    line.reserve(line.size() + message.size() + 1);
    for (char c : message) {
        // One message, one line: embedded line breaks are written as escapes.
        if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else line += c;
    }
    line += '\n';
    std::lock_guard lock(consoleMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::mutex hookMutex;
UnhandledErrorHook unhandledHook;
std::atomic<bool> unhandledReported{false};
std::atomic<bool> terminateInstalled{false};

[[noreturn]] void onTerminate() {
    std::string message = "terminate called without an active exception";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            message = std::string("unhandled exception: ") + ex.what();
        } catch (...) {
            message = "unhandled exception of unknown type";
        }
    }
    Log::ReportUnhandled(message, "std::terminate");
    std::abort();
}

}  // namespace

void Log::SetUnhandledErrorHook(UnhandledErrorHook hook) {
    {
        std::lock_guard lock(hookMutex);
        unhandledHook = std::move(hook);
    }
    if (!terminateInstalled.exchange(true)) std::set_terminate(onTerminate);
}

void Log::ReportUnhandled(std::string_view message, std::string_view stackTrace) {
    if (unhandledReported.exchange(true)) return;
    Write(LogType::Exception, message, stackTrace);
    UnhandledErrorHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = unhandledHook;
    }
    if (hook) {
        try {
            hook(message, stackTrace);
        } catch (...) {
            // The process is ending; a failing hook must not hide the original error.
        }
    }
}

std::string_view LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    if (consoleEnabled.load(std::memory_order_relaxed)) writeConsole(type, message);
    ThreadListeners& t = threadListeners;
    const std::vector<Entry>* list = t.snapshot.get();
    std::shared_ptr<const std::vector<Entry>> pinned;
    if (t.version != listenersVersion.load(std::memory_order_acquire)) {
        std::lock_guard lock(listenersMutex);
        if (t.depth == 0) {
            t.snapshot = listeners;
            t.version = listenersVersion.load(std::memory_order_relaxed);
            list = t.snapshot.get();
        } else {
            // Logged from inside a listener: the outer call still walks the cached list.
            pinned = listeners;
            list = pinned.get();
        }
    }
    ++t.depth;
    struct Leave {
        ThreadListeners& t;
        ~Leave() { --t.depth; }
    } leave{t};
    for (const Entry& e : *list) e.fn(message, stackTrace, type);
}

int Log::AddListener(LogListener listener) {
    std::lock_guard lock(listenersMutex);
    auto next = std::make_shared<std::vector<Entry>>(*listeners);
    int token = nextToken++;
    next->push_back({token, std::move(listener)});
    listeners = std::move(next);
    listenersVersion.fetch_add(1, std::memory_order_release);
    return token;
}

void Log::RemoveListener(int token) {
    std::lock_guard lock(listenersMutex);
    auto next = std::make_shared<std::vector<Entry>>();
    for (const Entry& e : *listeners)
        if (e.token != token) next->push_back(e);
    listeners = std::move(next);
    listenersVersion.fetch_add(1, std::memory_order_release);
}

void Log::SetConsoleEnabled(bool enabled) { consoleEnabled.store(enabled); }

}  // namespace platform
