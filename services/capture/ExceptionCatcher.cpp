#include "services/capture/ExceptionCatcher.h"

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/FileHelper.h"
#include "base/Logger.h"
#include "content/BundleDownloader.h"
#include "content/BundleVersion.h"
#include "platform/io/DataDirs.h"
#include "platform/io/Device.h"
#include "platform/world/Application.h"
#include "platform/world/MainThreadQueue.h"
#include "platform/world/World.h"

namespace tavimoor {

namespace {

// Per thread, read on every message. The libraries are linked into executables only, so the
// initial-exec model applies and spares the listener a TLS lookup call per access.
struct ListenerThread {
    // Above 0 while this thread runs the listener body (and holds the capture's lock).
    int depth = 0;
    // Set while the capture reports its own failure, which must not come back to it.
    bool reportingOwnFailure = false;
};
[[gnu::tls_model("initial-exec")]] thread_local ListenerThread listenerThread;

bool isErrorClass(platform::LogType type) {
    return type == platform::LogType::Error || type == platform::LogType::Assert || type == platform::LogType::Exception;
}

void reportOwnFailure(const std::string& text) {
    listenerThread.reportingOwnFailure = true;
    platform::Log::Warning(text);
    listenerThread.reportingOwnFailure = false;
}

std::string demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 && out ? out : name;
    std::free(out);
    return text;
}

// "<prefix>yyyy-MM-dd-HH-mm-ss.txt": a file the capture wrote, and no other.
bool isLogFileName(std::string_view name, std::string_view prefix) {
    constexpr std::string_view shape = "dddd-dd-dd-dd-dd-dd.txt";
    if (name.size() != prefix.size() + shape.size() || !name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool ok = shape[i] == 'd' ? (name[i] >= '0' && name[i] <= '9') : name[i] == shape[i];
        if (!ok) return false;
    }
    return true;
}

std::string threadText() {
    std::ostringstream s;
    s << std::this_thread::get_id();
    return s.str();
}

}  // namespace

struct ExceptionCatcher::Capture : std::enable_shared_from_this<Capture> {
    // Taken once per thread: a message logged from inside the body finds the thread's depth above
    // 0 and works under the lock its own thread already holds.
    mutable std::mutex mutex;
    // A ring of records reused in place: `head` is the oldest of `count` entries.
    std::array<sLog, kCapacity> ring;
    size_t head = 0, count = 0;
    Clock clock = [] { return std::chrono::system_clock::now(); };
    bool writeFailing = false;
    bool downloadsDamaged = false;  // a bundle failed its checksum; main thread only
    size_t filesKept = kDefaultFilesKept;
    bool pruneFailing = false;
    std::thread::id mainThread;
    std::shared_ptr<platform::MainThreadQueue> queue;

    void push(std::string_view condition, std::string_view stackTrace, platform::LogType type) {
        sLog* record;
        if (count >= kCapacity) {
            record = &ring[head];  // the oldest leaves; its record takes the new message
            head = (head + 1) % kCapacity;
        } else {
            record = &ring[(head + count) % kCapacity];
            ++count;
        }
        record->type = type;
        record->condition.assign(condition);
        record->stackTrace.assign(stackTrace);
    }

    std::vector<sLog> snapshot() const {
        std::vector<sLog> out;
        out.reserve(count);
        for (size_t i = 0; i < count; ++i) out.push_back(ring[(head + i) % kCapacity]);
        return out;
    }

    std::string formatQueue() const {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            const sLog& e = ring[(head + i) % kCapacity];
            text += platform::LogTypeName(e.type);
            text += "\ncondition: ";
            text += e.condition;
            text += "\nstackTrace: ";
            text += e.stackTrace;
            text += "\n\n";
        }
        return text;
    }

    // Writes one file; a failure is reported once per run of failures, never thrown.
    void write(const std::string& fileName, const std::string& text) {
        try {
            FileHelper::WriteFile(fileName, text);
            writeFailing = false;
        } catch (const std::exception& e) {
            if (!writeFailing) {
                writeFailing = true;
                reportOwnFailure(std::string("ExceptionCatcher: cannot write ") + fileName + ": " + e.what());
            }
            return;
        }
        prune(fileName.substr(0, fileName.size() - std::string_view("yyyy-MM-dd-HH-mm-ss.txt").size()));
    }

    // Removes the oldest files of one kind beyond filesKept. The stamp sorts as the time does.
    void prune(const std::string& prefix) {
        namespace fs = std::filesystem;
        std::error_code ec;
        try {
            const fs::path& dir = platform::DataDirs::writablePath();
            std::vector<std::string> names;
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                std::string name = it->path().filename().string();
                if (isLogFileName(name, prefix)) names.push_back(std::move(name));
            }
            if (!ec && names.size() > filesKept) {
                std::sort(names.begin(), names.end());
                for (size_t i = 0; i + filesKept < names.size() && !ec; ++i) fs::remove(dir / names[i], ec);
            }
        } catch (const std::exception&) {
            if (!ec) ec = std::make_error_code(std::errc::io_error);
        }
        if (ec && !pruneFailing) reportOwnFailure("ExceptionCatcher: cannot remove old " + prefix + " files: " + ec.message());
        pruneFailing = static_cast<bool>(ec);
    }

    // Runs f under the lock, unless this thread is inside the body already and so holds it.
    template <class F>
    void locked(F&& f) {
        ListenerThread& self = listenerThread;
        if (self.depth > 0) {
            f();
            return;
        }
        std::lock_guard lock(mutex);
        ++self.depth;
        struct Leave {
            ListenerThread& t;
            ~Leave() { --t.depth; }
        } leave{self};
        f();
    }

    void onLog(std::string_view condition, std::string_view stackTrace, platform::LogType type) {
        ListenerThread& self = listenerThread;
        if (self.reportingOwnFailure) return;
        if (self.depth > 0) {
            push(condition, stackTrace, type);  // logged from inside the body: kept, no file
            return;
        }
        if (!isErrorClass(type)) {
            std::lock_guard lock(mutex);
            push(condition, stackTrace, type);  // nothing below can log, so no depth to keep
            return;
        }
        locked([&] {
            push(condition, stackTrace, type);
            if (!isErrorClass(type)) return;
            write("Logs-" + Stamp(clock()) + ".txt", formatQueue());
            if (condition.find(kCrcMismatch) != std::string_view::npos) crcMismatch();
        });
    }

    // Corrupt local content: the next start must begin without the manifest and the downloads.
    // The manifest goes at once; the downloads only when the run ends (dropDamagedDownloads), as
    // the running content still opens the bundles that are whole from there. The clean-up touches
    // main-thread state, so from another thread it runs at the next frame.
    void crcMismatch() {
        auto cleanUp = [self = weak_from_this()] {
            BundleVersion::DeleteVersionInfo();
            if (auto capture = self.lock()) capture->downloadsDamaged = true;
            platform::Log::Warning("ExceptionCatcher: a bundle failed its checksum; the next start uses the packaged "
                                   "content and the downloaded bundles are removed when this run ends");
            if (platform::Device::platformKind() != platform::PlatformKind::EditorWindows) platform::Application::Quit();
        };
        try {
            if (std::this_thread::get_id() == mainThread || !queue) cleanUp();
            else queue->Post(cleanUp);
        } catch (const std::exception& e) {
            platform::Log::Warning(std::string("ExceptionCatcher: clean-up after a checksum mismatch failed: ") + e.what());
        }
    }
};

ExceptionCatcher::ExceptionCatcher(size_t filesKept) : capture_(std::make_shared<Capture>()) {
    capture_->filesKept = std::max<size_t>(filesKept, 1);
}

ExceptionCatcher::~ExceptionCatcher() { unregister(); }

void ExceptionCatcher::dropDamagedDownloads() {
    if (!capture_->downloadsDamaged) return;
    capture_->downloadsDamaged = false;
    // An upgrade completed after the mismatch installed a manifest of its own, with its downloads.
    if (!FileHelper::HasFile(BundleVersion::kFileName)) BundleDownloader::DeleteDownloadFiles();
}

void ExceptionCatcher::Awake() {
    capture_->mainThread = std::this_thread::get_id();
    if (platform::World* world = platform::World::Current()) capture_->queue = world->mainThreadQueueShared();
    // Resolved once here, on the main thread, so the listener's threads only ever read it.
    try {
        platform::DataDirs::writablePath();
    } catch (const std::exception&) {
        // Reported when a file is first written.
    }

    std::weak_ptr<platform::Object> self = weak_from_this();
    platform::Log::SetUnhandledErrorHook([self](std::string_view message, std::string_view stackTrace) {
        auto alive = std::static_pointer_cast<ExceptionCatcher>(self.lock());
        if (!alive) return;
        UnhandledExceptionEventArgs e;
        e.ExceptionObject = std::current_exception();
        e.message = message;
        e.stackTrace = stackTrace;
        e.IsTerminating = true;
        alive->UnhandledExceptionEventHandler("platform unhandled-error hook, thread " + threadText(), e);
    });
    hookSet_ = true;

    Logger::Log("Is Default AppDomain: True");

    std::shared_ptr<Capture> capture = capture_;
    listenerToken_ = platform::Log::AddListener(
        [capture](std::string_view condition, std::string_view stackTrace, platform::LogType type) {
            capture->onLog(condition, stackTrace, type);
        });
}

void ExceptionCatcher::OnDestroy() {
    unregister();
    dropDamagedDownloads();
}

void ExceptionCatcher::unregister() {
    if (listenerToken_ != 0) {
        platform::Log::RemoveListener(listenerToken_);
        listenerToken_ = 0;
    }
    if (hookSet_) {
        platform::Log::SetUnhandledErrorHook({});
        hookSet_ = false;
    }
}

void ExceptionCatcher::LogCallback(std::string_view condition, std::string_view stackTrace, platform::LogType type) {
    capture_->onLog(condition, stackTrace, type);
}

void ExceptionCatcher::UnhandledExceptionEventHandler(std::string_view sender, const UnhandledExceptionEventArgs& e) {
    try {
        // The error's own text when it is a std::exception; the platform's message otherwise.
        std::string typeName;
        std::string message = e.message;
        if (e.ExceptionObject) {
            try {
                std::rethrow_exception(e.ExceptionObject);
            } catch (const std::exception& ex) {
                typeName = demangle(typeid(ex).name());
                message = ex.what();
            } catch (...) {
                if (const std::type_info* t = abi::__cxa_current_exception_type()) typeName = demangle(t->name());
            }
        }
        if (e.IsTerminating) {
            std::string text = "sender: ";
            text += sender;
            text += "\nex: ";
            if (!typeName.empty()) text += typeName + ": ";
            text += message;
            if (!e.stackTrace.empty()) text += "\n" + e.stackTrace;
            text += "\n";
            // Also when the error ends the process from inside the listener body on this thread.
            capture_->locked([&] { capture_->write("Log-TerminateEx-" + Stamp(capture_->clock()) + ".txt", text); });
        }
        platform::Log::Error(message);
    } catch (...) {
        // The handler runs on the way out of the process; it must never add a failure of its own.
    }
}

std::vector<ExceptionCatcher::sLog> ExceptionCatcher::logQueue() const {
    std::lock_guard lock(capture_->mutex);
    return capture_->snapshot();
}

size_t ExceptionCatcher::logQueueCount() const {
    std::lock_guard lock(capture_->mutex);
    return capture_->count;
}

void ExceptionCatcher::SetClock(Clock clock) {
    std::lock_guard lock(capture_->mutex);
    capture_->clock = clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); });
}

std::string ExceptionCatcher::Stamp(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d-%H-%M-%S", &local);
    return buf;
}

}  // namespace tavimoor
