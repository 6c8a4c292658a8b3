#pragma once
// Which of the two sources answers a localized-text lookup. While the game runs the scripts own the
// texts (LuaManager::luaGetTextLanguage); inside the authoring editor with no script environment (a
// design-time preview) the configuration manager's copy of the table answers instead. The text
// components follow this one rule, and so does every text asked for through RunSettings (such as
// Helper::TimeShow1's day word) once the boot sequence installs it there.
#include <string>

namespace tavimoor {

// Inside the authoring editor, with no script environment.
bool IsDesignTimePreview();

// The text of `id` from the source above. Outside the preview it needs the scripts' text function
// and throws std::runtime_error while none is bound.
std::string LocalizedText(const std::string& id);

}  // namespace tavimoor
