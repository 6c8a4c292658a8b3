// The boot sequence as scripts see it: GameMain with its modes, GameVersion with its content
// version check, and the InitData component (reached reflectively).
#include "boot/GameMain.h"
#include "boot/GameVersion.h"
#include "boot/InitData.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

void RegisterBoot(bind::Module& host) {
    using Main = GameMain;
    // Members bound with a getter and a setter run that setter on assignment; LoginId, IpCfg and
    // IpIndex are bound as plain fields, so assigning them only stores the value. Instance has a
    // getter alone, so scripts cannot replace it.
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
    // Names are listed by hand while the numbers come from the C++ enumeration, so reordering the
    // enumeration needs no change here, but a new member stays unknown to scripts until it is
    // added.
    host.Enum<Main::eResLoadType>("GameMain.eResLoadType", {{"Resource", Main::eResLoadType::Resource},
                                                           {"Bundle", Main::eResLoadType::Bundle},
                                                           {"Auto", Main::eResLoadType::Auto}});

    // Version goes through its getter and setter, while TimeOut is the member itself.
    // CheckNeedUpgrade is bound on the instance, so a script calls it on an object such as the one
    // from Instance.
    host.Class<GameVersion>("GameVersion")
        .Base<platform::Component>()
        .StaticProperty("Instance", &GameVersion::Instance)
        .Property("Version", &GameVersion::Version, &GameVersion::SetVersion)
        .Field("TimeOut", &GameVersion::TimeOut)
        .Function("CheckNeedUpgrade", &GameVersion::CheckNeedUpgrade);

    // Only the name and the base are registered, so scripts find no members of InitData's own.
    host.Reflect<InitData>("InitData").Base<platform::Component>();
}

}  // namespace tavimoor::surface
