#pragma once
// What the script host reads of build.json; the executable hands it to the LuaManager it makes.
#include <chrono>
#include <cstddef>

namespace tavimoor {

struct ScriptSettings {
    // Bytes of heap the scripts' Lua environment may use (ScriptMemoryLimitMB); at least 1.
    std::size_t memoryLimit = std::size_t(256) << 20;
    // The longest one call into the scripts may run before it is interrupted
    // (ScriptCallTimeoutSeconds); zero: no limit.
    std::chrono::milliseconds callTimeout{5000};
};

}  // namespace tavimoor
