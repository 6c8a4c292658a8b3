/*
 * Packs in two stages: a plan, then the writing. The plan comes from the sorted file list,
 * bundles.json and the atlas specs, and maps project paths to bundles and sprites to atlases;
 * without bundles.json it stays empty and each file becomes a loose resource. Writing goes into an
 * OutputStage folder, so an exception on the way drops that folder and leaves OUT alone. Bundles
 * are built in memory in a fixed order, because the bundle manifest needs the hashes of the others
 * and the version manifest needs the bundle manifest's own hash too.
 */
#include "tools/Pack.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/BuildSettings.h"
#include "base/Logger.h"
#include "content/BundleVersion.h"
#include "content/HotUpdate.h"
#include "content/ResEncoder.h"
#include "platform/core/JsonDepth.h"
#include "platform/io/Bundle.h"
#include "platform/io/Checksums.h"
#include "tools/OutputStage.h"
#include "tools/Signing.h"
#include "tools/SourceText.h"
#include "tools/ZipWriter.h"

namespace tavimoor::tools {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A bundle is built once and the same bytes go into each of these folders, so with the copy in
// data/ it is written four times.
constexpr const char* kPlatformFolders[] = {"Android", "IOS", "Windows"};
// The module the script host requires first, as the loader names it.
constexpr const char* kEntryModule = "Assets/LuaScript/LuaMain.lua.txt";

// The file is opened at its end, so tellg() gives the size to allocate before seeking back to
// read.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short read means the file shrank after its size was taken; a byte still waiting means it
    // grew. Either way the bytes could mix two states of the file.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()) || in.peek() != std::char_traits<char>::eof())
        throw std::runtime_error("cannot read " + file.string() + " (it changed while it was read)");
    return bytes;
}

// Every output file is written here: a file that is already in the stage may be a hard link to
// the current output (OutputStage), so it is replaced by a new file, never written in place.
void writeAll(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    // Removing drops only this name: a hard link in the current output keeps its content. Opening
    // the file for truncation without this step would empty that one as well.
    fs::remove(file);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because buffered bytes may fail to reach the disk only at the flush
    // that close() does.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A JSON source's text, refused when it nests deeper than the host would read it.
std::string readJsonText(const fs::path& file) {
    std::string text = readAll(file);
    // The depth is checked on the raw text, before a caller parses it; collectReferences also
    // relies on this, as it recurses once per nesting level.
    platform::CheckJsonDepth(text, "pack: " + file.string());
    return text;
}

json readJson(const fs::path& file) {
    // With exceptions switched off, the parser returns a discarded value for bad JSON, which is
    // turned into an error naming the file.
    json doc = json::parse(readJsonText(file), nullptr, false);
    if (doc.is_discarded()) throw std::runtime_error("pack: " + file.string() + " is not valid JSON");
    return doc;
}

// A JSON object whose keys must be unique (a parser keeps only the last of equal keys, which
// would drop a whole entry without a word).
json readJsonUniqueKeys(const fs::path& file, const std::string& shownName) {
    // The parser reports keys as it meets them, before equal ones collapse in the finished object.
    // Depth 1 means the keys of the outermost object, so keys nested deeper may repeat. With
    // {"ui.ab": [..], "ui.ab": [..]} the second insert fails and "ui.ab" is kept as the name to
    // report.
    std::set<std::string> keys;
    std::string repeated;
    const json::parser_callback_t noteKeys = [&](int depth, json::parse_event_t event, json& parsed) {
        if (depth == 1 && event == json::parse_event_t::key && !keys.insert(parsed.get<std::string>()).second &&
            repeated.empty())
            repeated = parsed.get<std::string>();
        // Returning true keeps the value; the callback only watches.
        return true;
    };
    json doc = json::parse(readJsonText(file), noteKeys, false);
    // Bad syntax is reported ahead of a repeated key, since the keys noted from a broken text may
    // be incomplete.
    if (doc.is_discarded()) throw std::runtime_error("pack: " + file.string() + " is not valid JSON");
    if (!repeated.empty())
        throw std::runtime_error("pack: " + shownName + ": \"" + Printable(repeated) + "\" is named twice");
    return doc;
}

// An asset path that the name tables can hold as one cell of one line.
void checkAssetName(const std::string& path, const std::string& where) {
    const std::string problem = NameProblem(path);
    if (!problem.empty())
        throw std::runtime_error("pack: " + where + "\"" + Printable(path) + "\" " + problem +
                                 "; asset paths must be UTF-8 without control or invisible characters");
}

// An asset's bytes as stored: texts scrambled, after making sure they are UTF-8, since scrambling
// reads them as text and would turn any other bytes into U+FFFD for good.
std::string assetBytes(const fs::path& src, const std::string& projectPath, const ResEncoder& encoder) {
    std::string bytes = readAll(src / projectPath);
    // The path alone decides whether an asset is text; other assets pass through byte for byte,
    // with no UTF-8 check.
    if (!ResEncoder::IsScrambledText(projectPath)) return bytes;
    const size_t bad = FirstInvalidUtf8(bytes);
    if (bad != std::string::npos)
        throw std::runtime_error("pack: " + Printable(projectPath) + " is not UTF-8 text (byte " + std::to_string(bad) +
                                 "); .txt assets are stored as scrambled text, so name a binary asset .bytes");
    return encoder.EncodeTxt(bytes);
}

// Every regular file below SRC/Assets, as project paths, sorted so that a re-pack writes the same
// files in the same order.
std::vector<std::string> projectFiles(const fs::path& src) {
    std::vector<std::string> files;
    const fs::path assets = src / "Assets";
    // A missing Assets folder gives an empty list here, and Pack then fails on the missing entry
    // module.
    if (!fs::is_directory(assets)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(assets)) {
        if (!entry.is_regular_file()) continue;
        // generic_string() puts '/' between the parts on each platform, which is the form the
        // globs and the entry module name use.
        files.push_back(fs::relative(entry.path(), src).generic_string());
        checkAssetName(files.back(), "the file ");
    }
    // Beyond stable output, this byte order is a precondition of the binary searches in matching()
    // and Pack().
    std::sort(files.begin(), files.end());
    return files;
}

// Compares whole path components, so "/a/bc" is not inside "/a/b", while a path counts as inside
// itself. Both paths must already be canonical, since ".." and symbolic links are not resolved
// here.
bool isInside(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// Names the host reserves for its own bundles.
bool isReservedName(const std::string& name) {
    // buildBundles writes its own files under these names, so a configured bundle with one of them
    // would collide with those in the same folders.
    return name == BundleVersion::kMainBundle || name == BundleVersion::kManifestBundle ||
           name == "gameversioninfo.ab" || name == "abnameinfo.ab" || name == "spriteatlasinfo.ab";
}

// The first two maps hold the same assignment seen from both sides and must be filled together. A
// file that no glob matches is in neither, which is how Pack knows to store it under resources/.
struct Plan {
    std::map<std::string, std::vector<std::string>> bundles;  // bundle -> sorted project paths
    std::map<std::string, std::string> bundleOf;              // project path -> bundle
    std::map<std::string, std::string> atlasTable;            // sprite path / tag.spriteatlas -> atlas
};

// The indexes of the files (sorted) that any of the globs matches, in order. A glob can match only
// the files that begin with its text before the first wildcard, and those stand together in the
// sorted list: each glob looks at its own range, not at every file, so a project of one bundle per
// folder packs in time near linear in the number of bundles.
std::vector<size_t> matching(const std::vector<std::string>& globs, const std::vector<std::string>& files) {
    std::vector<size_t> found;
    for (const std::string& glob : globs) {
        const std::string_view prefix = std::string_view(glob).substr(0, glob.find_first_of("*?"));
        auto file = std::lower_bound(files.begin(), files.end(), prefix,
                                     [](const std::string& f, std::string_view p) { return std::string_view(f) < p; });
        for (; file != files.end() && file->starts_with(prefix); ++file)
            if (GlobMatch(glob, *file)) found.push_back(static_cast<size_t>(file - files.begin()));
    }
    // Two globs of one bundle may match the same file. Without dropping the repeats, planBundles
    // would report that file as matched by two bundles, both of them this one. std::unique removes
    // only neighbours, so the sort has to come first.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

Plan planBundles(const fs::path& src, const std::vector<std::string>& files) {
    Plan plan;
    const json doc = readJsonUniqueKeys(src / "bundles.json", "bundles.json");
    if (!doc.is_object()) throw std::runtime_error("pack: bundles.json must be an object from bundle name to globs");
    for (const auto& [name, globs] : doc.items()) {
        // The name becomes a file name in the output and a cell in the name tables, so it has to
        // pass the rules for both.
        if (!hotupdate::IsSafeBundleName(name) || isReservedName(name) || !NameProblem(name).empty())
            throw std::runtime_error("pack: bundles.json: \"" + Printable(name) + "\" cannot be a bundle file name");
        // The name is compared with its lowered copy and refused if they differ, not lowered
        // silently, so a name in the output is spelled as in bundles.json.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower != name) throw std::runtime_error("pack: bundles.json: bundle names are lower case: \"" + name + "\"");
        if (!globs.is_array()) throw std::runtime_error("pack: bundles.json: \"" + name + "\" needs a list of globs");
        if (globs.empty())
            throw std::runtime_error("pack: bundles.json: \"" + name +
                                     "\" has an empty list of globs; give at least one, such as \"Assets/UI/**\"");
        std::vector<std::string> patterns;
        for (const auto& g : globs) {
            if (!g.is_string()) throw std::runtime_error("pack: bundles.json: \"" + name + "\": a glob must be text");
            patterns.push_back(g.get<std::string>());
        }
        // The entry is made before matching, so a bundle whose globs match nothing is still in the
        // plan and is built with no assets.
        std::vector<std::string>& assets = plan.bundles[name];
        for (const size_t i : matching(patterns, files)) {
            const std::string& file = files[i];
            // emplace leaves an existing entry alone, so on a clash it->second is the bundle that
            // took the file first. If "common.ab" and "ui.ab" both match a file, the message names
            // them in that order, as the JSON object iterates by sorted key.
            auto [it, added] = plan.bundleOf.emplace(file, name);
            if (!added) throw std::runtime_error("pack: " + file + " is matched by the bundles " + it->second + " and " + name);
            assets.push_back(file);
        }
    }

    const fs::path atlases = src / "atlases";
    if (fs::is_directory(atlases)) {
        std::vector<fs::path> specs;
        for (const auto& entry : fs::directory_iterator(atlases))
            if (entry.is_regular_file() && entry.path().extension() == ".json") specs.push_back(entry.path());
        // Directory order is unspecified; sorting keeps the choice of which faulty spec gets
        // reported the same from run to run.
        std::sort(specs.begin(), specs.end());
        for (const fs::path& spec : specs) {
            const json a = readJson(spec);
            if (!a.is_object() || !a.contains("atlas") || !a["atlas"].is_string() || !a.contains("sprites") ||
                !a["sprites"].is_array())
                throw std::runtime_error("pack: " + spec.string() + " needs \"atlas\" and \"sprites\"");
            const std::string atlas = a["atlas"].get<std::string>();
            // Being in bundleOf also proves that the atlas is one of the files listed from
            // SRC/Assets, so the path can be read below.
            if (!plan.bundleOf.contains(atlas))
                throw std::runtime_error("pack: " + spec.string() + ": the atlas " + atlas + " is in no bundle");
            const json atlasDoc = readJson(src / atlas);
            if (!atlasDoc.is_object() || !atlasDoc.contains("tag") || !atlasDoc["tag"].is_string())
                throw std::runtime_error("pack: the atlas " + atlas + " has no tag");
            // Listing a sprite twice for one atlas is harmless, but two atlases for one key would
            // make the lookup ambiguous, so that stops the pack.
            auto add = [&](const std::string& key) {
                checkAssetName(key, "atlases/" + Printable(spec.filename().string()) + ": ");
                auto [it, added] = plan.atlasTable.emplace(key, atlas);
                if (!added && it->second != atlas)
                    throw std::runtime_error("pack: " + key + " is listed in the atlases " + it->second + " and " + atlas);
            };
            // The tag gets a key of its own beside the sprites: a tag "UI" becomes the key
            // "UI.spriteatlas", pointing at the atlas path.
            add(atlasDoc["tag"].get<std::string>() + ".spriteatlas");
            for (const auto& sprite : a["sprites"]) {
                if (!sprite.is_string()) throw std::runtime_error("pack: " + spec.string() + ": a sprite must be a path");
                const std::string path = sprite.get<std::string>();
                const size_t slash = path.rfind('/');
                const size_t dot = path.rfind('.');
                // The last dot must come after the last slash. In "Assets/v1.2/coin" the dot is at
                // 9 and the slash at 11, so the dot belongs to a folder and the path is refused.
                if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                    throw std::runtime_error("pack: " + spec.string() + ": the sprite path " + path + " has no extension");
                add(path);
            }
        }
    }
    return plan;
}

// Project paths referenced by an asset: every {"asset": path} in templates, materials and atlases,
// and an atlas's texture.
void collectReferences(const json& node, std::set<std::string>& out) {
    if (node.is_object()) {
        for (const auto& [key, value] : node.items()) {
            // Only a string under these keys is a reference; an object or array there is searched
            // like any other value. Names found here may be no project path at all, and
            // dependencies() ignores those that no bundle owns.
            if ((key == "asset" || key == "texture") && value.is_string()) out.insert(value.get<std::string>());
            else collectReferences(value, out);
        }
    } else if (node.is_array()) {
        for (const auto& value : node) collectReferences(value, out);
    }
}

// Keeps dependencies() from reading and parsing assets such as images. The match is on the exact,
// case-sensitive ending.
bool carriesReferences(const std::string& path) {
    for (const char* ext : {".prefab", ".json", ".mat", ".spriteatlas", ".scene"})
        if (path.ends_with(ext)) return true;
    return false;
}

// Every bundle's dependencies, direct and indirect: direct ones in name order, each followed by its
// own (depth first), each named once, never the bundle itself.
std::map<std::string, std::vector<std::string>> dependencies(const fs::path& src, const Plan& plan) {
    std::map<std::string, std::set<std::string>> direct;
    for (const auto& [bundle, assets] : plan.bundles) {
        // Creates the entry even if no reference follows, so that a bundle without dependencies
        // still gets an empty list in the result.
        direct[bundle];
        for (const std::string& asset : assets) {
            if (!carriesReferences(asset)) continue;
            const json doc = json::parse(readJsonText(src / asset), nullptr, false);
            // An asset with one of these endings that is not JSON adds no dependencies and does
            // not stop the pack, unlike a broken atlas spec.
            if (doc.is_discarded()) continue;
            std::set<std::string> refs;
            collectReferences(doc, refs);
            for (std::string ref : refs) {
                // A sprite is served through its atlas, so the dependency goes to the atlas's
                // bundle. If "ui.ab" refers to Assets/UI/Icons/coin.png and the table maps that to
                // an atlas in "atlas.ab", then "ui.ab" depends on "atlas.ab". The loop variable is
                // a copy because it is replaced here.
                if (auto atlas = plan.atlasTable.find(ref); atlas != plan.atlasTable.end()) ref = atlas->second;
                auto owner = plan.bundleOf.find(ref);
                if (owner != plan.bundleOf.end() && owner->second != bundle) direct[bundle].insert(owner->second);
            }
        }
    }
    std::map<std::string, std::vector<std::string>> all;
    for (const auto& [bundle, deps] : direct) {
        std::vector<std::string>& list = all[bundle];
        // Starting with the bundle itself keeps it out of its own list and ends cycles. With a
        // needing b and c, b needing d, and d needing a, the list for a is b, d, c.
        std::set<std::string> seen{bundle};
        std::function<void(const std::string&)> visit = [&](const std::string& b) {
            for (const std::string& d : direct[b]) {
                if (!seen.insert(d).second) continue;
                list.push_back(d);
                visit(d);
            }
        };
        visit(bundle);
    }
    return all;
}

// Rows come out in key order, because the map is sorted. Nothing is escaped: the name checks made
// while planning keep tabs and line breaks out of the cells.
std::string tableText(const char* header, const std::map<std::string, std::string>& rows) {
    std::string text = header;
    text += '\n';
    for (const auto& [key, value] : rows) text += key + '\t' + value + '\n';
    return text;
}

struct BuiltBundle {
    std::string name;
    std::string file;  // prefixed bytes, as stored
    // The checksum and hash leave out the prefix, while the size in the version manifest counts
    // it, being taken from the stored bytes.
    uint32_t crc = 0;  // of the plain bundle
    Hash128 hash;
};

BuiltBundle build(const std::string& name, std::string plain, const ResEncoder& encoder) {
    const uint64_t prefix = encoder.BundlePrefixLength();
    // append() would quietly copy fewer bytes from a short bundle, leaving a prefix that is not as
    // long as the settings say.
    if (plain.size() < prefix)
        throw std::runtime_error("pack: the bundle " + name + " (" + std::to_string(plain.size()) +
                                 " bytes) is shorter than the bundle prefix of " + std::to_string(prefix) + " bytes");
    BuiltBundle b;
    b.name = name;
    b.crc = platform::Crc32(plain);
    b.hash = platform::ContentHash(plain);
    // With a prefix of 8 and a plain bundle of 100 bytes, the file has 108 bytes: the first 8,
    // then all 100 again.
    b.file.reserve(plain.size() + prefix);
    b.file.append(plain, 0, prefix);
    b.file += plain;
    return b;
}

// The revision travels inside the manifest bundle, so the signature covers it.
std::string manifestBundle(const std::vector<BuiltBundle>& bundles, bool packaged, int32_t revision) {
    // The result goes out without passing through build(), so it has no prefix. The caller makes
    // it twice from the same bundles, and the two differ only in the packaged flag.
    BundleVersion::VersionDic dic;
    for (const BuiltBundle& b : bundles)
        dic.insert(b.name, {b.hash, b.crc, packaged, static_cast<int64_t>(b.file.size())});
    return BuildZip({{BundleVersion::kManifestAsset, BundleVersion::ToText(dic, "\n")},
                     {BundleVersion::kRevisionAsset, std::to_string(revision) + "\n"}});
}

void buildBundles(const fs::path& src, const fs::path& out, const Plan& plan, const BuildSettings& settings,
                  const ResEncoder& encoder, const ManifestSigner* signer) {
    const auto deps = dependencies(src, plan);
    std::vector<BuiltBundle> bundles;
    bundles.push_back(build("abnameinfo.ab",
                            BuildZip({{"Assets/ABNameInfo.txt", tableText("AssetPath\tBundleName", plan.bundleOf)}}), encoder));
    bundles.push_back(build("spriteatlasinfo.ab",
                            BuildZip({{"Assets/SpriteAtlasInfo.txt", tableText("SpritePath\tAtlasPath", plan.atlasTable)}}),
                            encoder));
    for (const auto& [bundle, assets] : plan.bundles) {
        std::vector<ZipEntry> entries;
        for (const std::string& asset : assets) entries.push_back({asset, assetBytes(src, asset, encoder)});
        bundles.push_back(build(bundle, BuildZip(entries), encoder));
    }
    // The bundle manifest lists every bundle with its hash, so it changes whenever one does.
    std::vector<platform::BundleManifest::Entry> manifest;
    for (const BuiltBundle& b : bundles) {
        // The two name tables are not part of the plan, so they have no dependency entry and get
        // an empty list.
        auto d = deps.find(b.name);
        manifest.push_back({b.name, d != deps.end() ? d->second : std::vector<std::string>{}, b.hash.ToString()});
    }
    const std::string manifestJson = platform::BundleManifest(manifest).ToJson();
    // Inserted after the manifest is made, as the manifest cannot contain its own hash. It is in
    // the list before manifestBundle() runs, so the version manifest does cover it.
    bundles.insert(bundles.begin(), build(BundleVersion::kMainBundle,
                                          BuildZip({{std::string(platform::Bundle::kManifestAssetName), manifestJson}}), encoder));

    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    const fs::path remoteRoot = out / "hotupdate" / "AssetBundles";
    const fs::path versionRoot = remoteRoot / std::to_string(settings.Version);
    for (size_t i = 0; i < bundles.size(); ++i) {
        const BuiltBundle& b = bundles[i];
        writeAll(out / "data" / b.name, b.file);
        for (const char* folder : kPlatformFolders) writeAll(versionRoot / folder / b.name, b.file);
        if (terminal)
            std::printf("pack: [%zu/%zu] %s %zu bytes\n", i + 1, bundles.size(), b.name.c_str(), b.file.size());
    }
    writeAll(out / "data" / BundleVersion::kManifestBundle, manifestBundle(bundles, true, settings.Revision));
    const std::string remote = manifestBundle(bundles, false, settings.Revision);
    for (const char* folder : kPlatformFolders) {
        writeAll(versionRoot / folder / BundleVersion::kManifestBundle, remote);
        const fs::path sig = versionRoot / folder / (std::string(BundleVersion::kManifestBundle) + ".sig");
        // Unless --clean was given, the stage starts with the old output, which may hold a
        // signature of an earlier manifest. An unsigned pack has to remove it, since it would not
        // match the new bytes; removing a missing file is no error.
        if (signer != nullptr) writeAll(sig, signer->Sign(remote));
        else fs::remove(sig);
    }
    // Signed like the manifests: a forged version makes the next start drop the downloaded content.
    const std::string gameVersion = BuildZip({{"Assets/GameVersionInfo.txt", std::to_string(settings.Version) + "\n"}});
    // Stored above the version folders, since it tells which version is current, and written as a
    // plain zip without the bundle prefix.
    writeAll(remoteRoot / "gameversioninfo.ab", gameVersion);
    if (signer != nullptr) writeAll(remoteRoot / "gameversioninfo.ab.sig", signer->Sign(gameVersion));
    else fs::remove(remoteRoot / "gameversioninfo.ab.sig");
    if (terminal) std::fflush(stdout);
}

}  // namespace

void Pack(const PackRequest& request) {
    std::error_code ec;
    if (!fs::is_directory(request.src, ec)) throw std::runtime_error("pack: no source folder " + request.src.string());
    // Symbolic links are resolved so that the containment test below compares real locations. The
    // weak form accepts an OUT that does not exist yet.
    const fs::path src = fs::weakly_canonical(request.src);
    fs::path out = fs::weakly_canonical(fs::absolute(request.out));
    if (!out.has_filename()) out = out.parent_path();  // "OUT/"
    if (!out.has_filename() || out == out.root_path()) throw std::runtime_error("pack: OUT cannot be " + out.string());
    // The commit removes the previous OUT, which would take a SRC inside it along. Equal paths
    // fail this test too.
    if (isInside(src, out) || isInside(out, src))
        throw std::runtime_error("pack: SRC and OUT must not contain each other");

    // Everything is read and checked before anything is written.
    std::vector<std::string> warnings;
    const BuildSettings settings = BuildSettings::Load(src / "build.json", &warnings);
    for (const std::string& w : warnings) Logger::LogWarning("pack: " + w);
    const ResEncoder encoder({settings.TextKey, settings.BundlePrefixLength});
    const std::vector<std::string> files = projectFiles(src);
    if (!std::binary_search(files.begin(), files.end(), std::string(kEntryModule)))
        throw std::runtime_error("pack: " + src.string() + " has no entry module " + kEntryModule +
                                 " (a run starts with require(\"LuaMain\"))");
    // Without bundles.json the atlas specs are not read either, as planBundles handles both.
    const bool bundled = fs::is_regular_file(src / "bundles.json");
    const Plan plan = bundled ? planBundles(src, files) : Plan{};
    std::unique_ptr<ManifestSigner> signer;
    if (!request.signKey.empty()) {
        // The signer is made before the stage, so a bad key fails before the output folder is
        // touched. Its constructor leaves out the "pack: " prefix, which is added here.
        try {
            signer = std::make_unique<ManifestSigner>(request.signKey);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(std::string("pack: ") + e.what());
        }
        if (!settings.HotUpdatePublicKey.empty() && settings.HotUpdatePublicKey != signer->PublicKeyHex())
            throw std::runtime_error("pack: the signing key does not match HotUpdatePublicKey in build.json");
    }

    if (!settings.HotUpdateURL.empty() && settings.HotUpdatePublicKey.empty())
        std::fprintf(stderr, "pack: warning: build.json sets HotUpdateURL but no HotUpdatePublicKey; hosts refuse unsigned "
                             "hot updates unless \"AllowUnsignedHotUpdate\" is true\n");

    // Everything is written into a new folder that replaces OUT only when all of it is there.
    // Without --clean it starts with OUT's files, so files this pack does not write stay.
    OutputStage stage(out, !request.clean);
    const fs::path& next = stage.Path();
    fs::create_directories(next / "resources");
    // The marker may have come along from the old output, but the resources written below are in
    // packed form.
    fs::remove(next / kEditorFormMarker);
    fs::create_directories(next / "data");

    for (const std::string& projectPath : files) {
        // Bundled files are stored only inside their bundle; the rest keep their project path
        // under resources/.
        if (plan.bundleOf.contains(projectPath)) continue;
        writeAll(next / "resources" / projectPath, assetBytes(src, projectPath, encoder));
    }
    if (bundled) buildBundles(src, next, plan, settings, encoder, signer.get());
    writeAll(next / "build.json", settings.ToJson());
    // Must stay the last step: until it runs, leaving this function by an exception makes the
    // stage's destructor discard the new folder.
    stage.Commit();
}

}  // namespace tavimoor::tools
