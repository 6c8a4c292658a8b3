#pragma once
// The platform log: thread-safe, five levels, listeners called on the logging thread.
// Every message also goes to standard error as one line "<Level>: <message>".
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// "Error", "Assert", "Warning", "Log", "Exception".
std::string_view LogTypeName(LogType type);

// condition = the message text, stackTrace may be empty.
using LogListener = std::function<void(std::string_view condition, std::string_view stackTrace, LogType type)>;

// Receives the error that is about to end the process.
using UnhandledErrorHook = std::function<void(std::string_view message, std::string_view stackTrace)>;

class Log {
public:
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});
    static void Info(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    static void Exception(std::string_view message, std::string_view stackTrace = {}) {
        Write(LogType::Exception, message, stackTrace);
    }

    // Returns a token for RemoveListener.
    static int AddListener(LogListener listener);
    static void RemoveListener(int token);

    // Standard error output; on by default. Tests and benchmarks may turn it off.
    static void SetConsoleEnabled(bool enabled);

    // Sets the hook (empty: none) and installs the terminate handler that calls it: an exception
    // nobody caught, or any other path to std::terminate, reaches the hook once, is logged at level
    // Exception, and the process then aborts.
    static void SetUnhandledErrorHook(UnhandledErrorHook hook);
    // For the main loop's own last-resort catch: logs at level Exception and calls the hook (once
    // per process, whichever path comes first). The caller ends the process afterwards.
    static void ReportUnhandled(std::string_view message, std::string_view stackTrace = {});
};

inline void SetUnhandledErrorHook(UnhandledErrorHook hook) { Log::SetUnhandledErrorHook(std::move(hook)); }

}  // namespace platform
