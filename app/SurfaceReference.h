#pragma once
#include <filesystem>
#include <string>

namespace tavimoor::app {

// The script surface as the binding registered it, as Markdown (docs/reference.md is this text).
std::string SurfaceReference();

// The same surface for editors and the linter: Lua type annotations and luacheck globals.
struct SurfaceAnnotations {
    std::string types;      // written as Host.lua
    std::string luacheckrc; // written as .luacheckrc
};
SurfaceAnnotations Annotations();

// Writes DIR/Host.lua and DIR/.luacheckrc (DIR made when missing); throws std::runtime_error with a
// one-line reason when a file cannot be written.
void WriteAnnotations(const std::filesystem::path& dir);

}  // namespace tavimoor::app
