#pragma once
// What the script host reads of build.json; the executable hands it to the LuaManager it makes.
#include <cstddef>

namespace tavimoor {

struct ScriptSettings {
    // Bytes of heap the scripts' Lua environment may use (ScriptMemoryLimitMB); at least 1.
    std::size_t memoryLimit = std::size_t(256) << 20;
};

}  // namespace tavimoor
