#pragma once
// The content build step: turns a source tree that mirrors project paths into a content directory
// (resources/, data/, build.json) that `tavimoor run` plays and, when SRC/bundles.json configures
// bundles, the hot-update folder OUT/hotupdate/ laid out as the hot-update location expects.
//
// Inputs besides SRC/Assets/**:
//   build.json    per-build settings (see base/BuildSettings.h);
//   bundles.json  {"ui.ab": ["Assets/UI/**", ...], ...}: bundle file name (lower case) -> project
//                 path globs ("**" any text, "*" any text without '/', "?" one character but '/');
//                 an asset matched by no glob stays a packaged resource, one matched by two
//                 bundles is an error, and so are a bundle named twice and an empty list;
//   atlases/*.json {"atlas": "Assets/Atlas/UI.spriteatlas", "sprites": ["Assets/UI/Icons/coin.png"]}:
//                 which sprite paths are packed into which (bundled) atlas, for the atlas table.
//
// Outputs for bundles: every bundle (a zip, prefixed with its own first BundlePrefixLength bytes),
// the bundle "AssetBundles" with the bundle manifest, the name tables "abnameinfo.ab" and
// "spriteatlasinfo.ab", and the manifest bundle "versioninfo.ab" (no prefix), in data/ and in
// hotupdate/AssetBundles/<Version>/<Android|IOS|Windows>/, where a --sign-key adds
// "versioninfo.ab.sig"; hotupdate/AssetBundles/gameversioninfo.ab holds the content version (with
// "gameversioninfo.ab.sig" under a --sign-key).
// Packing the same input again writes the same bytes.
#include <filesystem>
#include <string>

namespace tavimoor::tools {

// A file in a content directory whose resources a watched run rewrote as the editor kinds read
// their project (texts plain, every asset a packaged resource) rather than as packed; every pack
// removes it.
inline constexpr const char* kEditorFormMarker = "editor-form";

struct PackRequest {
    std::filesystem::path src;
    std::filesystem::path out;
    // OUT then holds only what this pack wrote; without it, OUT's other files stay (older
    // hot-update versions, say). Either way OUT changes only when the whole pack succeeded.
    bool clean = false;
    std::filesystem::path signKey;  // signs the hot-update manifests and version file; empty: unsigned
};

// Throws std::runtime_error with a one-line reason, and OUT is then as it was: the output is
// written into a new folder beside OUT that takes OUT's place only when all of it is written
// (see OutputStage.h). Unknown build.json keys are logged as warnings.
void Pack(const PackRequest& request);

// Glob match of a project path ("**" any text, "*" any text without '/', "?" one character but
// '/', "dir/**/x" also matches "dir/x"), in time linear in pattern length × path length.
bool GlobMatch(std::string_view pattern, std::string_view path);

}  // namespace tavimoor::tools
