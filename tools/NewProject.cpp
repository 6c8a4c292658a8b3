/*
 * Creates the starting source tree of a game from texts held as constants here, plus two editor
 * files handed in by the caller. NewProject checks the target folder, draws a text key, turns it
 * into build settings, pairs each relative path with its contents and writes the pairs in order;
 * if a write fails it clears the folder again and passes the error on. The constants depend on one
 * another through asset paths, module names, text ids, widget names and column numbers, so a
 * change to one usually has to be carried into the others.
 */
#include "tools/NewProject.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/BuildSettings.h"

namespace tavimoor::tools {

namespace fs = std::filesystem;

namespace {

// The window is registered under "Welcome" before Show asks for that name, and Injection fills
// parts with the keys title, cats and motd, which must match the injectionList in kWelcomeWindow.
// The asset paths must match the entries in NewProject's file list. The raw string needs its lua
// delimiter: the script contains a closing parenthesis followed by a quote, at "frames)", which
// would end a plain raw string early.
const char* const kLuaMain = R"lua(-- The entry module. The host runs it once, then calls LuaMain.InitAndRun; LuaMain.Update runs
-- every frame. Host types are reached through the global table Host (see docs/scripting.md).
local Texts = require("CfgTextLanguage")
local Cats = require("game.Cats")

LuaMain = {}

local frames = 0

function LuaMain.InitAndRun()
    -- Binds CfgTextLanguage.GetTextLanguageForHost as the host's text lookup.
    Host.LuaManager.Instance:AfterInitAllCode()
    Host.Logger.Log(Texts.Get("Welcome"))
    local lines = {}
    for _, cat in ipairs(Cats.Load()) do
        lines[#lines + 1] = cat.name .. " likes " .. cat.food
        Host.Logger.Log(lines[#lines])
    end
    -- A text asset packed into the bundle ui.ab (see bundles.json).
    local motd = Host.ResourceManager.LoadText("Assets/UI/Motd.txt").text
    Host.Logger.Log(motd)

    -- The welcome window (Assets/UI/Welcome.prefab) on the middle layer of the UI root; its
    -- LuaBehaviour hands over the texts it names.
    local ui = Host.UIManager.Instance
    ui:Register(Host.UIManager.sUIInfo("Welcome", "Assets/UI/Welcome.prefab", Host.UIManager.eCanvasLayer.Middle))
    local parts = {}
    ui:Show("Welcome").gameObject:GetComponent("LuaBehaviour"):Injection(parts)
    parts.title.text = Texts.Get("Welcome")
    parts.cats.text = table.concat(lines, "\n")
    parts.motd.text = motd
end

function LuaMain.Update()
    frames = frames + 1
end

function LuaMain.OnShutdown()
    Host.Logger.Log(Texts.Get("Goodbye") .. " (" .. frames .. " frames)")
end
)lua";

// A window that fills its canvas: a title at the top, the cats in the middle, the message of the
// day at the bottom (texts set by LuaMain).
const char* const kWelcomeWindow = R"json({ "name": "Welcome", "transform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "components": [
    {"type": "Image", "fields": {"color": [0.93, 0.96, 0.9]}},
    {"type": "UIBase"},
    {"type": "LuaBehaviour", "fields": {"injectionList": [
      {"type": "EText", "name": "title", "obj": {"ref": "Welcome/Title"}},
      {"type": "EText", "name": "cats", "obj": {"ref": "Welcome/Cats"}},
      {"type": "EText", "name": "motd", "obj": {"ref": "Welcome/Motd"}}]}}],
  "children": [
    { "name": "Title", "transform": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                     "anchoredPosition": [0, -40], "sizeDelta": [-40, 80]},
      "components": [{"type": "Text", "fields": {"fontSize": 24, "alignment": "MiddleCenter", "color": [0.2, 0.35, 0.15]}}]},
    { "name": "Cats", "transform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -280]},
      "components": [{"type": "Text", "fields": {"fontSize": 24, "alignment": "MiddleCenter"}}]},
    { "name": "Motd", "transform": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                    "anchoredPosition": [0, 40], "sizeDelta": [-40, 60]},
      "components": [{"type": "Text", "fields": {"fontSize": 20, "alignment": "MiddleCenter", "color": [0.4, 0.4, 0.4]}}]}]}
)json";

// The column is the language number plus 1: English, 2, reads column 3 of kTextTable, and Korean,
// 4, reads column 5, which is empty for "Welcome", so column 3 is taken instead. Row 0 is the
// header and is skipped. load() starts from an empty table, so rows deleted from the file
// disappear on a reload; if the table can't be read, Get returns the id itself.
const char* const kTextModule = R"lua(-- The game's texts, read from the text table: column 0 is the text id, column 1 + language number
-- the text in that language (Host.GameMain.Language; 2 is English, taken when a cell is empty).
CfgTextLanguage = {}

local TABLE = "Assets/RawResources/Config/TextLanguage.txt"
local texts = {}

local function load()
    texts = {}
    local reader = Host.ConfigReader()
    if not reader:ReadConfig(TABLE) then return end
    local column = Host.GameMain.Language + 1
    for row = 1, reader.LineCount - 1 do
        local text = reader:GetCell(row, column)
        if text == "" then text = reader:GetCell(row, 3) end
        texts[reader:GetCell(row, 0)] = text
    end
end
load()

-- `run --watch` changed something: read the texts again when it was their table.
function CfgTextLanguage.OnReload(paths)
    for _, path in ipairs(paths) do
        if path == TABLE then load() end
    end
end

function CfgTextLanguage.Get(id)
    return texts[id] or id
end

-- The host asks for texts it shows itself (the day word of Helper.TimeShow1, text components).
function CfgTextLanguage.GetTextLanguageForHost(id)
    return CfgTextLanguage.Get(id)
end

return CfgTextLanguage
)lua";

// The column numbers follow the header of kCatsTable: 0 is Id, 1 is Name, 2 is Food, so row 1
// becomes "Mochi likes fish" in LuaMain. An unreadable table gives an empty list, never nil, so
// the ipairs loop there simply does nothing.
const char* const kCatsModule = R"lua(-- The cats of the table Cats.txt: one row per cat after the header row.
local Cats = {}

function Cats.Load()
    local reader = Host.ConfigReader()
    local cats = {}
    if not reader:ReadConfig("Assets/RawResources/Config/Cats.txt") then return cats end
    for row = 1, reader.LineCount - 1 do
        cats[#cats + 1] = {
            id = Host.Helper.Parse(reader:GetCell(row, 0)),
            name = reader:GetCell(row, 1),
            food = reader:GetCell(row, 2),
        }
    end
    return cats
end

return Cats
)lua";

// Tab-separated, CR LF line ends, a header row first.
const char* const kCatsTable = "Id\tName\tFood\r\n1\tMochi\tfish\r\n2\tTofu\tchicken\r\n";
// Every row has ten tabs for its eleven columns. Empty cells keep their tabs, because dropping one
// would shift the later languages into the wrong column. Arabic is language 7, so it reads column
// 8, which is empty in each row and falls back to the English text. "Welcome" and "Goodbye" are
// the ids LuaMain asks for.
const char* const kTextTable =
    "Id\tChineseSimplified\tChineseTraditional\tEnglish\tJapanese\tKorean\tGerman\tFrench\tArabic\tSpain\tPortugal\r\n"
    "天\t天\t天\td\t日\t일\tT\tj\t\td\td\r\n"
    "Welcome\t欢迎来到猫咪公园\t歡迎來到貓咪公園\tWelcome to the cat park\t\t\tWillkommen im Katzenpark\tBienvenue au parc des chats\t\t\t\r\n"
    "Goodbye\t再见\t再見\tGoodbye\t\t\tAuf Wiedersehen\tAu revoir\t\t\t\r\n";

// The pattern takes in both files written under Assets/UI, Motd.txt and Welcome.prefab, and also
// files in deeper folders, since a double star crosses '/'.
const char* const kBundles = R"lua({
  "ui.ab": ["Assets/UI/**"]
}
)lua";

// A Lua language server reads the host's types from annotations/; script modules end in .lua.txt,
// which an editor has to be told are Lua.
const char* const kLuarc = R"lua({
  "runtime.version": "Lua 5.3",
  "workspace.library": ["annotations"],
  "diagnostics.globals": ["LuaMain", "CfgTextLanguage"]
}
)lua";

// Markdown, despite the lua delimiter, which only marks the ends of the raw string. It names files
// and modules of the tree, so it has to follow changes to the file list in NewProject.
const char* const kReadme = R"lua(# A Tavimoor game

    tavimoor pack . ../content && tavimoor run --content ../content --dt 0.02 --frames 100

- `Assets/LuaScript/LuaMain.lua.txt`: the entry module; `require("game.Cats")` loads
  `Assets/LuaScript/game.Cats.lua.txt`.
- `Assets/RawResources/Config/`: tables (tab-separated, CR LF), `TextLanguage.txt` the texts.
- `Assets/UI/`: assets packed into the bundle `ui.ab` (`bundles.json`): the welcome window
  `Welcome.prefab` that `LuaMain` opens, and the message of the day it shows.
- `build.json`: the build settings, every key listed in the host's docs/content.md.
- `.luarc.json` and `annotations/Host.lua`: the host's types for a Lua language server (tell the
  editor that `*.lua.txt` files are Lua); `.luacheckrc`: its globals for
  `luacheck Assets/LuaScript/*.lua.txt`, which reports a misspelt `Host` member. For a newer host:
  `tavimoor surface --annotations annotations && mv annotations/.luacheckrc .luacheckrc`.
)lua";

// A fresh scrambling key per project: printable ASCII, so below U+0400 as the key must be.
std::string randomTextKey() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // Both bounds are inclusive and sizeof counts the terminating NUL: 62 characters give a size
    // of 63, so the last index is 63 - 2 = 61. Subtracting only 1 would let the NUL into the key.
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    std::string key;
    for (int i = 0; i < 24; ++i) key += kAlphabet[pick(device)];
    return key;
}

void writeFile(const fs::path& file, const std::string& bytes) {
    // Also creates the project folder itself when it is missing, since the parent of the first
    // file, build.json, is that folder.
    fs::create_directories(file.parent_path());
    // Binary mode keeps the bytes as given; text mode on Windows would turn the CR LF of the
    // tables into CR CR LF.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, because buffered bytes may only fail to reach the disk at this
    // point. A file that could not be opened is caught by the same check, as the stream has
    // already failed.
    out.close();
    if (!out) throw std::runtime_error("new: cannot write " + file.string());
}

}  // namespace

// The key is a parameter, so the random draw stays with the caller. Fields not set here keep the
// defaults of BuildSettings.
BuildSettings NewBuildSettings(std::string textKey) {
    BuildSettings settings;
    settings.TextKey = std::move(textKey);
    settings.BundlePrefixLength = 16;
    settings.ApplicationVersion = "1.0.0";
    return settings;
}

// The emptiness check must stay ahead of the first write: the cleanup after a failure deletes
// every entry in dir, which is only right if none were there before.
void NewProject(const fs::path& dir, const EditorFiles& editor) {
    std::error_code ec;
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec)) throw std::runtime_error("new: " + dir.string() + " exists and is not a folder");
        // With an error code is_empty returns false on failure, so a folder that can't be listed
        // is refused here too, with the same one-line message.
        if (!fs::is_empty(dir, ec)) throw std::runtime_error("new: " + dir.string() + " is not empty");
    }
    const BuildSettings settings = NewBuildSettings(randomTextKey());
    // Paths are relative to dir and use '/', which fs::path accepts on every platform. Each text
    // is copied into a std::string, so constants and generated contents are written the same way.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"build.json", settings.ToJson()},
        {"bundles.json", kBundles},
        {"README.md", kReadme},
        {"Assets/LuaScript/LuaMain.lua.txt", kLuaMain},
        {"Assets/LuaScript/CfgTextLanguage.lua.txt", kTextModule},
        {"Assets/LuaScript/game.Cats.lua.txt", kCatsModule},
        {"Assets/RawResources/Config/Cats.txt", kCatsTable},
        {"Assets/RawResources/Config/TextLanguage.txt", kTextTable},
        {"Assets/UI/Motd.txt", "The park opens at dawn."},
        {"Assets/UI/Welcome.prefab", kWelcomeWindow},
        {".luarc.json", kLuarc},
        {".luacheckrc", editor.luacheckrc},
        {"annotations/Host.lua", editor.annotations},
    };
    // The cleanup copies the directory listing into a vector before removing anything, because
    // deleting entries during the iteration leaves it unspecified whether the iterator still sees
    // them.
    try {
        for (const auto& [path, bytes] : files) writeFile(dir / path, bytes);
    } catch (...) {
        // DIR was missing or empty: what this call wrote is all there is to take back.
        for (const fs::path& entry : std::vector<fs::path>(fs::directory_iterator(dir, ec), fs::directory_iterator()))
            fs::remove_all(entry, ec);
        // Rethrows the original error, so the caller learns which file could not be written.
        // Failed removals go into ec and do not replace it.
        throw;
    }
}

}  // namespace tavimoor::tools
