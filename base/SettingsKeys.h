#pragma once
// The host's keys in the settings store. Booleans are stored as the integers 1 and 0 and read back
// as true exactly when the stored integer is 1.
namespace tavimoor::keys {

inline constexpr const char* kRunGameFirstTime = "RunGameFirstTime";  // text "OK" after the first run
inline constexpr const char* kLanguage = "Language";                  // ELanguage number
inline constexpr const char* kOpenBGM = "OpenBGM";
inline constexpr const char* kOpenSE = "OpenSE";
inline constexpr const char* kDebugShow = "DebugShow";                    // written, never restored
inline constexpr const char* kUseEditorResDecodeTest = "UseEditorResDecodeTest";  // written, never restored
inline constexpr const char* kApplicationVersion = "ApplicationVersion";  // text, as the platform reports it
// text: the packaged content the local manifest was made from (BundleVersion::PackagedContentId)
inline constexpr const char* kPackagedContent = "PackagedContent";
inline constexpr const char* kUpgradeGameFirstTime = "UpgradeGameFirstTime";  // text "OK" while an upgrade is due
inline constexpr const char* kGameVersion = "GameVersion";            // content version number

}  // namespace tavimoor::keys
