#pragma once
// The host's own copy of the localized text table, for the current language only. While the game
// runs the scripts own the texts (LuaManager::luaGetTextLanguage); this copy serves the design-time
// preview inside the authoring editor, where no scripts run. Nothing in the host loads it: whoever
// needs it calls LoadAllConfig (or LoadTextLanguageCfg) before the first GetTextLanguage.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/world/Component.h"
#include "proto/pb_game.pb.h"

namespace tavimoor {

class ConfigManager : public platform::Component {
public:
    // Looks up by std::string_view without building a key string.
    struct TextIdHash {
        using is_transparent = void;
        size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    using TextMap = std::unordered_map<std::string, pb_game::CfgTextLanguage, TextIdHash, std::equal_to<>>;

    static constexpr std::string_view kTextLanguagePath = "Assets/RawResources/Config/TextLanguage.txt";
    // Tables LoadAllConfig must load: only the localized text table.
    static constexpr int32_t MaxLoadCount = 1;

    ConfigManager();
    ~ConfigManager() override;
    std::string_view typeName() const override { return "ConfigManager"; }

    // Set when the manager is created.
    static ConfigManager* Instance() { return instance_; }

    // Tables LoadAllConfig has loaded.
    int32_t CurLoadIndex() const { return curLoadIndex_; }
    void SetCurLoadIndex(int32_t count) { curLoadIndex_ = count; }

    // Loads the tables once: returns at once when CurLoadIndex already equals MaxLoadCount. A failed
    // load is logged, not raised; afterwards CurLoadIndex is MaxLoadCount either way.
    void LoadAllConfig();
    // (Re)loads textLanguageCfgDic for the current language from the localized text table. A missing or
    // empty table leaves the map as it was. A repeated id throws std::runtime_error after the rows
    // before it were stored.
    static void LoadTextLanguageCfg();
    // The text of `Id` in the loaded language, or `Id` itself (unchanged) when the map lacks it. With
    // arguments, "{n}" is replaced by args[n] and "{{", "}}" stand for single braces; a malformed
    // placeholder or a missing argument throws std::runtime_error. Then every backslash-n pair becomes
    // a line feed and every backslash-t pair a tab (argument texts included).
    static std::string GetTextLanguage(std::string_view Id, std::span<const std::string> args = {});

    // The loaded texts of the current language; shared by the whole process.
    static inline TextMap textLanguageCfgDic;
    // Row and cell of the text table being read, for the load error message.
    static inline int32_t text_readLine = 0;
    static inline int32_t text_readIndex = 0;

private:
    static inline ConfigManager* instance_ = nullptr;
    int32_t curLoadIndex_ = 0;
};

}  // namespace tavimoor
