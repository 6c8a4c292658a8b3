// Configuration: the table reader scripts read every gameplay table with. Rows and the parsers'
// results reach scripts as host arrays (a[i] from 0, .Length); GetLine's array is the stored row.
#include "config/ConfigReader.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

void RegisterConfig(bind::Module& host) {
    using R = ConfigReader;
    host.Class<R>("ConfigReader")
        .Constructor<>()
        .Function("GetLine", &R::GetLine)
        .Function("GetCell", &R::GetCell)
        .Function("GetCellInfoCombine1", [](R&, std::string_view s) { return R::GetCellInfoCombine1(s); })
        .Function("GetCellInfoCombine2", [](R&, std::string_view s) { return R::GetCellInfoCombine2(s); })
        .Function("GetCellInfoCombine3", [](R&, std::string_view s) { return R::GetCellInfoCombine3(s); })
        .Function("GetCellInfoCombine4", [](R&, std::string_view s) { return R::GetCellInfoCombine4(s); })
        .Function("GetCellInfoCombine5", [](R&, std::string_view s) { return R::GetCellInfoCombine5(s); })
        .Function("Clear", &R::Clear)
        .Function("ReadConfig", &R::ReadConfig)
        .Function("ReadConfig_Editor", &R::ReadConfig_Editor)
        .Property("LineCount", &R::LineCount)
        .Field("configPath", &R::configPath);
}

}  // namespace tavimoor::surface
