#pragma once
// The boot component: fixes the frame rate, restores or initialises the persisted settings, drops
// cached content when the application or content version changed, initialises the manifest and the
// bundle loader, and loads the scene "InitData". It then stays for the whole run as the holder of
// the process-wide settings the scripts change.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/IPConfig.h"
#include "base/RunSettings.h"
#include "content/HotUpdate.h"
#include "platform/io/Device.h"
#include "platform/world/Component.h"
#include "proto/pb_game.pb.h"

namespace tavimoor {

using ELanguage = pb_game::ELanguage;

class GameMain : public platform::Component {
public:
    using eResLoadType = RunSettings::eResLoadType;
    enum class eEditorMode : int32_t { Close = 1 };

    // Scripts move the run's hot-update location through HotUpdateURL and bUseEditorHotUpdateTest.
    explicit GameMain(std::shared_ptr<hotupdate::Location> location);
    ~GameMain() override;
    std::string_view typeName() const override { return "GameMain"; }

    static GameMain* Instance() { return instance_; }

    std::shared_ptr<IPConfig> IpCfg = std::make_shared<IPConfig>();
    int32_t IpIndex = 0;
    std::string LoginId;
    const std::string& HotUpdateURL() const { return location_->url; }
    void SetHotUpdateURL(std::string url) { location_->url = std::move(url); }
    bool bUseEditorHotUpdateTest() const { return location_->editorHotUpdateTest; }
    void SetbUseEditorHotUpdateTest(bool on) { location_->editorHotUpdateTest = on; }

    static ELanguage Language() { return static_cast<ELanguage>(RunSettings::Language()); }
    static void SetLanguage(ELanguage language);
    static bool CompareLanguage(int32_t l) { return l == RunSettings::Language(); }
    int32_t GetLanguageByInt() const { return RunSettings::Language(); }

    // Anywhere but in the authoring editor, reading first resets these to Auto / Close.
    eResLoadType ResLoadType() { return RunSettings::ResLoadType(); }
    void SetResLoadType(eResLoadType type) { RunSettings::SetResLoadType(type); }
    eEditorMode EditorMode();
    void SetEditorMode(eEditorMode mode) { editorMode_ = mode; }

    bool OpenBGM() const { return openBGM_; }
    void SetOpenBGM(bool on);
    bool OpenSE() const { return openSE_; }
    void SetOpenSE(bool on);

    static bool DebugShow() { return debugShow_; }
    static void SetDebugShow(bool on);
    static bool UseEditorResDecodeTest() { return RunSettings::UseEditorResDecodeTest(); }
    static void SetUseEditorResDecodeTest(bool on);

    // Lets the scripts restart; when they do not handle it, runs the start steps again.
    void ReStart();

    // The device language's game language (anything unlisted is ChineseSimplified).
    static ELanguage LanguageForDevice(platform::SystemLanguage language);
    static bool ReadsScrambledContent() { return RunSettings::ReadsScrambledContent(); }

protected:
    void Awake() override;
    void Start() override;

private:
    // Chooses the first-run settings; the caller commits them.
    void firstRunInitialisation();
    // A new application version, or packaged content other than last time, drops the content kept
    // for the old one; the new one is saved.
    void recordApplicationVersion();
    void startSteps();

    static inline GameMain* instance_ = nullptr;
    static inline bool debugShow_ = false;

    const std::shared_ptr<hotupdate::Location> location_;
    eEditorMode editorMode_ = eEditorMode::Close;
    bool openBGM_ = true;
    bool openSE_ = true;
};

}  // namespace tavimoor
