#pragma once
// `tavimoor new DIR`: writes a minimal game source tree that `tavimoor pack` and `tavimoor run`
// play as it is: the entry module and two more script modules, build.json with every build
// setting, a table, the text table, and bundles.json with one bundle.
#include <filesystem>

namespace tavimoor::tools {

// DIR must not exist or be an empty folder. Throws std::runtime_error with a one-line reason;
// nothing is written then.
void NewProject(const std::filesystem::path& dir);

}  // namespace tavimoor::tools
