/*
 * Puts the network layer's prefix in front of a text and passes the line to the platform log at
 * the matching level.
 */
#include "net/NetTool.h"

#include <string>

#include "platform/core/Log.h"

namespace tavimoor {

namespace {

std::string Prefixed(std::string_view text) {
    std::string line;
    // Room for both parts, so the appends don't reallocate.
    line.reserve(NetTool::kPrefix.size() + text.size());
    line.append(NetTool::kPrefix).append(text);
    return line;
}

}  // namespace

void NetTool::Log(std::string_view text) { platform::Log::Info(Prefixed(text)); }
void NetTool::LogWarning(std::string_view text) { platform::Log::Warning(Prefixed(text)); }
void NetTool::LogError(std::string_view text) { platform::Log::Error(Prefixed(text)); }

}  // namespace tavimoor
