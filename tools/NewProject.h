#pragma once
// `tavimoor new DIR`: writes a minimal game source tree that `tavimoor pack` and `tavimoor run`
// play as it is: the entry module and two more script modules, build.json with every build
// setting, a table, the text table, bundles.json with one bundle, and the editor and linter
// settings (.luarc.json with the host's type annotations, .luacheckrc with its globals).
#include <filesystem>
#include <string>

#include "base/BuildSettings.h"

namespace tavimoor::tools {

// The build settings `new` writes: every key with its default, except the ones the tree needs
// (a text key, a bundle prefix, an application version). `new` draws a fresh random key.
BuildSettings NewBuildSettings(std::string textKey);

// The host surface for the tree's editor settings, as `tavimoor surface --annotations` writes it.
struct EditorFiles {
    std::string annotations;  // Lua type annotations: annotations/Host.lua, which .luarc.json names
    std::string luacheckrc;   // luacheck globals: the start of the tree's .luacheckrc
};

// DIR must not exist or be an empty folder. Throws std::runtime_error with a one-line reason;
// nothing is written then.
void NewProject(const std::filesystem::path& dir, const EditorFiles& editor);

}  // namespace tavimoor::tools
