#pragma once
// The packaged resources: one file per project path under a root folder (the content directory's
// resources/), so "Assets/LuaScript/LuaMain.lua.txt" is <root>/Assets/LuaScript/LuaMain.lua.txt.
//
// A path that could leave the root (absolute, "..", "." or empty segments, backslashes, NUL bytes,
// or a symbolic link pointing outside) yields nothing, as does a missing file. Loaded assets are
// cached per kind and path until UnloadAll or a new root; a cached asset that was destroyed is read
// again. The kind asked for must be the file's kind by extension (see AssetKindFromPath); an
// object template may also be a ".json" file.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io/Assets.h"

namespace platform {

class Resources {
public:
    // nullptr when missing, unsafe or not of that kind; malformed JSON documents throw
    // std::runtime_error.
    static std::shared_ptr<Asset> Load(AssetKind kind, std::string_view projectPath);
    template <class T>
    static std::shared_ptr<T> LoadAs(AssetKind kind, std::string_view projectPath) {
        return std::dynamic_pointer_cast<T>(Load(kind, projectPath));
    }
    static std::shared_ptr<TextAsset> LoadText(std::string_view p) { return LoadAs<TextAsset>(AssetKind::Text, p); }
    static std::shared_ptr<TemplateAsset> LoadTemplate(std::string_view p) {
        return LoadAs<TemplateAsset>(AssetKind::Template, p);
    }
    static std::shared_ptr<Sprite> LoadSprite(std::string_view p) { return LoadAs<Sprite>(AssetKind::Sprite, p); }

    // The file's bytes, uncached; nothing when missing or unsafe.
    static std::optional<std::string> ReadBytes(std::string_view projectPath);
    // The file a project path names under the root, when the path is safe (the file need not exist).
    static std::optional<std::filesystem::path> Resolve(std::string_view projectPath);
    // Lexical check only: relative, '/'-separated, no empty, "." or ".." segment, no '\\' or NUL.
    static bool IsSafeProjectPath(std::string_view projectPath);

    static void SetRoot(std::filesystem::path root);
    static std::filesystem::path root();
    static void UnloadAll();
};

}  // namespace platform
