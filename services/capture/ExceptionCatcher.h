#pragma once
// Log and crash capture. Keeps the last 100 messages of the platform log and, whenever an
// error-class message (Error, Assert, Exception) arrives, writes them all to
// "Logs-yyyy-MM-dd-HH-mm-ss.txt" in the writable data directory. A message reporting a bundle
// checksum mismatch ("CRC Mismatch") also drops the local manifest at once and every downloaded
// bundle when the run ends (the bundles that are whole still load until then), and quits, so the
// next start begins without them. An error that ends the process gets a
// "Log-TerminateEx-yyyy-MM-dd-HH-mm-ss.txt" of its own. Of each kind only the newest files are
// kept (by the time in their names; LogFilesKept in build.json): writing one removes the oldest
// beyond that number, so a server that makes the host log errors without end cannot fill the disk.
//
// The listener runs on whatever thread logged, under one lock for its whole body, so concurrent
// messages neither corrupt the queue nor interleave their files. Messages logged from inside the
// body on the same thread (the capture's own report of a file it could not write included) never
// write a file, so a failing disk cannot make the capture call itself without end.
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Log.h"
#include "platform/world/Component.h"

namespace tavimoor {

class ExceptionCatcher : public platform::Component {
public:
    struct sLog {
        platform::LogType type = platform::LogType::Log;
        std::string condition;
        std::string stackTrace;
    };

    struct UnhandledExceptionEventArgs {
        // The error; may be empty or hold something that is not a std::exception.
        std::exception_ptr ExceptionObject;
        // What the platform reported: the error's message and the stack it attached.
        std::string message;
        std::string stackTrace;
        bool IsTerminating = true;
    };

    static constexpr size_t kCapacity = 100;
    static constexpr size_t kDefaultFilesKept = 20;
    static constexpr const char* kCrcMismatch = "CRC Mismatch";
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Keeps the newest `filesKept` files of each kind (at least 1).
    explicit ExceptionCatcher(size_t filesKept = kDefaultFilesKept);
    ~ExceptionCatcher() override;
    std::string_view typeName() const override { return "ExceptionCatcher"; }

    // The listener body; registered with the platform log while the component lives.
    void LogCallback(std::string_view condition, std::string_view stackTrace, platform::LogType type);
    // The unhandled-error handler; registered as the platform's hook while the component lives.
    // Never throws.
    void UnhandledExceptionEventHandler(std::string_view sender, const UnhandledExceptionEventArgs& e);

    // The queued messages, oldest first.
    std::vector<sLog> logQueue() const;
    size_t logQueueCount() const;

    // The clock that names the files (local time of writing); tests pin it.
    void SetClock(Clock clock);

    // "yyyy-MM-dd-HH-mm-ss" in local time.
    static std::string Stamp(std::chrono::system_clock::time_point when);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct Capture;
    void unregister();
    // After a checksum mismatch, at the end of the run: removes the downloaded bundles.
    void dropDamagedDownloads();

    std::shared_ptr<Capture> capture_;
    int listenerToken_ = 0;
    bool hookSet_ = false;
};

}  // namespace tavimoor
