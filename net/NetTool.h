#pragma once
// Log lines of the network layer: every text goes to the platform log behind the prefix "Tethra - ".
#include <string_view>

namespace tavimoor {

class NetTool {
public:
    static constexpr std::string_view kPrefix = "Tethra - ";

    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
};

}  // namespace tavimoor
