#include "boot/GameMain.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "base/SettingsKeys.h"
#include "boot/GameVersion.h"
#include "config/LocalizedText.h"
#include "content/BundleLoader.h"
#include "content/BundleVersion.h"
#include "platform/io/BundleCache.h"
#include "platform/io/SettingsStore.h"
#include "platform/scene/SoundKit.h"
#include "platform/world/Application.h"
#include "platform/world/GameObject.h"
#include "platform/world/SceneManager.h"
#include "script/LuaManager.h"
#include "ui/SceneTransition.h"
#include "ui/UIManager.h"
#include "ui/UiRoot.h"

namespace tavimoor {

using platform::SettingsStore;

namespace {

using namespace keys;

// The enumeration's own names, as pb_game::ELanguage_Name gives them, without building the
// schema's descriptors for one log line of the first launch.
std::string languageName(ELanguage language) {
    switch (language) {
        case pb_game::ChineseSimplified: return "ChineseSimplified";
        case pb_game::ChineseTraditional: return "ChineseTraditional";
        case pb_game::English: return "English";
        case pb_game::Japanese: return "Japanese";
        case pb_game::Korean: return "Korean";
        case pb_game::German: return "German";
        case pb_game::French: return "French";
        case pb_game::Arabic: return "Arabic";
        case pb_game::Spain: return "Spain";
        case pb_game::Portugal: return "Portugal";
        default: return pb_game::ELanguage_Name(language);
    }
}

void storeBool(const char* key, bool value) {
    SettingsStore::SetInt(key, value ? 1 : 0);
    SettingsStore::Save();
}

}  // namespace

GameMain::GameMain(std::shared_ptr<hotupdate::Location> location) : location_(std::move(location)) {
    // Neither switch is restored: every run starts with both off.
    debugShow_ = false;
    RunSettings::SetUseEditorResDecodeTest(false);
    // The editor's default source; elsewhere the load type reads as Auto anyway. Packed content
    // holds its bundled assets only in the bundles, so the editor kinds look there first too.
    RunSettings::SetResLoadType(RunSettings::ContentPacked() ? eResLoadType::Auto : eResLoadType::Resource);
}

GameMain::~GameMain() {
    if (instance_ != this) return;
    instance_ = nullptr;
    // Without a boot component the device rule applies again.
    RunSettings::SetResLoadType(eResLoadType::Auto);
}

void GameMain::SetLanguage(ELanguage language) {
    RunSettings::SetLanguage(static_cast<int32_t>(language));
    SettingsStore::SetInt(kLanguage, static_cast<int32_t>(language));
    SettingsStore::Save();
}

GameMain::eEditorMode GameMain::EditorMode() {
    if (!platform::IsEditor(platform::Device::platformKind())) editorMode_ = eEditorMode::Close;
    return editorMode_;
}

void GameMain::SetOpenBGM(bool on) {
    openBGM_ = on;
    storeBool(kOpenBGM, on);
    platform::SoundKit& kit = platform::SoundKit::Instance();
    kit.SetMusicOn(on);
    if (platform::Sound* bgm = kit.backgroundMusic()) {
        if (on) bgm->source().Resume();
        else bgm->source().Pause();
    }
}

void GameMain::SetOpenSE(bool on) {
    openSE_ = on;
    storeBool(kOpenSE, on);
    platform::SoundKit& kit = platform::SoundKit::Instance();
    kit.SetEffectsOn(on);
    if (!on) kit.StopAll();
}

void GameMain::SetDebugShow(bool on) {
    debugShow_ = on;
    storeBool(kDebugShow, on);
}

void GameMain::SetUseEditorResDecodeTest(bool on) {
    RunSettings::SetUseEditorResDecodeTest(on);
    storeBool(kUseEditorResDecodeTest, on);
}

ELanguage GameMain::LanguageForDevice(platform::SystemLanguage language) {
    using platform::SystemLanguage;
    switch (language) {
        case SystemLanguage::Arabic: return pb_game::Arabic;
        case SystemLanguage::English: return pb_game::English;
        case SystemLanguage::French: return pb_game::French;
        case SystemLanguage::German: return pb_game::German;
        case SystemLanguage::Japanese: return pb_game::Japanese;
        case SystemLanguage::Korean: return pb_game::Korean;
        case SystemLanguage::Portuguese: return pb_game::Portugal;
        case SystemLanguage::Spanish: return pb_game::Spain;
        case SystemLanguage::ChineseTraditional: return pb_game::ChineseTraditional;
        default: return pb_game::ChineseSimplified;
    }
}

void GameMain::Awake() {
    platform::Application::SetTargetFrameRate(60);
    gameObject()->DontDestroyOnLoad();
    instance_ = this;
    // Helper.TimeShow1's day word, and any other localized text asked for below the boot sequence.
    RunSettings::SetLocalizedTextSource(&LocalizedText);

    if (!SettingsStore::HasKey(kRunGameFirstTime)) {
        {
            // Every first-run key, and the application version the start steps would save next,
            // go in the one commit below: a run that stops before it chooses them all again.
            SettingsStore::OneCommit one;
            firstRunInitialisation();
            recordApplicationVersion();
        }
        // Without the final folder sync: a machine crash that undoes this commit makes the next
        // launch a first launch again, which clears what this one keeps for its version, and any
        // later commit of the store syncs the folder first.
        SettingsStore::Save(SettingsStore::Sync::Deferred);
    }

    openBGM_ = SettingsStore::GetInt(kOpenBGM, 0) == 1;
    openSE_ = SettingsStore::GetInt(kOpenSE, 0) == 1;
    platform::SoundKit::Instance().SetMusicOn(openBGM_);
    platform::SoundKit::Instance().SetEffectsOn(openSE_);
    RunSettings::SetLanguage(SettingsStore::GetInt(kLanguage, 0));
}

void GameMain::firstRunInitialisation() {
    SetOpenBGM(true);
    SetOpenSE(true);
    LoginId.clear();
    const ELanguage language = LanguageForDevice(platform::Device::language());
    SetLanguage(language);
    Logger::Log("初始设置语言为:" + languageName(language));
    SettingsStore::SetString(kRunGameFirstTime, "OK");
}

void GameMain::recordApplicationVersion() {
    const std::string& appVersion = platform::Device::applicationVersion();
    // Packed content can change under the same version string (every pack of a game in
    // development does); the local manifest then names the old bundles' CRCs, which the new
    // packaged bundles would fail.
    const std::string packaged = BundleVersion::PackagedContentId();
    const auto differs = [](const char* key, const std::string& value) {
        return !SettingsStore::HasKey(key) || SettingsStore::GetString(key) != value;
    };
    if (differs(kApplicationVersion, appVersion) || differs(kPackagedContent, packaged)) {
        // The old content goes before the new version is saved, so a run that stops in between
        // clears it again.
        BundleVersion::DeleteVersionInfo();
        platform::BundleCache::ClearAll();
        SettingsStore::SetString(kApplicationVersion, appVersion);
        SettingsStore::SetString(kPackagedContent, packaged);
        SettingsStore::Save();
    }
}

void GameMain::Start() {
    try {
        startSteps();
    } catch (const std::exception& e) {
        // Without its content, UI root or manifest the scripts never start.
        LuaManager::ReportBootFailure(e.what());
        throw;
    }
}

void GameMain::startSteps() {
    Logger::Log(platform::Device::applicationVersion());
    recordApplicationVersion();

    if (SettingsStore::HasKey(kUpgradeGameFirstTime)) {
        GameVersion* version = GameVersion::Instance();
        version->SetVersion(version->Version());
        BundleVersion::DeleteVersionInfo();
        platform::BundleCache::ClearAll();
        SettingsStore::DeleteKey(kUpgradeGameFirstTime);
        SettingsStore::Save();
    }

    BundleVersion::Init();
    BundleLoader::Init();
    // Where bundles are read as packed, the bundles Init reads are those of the content itself:
    // without them the scripts would start on content that is not there. (Elsewhere bundles are
    // not expected to open, and every asset comes from the packaged resources.)
    if (const std::vector<std::string>& unopened = BundleLoader::UnopenedAtInit();
        !unopened.empty() && RunSettings::ReadsScrambledContent()) {
        std::string names;
        for (const std::string& name : unopened) names += (names.empty() ? "" : ", ") + name;
        throw std::runtime_error("GameMain: the content cannot be loaded (bundles that did not open: " + names + ")");
    }
    // Windows, the transition canvas and the input dispatcher, and a scene transition ready to use
    // (unless the UI root brought one), for the whole run: made once, and only now, since the
    // content's own root template may be in a bundle.
    if (UIManager::Instance() == nullptr) {
        CreateUiRoot();
        CreateBuiltInSceneTransition();
    }
    (void)EditorMode();
    platform::SceneManager::LoadScene("InitData");
}

void GameMain::ReStart() {
    if (LuaManager::Instance() != nullptr && LuaManager::Instance()->Restart()) return;
    startSteps();
}

}  // namespace tavimoor
