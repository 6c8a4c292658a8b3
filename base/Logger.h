#pragma once
// The log facade: information, warning and error lines to the platform log, from any thread.
#include <string_view>

#include "platform/core/Log.h"

namespace tavimoor {

class Logger {
public:
    // Always on; the three operations do not consult it.
    static constexpr bool Open_Log = true;

    static void Log(std::string_view message) { platform::Log::Info(message); }
    static void LogWarning(std::string_view message) { platform::Log::Warning(message); }
    static void LogError(std::string_view message) { platform::Log::Error(message); }
};

}  // namespace tavimoor
