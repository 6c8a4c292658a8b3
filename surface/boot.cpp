// Start-up, files and helpers: GameMain, GameVersion, FileHelper, Helper, Logger, and the endpoint
// list they hand out.
#include "base/FileHelper.h"
#include "base/Helper.h"
#include "base/IPConfig.h"
#include "base/Logger.h"
#include "boot/GameMain.h"
#include "boot/GameVersion.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

namespace {

template <class Views>
std::vector<std::string> copyAll(const Views& views) {
    return {views.begin(), views.end()};
}

// Logger takes any value and writes its text form, as tostring would.
template <void (*Write)(std::string_view)>
int logAny(lua_State* L) {
    luaL_checkany(L, 1);
    size_t len = 0;
    const char* text = luaL_tolstring(L, 1, &len);
    Write(std::string_view(text, len));
    return 0;
}

int isNull(lua_State* L) {
    lua_pushboolean(L, bind::IsNullObject(L, 1));
    return 1;
}

}  // namespace

void RegisterBoot(bind::Module& host) {
    using Main = GameMain;
    host.Class<Main>("GameMain")
        .Base<platform::Component>()
        .StaticProperty("Instance", &Main::Instance)
        .StaticFunction("CompareLanguage", &Main::CompareLanguage)
        .StaticProperty("Language", &Main::Language, &Main::SetLanguage)
        .StaticProperty("UseEditorResDecodeTest", &Main::UseEditorResDecodeTest, &Main::SetUseEditorResDecodeTest)
        .StaticProperty("DebugShow", &Main::DebugShow, &Main::SetDebugShow)
        .Function("GetLanguageByInt", &Main::GetLanguageByInt)
        .Function("ReStart", &Main::ReStart)
        .Field("LoginId", &Main::LoginId)
        .Property("ResLoadType", &Main::ResLoadType, &Main::SetResLoadType)
        .Property("EditorMode", &Main::EditorMode, &Main::SetEditorMode)
        .Property("OpenBGM", &Main::OpenBGM, &Main::SetOpenBGM)
        .Property("OpenSE", &Main::OpenSE, &Main::SetOpenSE)
        .Field("IpCfg", &Main::IpCfg)
        .Field("IpIndex", &Main::IpIndex)
        .Property("HotUpdateURL", &Main::HotUpdateURL, &Main::SetHotUpdateURL)
        .Property("bUseEditorHotUpdateTest", &Main::bUseEditorHotUpdateTest, &Main::SetbUseEditorHotUpdateTest);
    host.Enum<Main::eEditorMode>("GameMain.eEditorMode", {{"Close", Main::eEditorMode::Close}});
    host.Enum<Main::eResLoadType>("GameMain.eResLoadType", {{"Resource", Main::eResLoadType::Resource},
                                                           {"Bundle", Main::eResLoadType::Bundle},
                                                           {"Auto", Main::eResLoadType::Auto}});

    host.Class<GameVersion>("GameVersion")
        .Base<platform::Component>()
        .StaticProperty("Instance", &GameVersion::Instance)
        .Property("Version", &GameVersion::Version, &GameVersion::SetVersion)
        .Field("TimeOut", &GameVersion::TimeOut);

    host.Class<FileHelper>("FileHelper")
        .StaticFunction("WriteFile", [](const std::string& fileName, const std::string& fileS) { FileHelper::WriteFile(fileName, fileS); })
        .StaticFunction("WriteFile", [](const std::string& fileName, const std::vector<uint8_t>& fileData) {
            FileHelper::WriteFile(fileName, std::string_view(reinterpret_cast<const char*>(fileData.data()), fileData.size()));
        })
        .StaticFunction("ReadFile", &FileHelper::ReadFile)
        .StaticFunction("DeleteFile", &FileHelper::DeleteFile)
        .StaticFunction("HasFile", &FileHelper::HasFile);

    host.Class<Helper>("Helper")
        .StaticFunction("SaveFile", [](const std::string& path, const std::string& data) { Helper::SaveFile(path, data); })
        .StaticFunction("LoadFile", &Helper::LoadFile)
        .StaticFunction("GetFiles", [](const std::string& path, const std::string& pattern) { return Helper::GetFiles(path, pattern); })
        .StaticFunction("GetLines", [](std::string_view s) { return copyAll(Helper::GetLines(s).items); })
        .StaticFunction("GetCells", [](std::string_view s) { return copyAll(Helper::GetCells(s)); })
        .StaticFunction("Parse", &Helper::Parse)
        .StaticFunction("TimeShow1", bind::Overload<std::string(int32_t)>(&Helper::TimeShow1))
        .StaticFunction("GetSystemUptimeInSecond", &Helper::GetSystemUptimeInSecond)
        .RawStaticFunction("IsNull", &bind::Guarded<isNull>)
        .Constant("minuteSeconds", Helper::minuteSeconds)
        .Constant("hourSeconds", Helper::hourSeconds)
        .Constant("daySeconds", Helper::daySeconds);

    host.Class<Logger>("Logger")
        .RawStaticFunction("Log", &bind::Guarded<logAny<&Logger::Log>>)
        .RawStaticFunction("LogWarning", &bind::Guarded<logAny<&Logger::LogWarning>>)
        .RawStaticFunction("LogError", &bind::Guarded<logAny<&Logger::LogError>>)
        .Constant("Open_Log", Logger::Open_Log);

    // Reached reflectively by scripts that pick an endpoint from GameMain.IpCfg.
    host.Class<IPDetail>("IPDetail").Field("name", &IPDetail::name).Field("ip", &IPDetail::ip).Field("port", &IPDetail::port);
    host.Class<IPConfig>("IPConfig")
        .Constructor<>()
        .Function("Add", &IPConfig::Add)
        .Function("GetIP", [](const IPConfig& c, int32_t idx) { return c.GetIP(idx); })
        .Function("GetIP", [](const IPConfig& c, const std::string& name) -> std::shared_ptr<IPDetail> {
            const IPDetail* d = c.GetIP(name);
            return d ? std::make_shared<IPDetail>(*d) : nullptr;
        })
        .Function("GetDescription_AllIp", &IPConfig::GetDescription_AllIp)
        .Property("Count", [](const IPConfig& c) { return static_cast<int32_t>(c.detailList.size()); });
}

}  // namespace tavimoor::surface
