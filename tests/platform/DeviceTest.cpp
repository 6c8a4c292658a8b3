// Device facts: language names and locales, platform kinds, the 32-bit uptime counter.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "platform/io/Device.h"
#include "platform/world/World.h"

namespace platform {
namespace {

// Checks the facts that Device and its helpers report: languages parsed from names and locale
// strings, the language taken from the process environment, platform kinds, and the version,
// screen and uptime values read while a World exists. The parsing tests work on plain values, but
// the environment test changes variables shared by the whole process and has to put them back. The
// last test makes its Device calls inside a World, and closes one World before it opens the next
// to show that settings do not carry over.
TEST(Device, LanguageParsing) {
    const std::pair<const char*, SystemLanguage> cases[] = {
        {"english", SystemLanguage::English},
        {"French", SystemLanguage::French},
        {"chinese-traditional", SystemLanguage::ChineseTraditional},
        {"chinese-simplified", SystemLanguage::ChineseSimplified},
        {"ChineseSimplified", SystemLanguage::ChineseSimplified},
        {"chinese", SystemLanguage::Chinese},
        {"russian", SystemLanguage::Russian},
        {"serbo-croatian", SystemLanguage::SerboCroatian},
        {"unknown", SystemLanguage::Unknown},
        {"fr_FR.UTF-8", SystemLanguage::French},
        {"de_DE@euro", SystemLanguage::German},
        {"pt-BR", SystemLanguage::Portuguese},
        {"zh_TW", SystemLanguage::ChineseTraditional},
        {"zh_HK.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh_Hant_SG", SystemLanguage::ChineseTraditional},
        {"zh_CN.GB2312", SystemLanguage::ChineseSimplified},
        {"zh_SG", SystemLanguage::ChineseSimplified},
        {"zh", SystemLanguage::Chinese},
        {"ja_JP", SystemLanguage::Japanese},
        {"nb_NO", SystemLanguage::Norwegian},
        {"ar", SystemLanguage::Arabic},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = ParseSystemLanguage(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, expected) << text;
    }
    // These texts give an empty optional, which is not the same as SystemLanguage::Unknown: the
    // text "unknown" in the table above does parse, to that value. "C" and "POSIX" fail here even
    // though SystemLanguageFromEnvironment turns them into English.
    for (const char* bad : {"", "C", "POSIX", "klingon", "x", "C.UTF-8", "qq_QQ"})
        EXPECT_FALSE(ParseSystemLanguage(bad).has_value()) << bad;
    EXPECT_EQ(SystemLanguageName(SystemLanguage::ChineseTraditional), "ChineseTraditional");
}

TEST(Device, LanguageFromEnvironmentFollowsTheLocaleVariables) {
    // A null entry in saved marks a variable that was not set. The other entries point into
    // copies, because the text getenv returns may change or go away once the environment is
    // modified; copies must stay untouched until the last loop has restored the values.
    const char* saved[3];
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string copies[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        saved[i] = v ? (copies[i] = v).c_str() : nullptr;
        unsetenv(names[i]);
    }
    EXPECT_EQ(SystemLanguageFromEnvironment(), SystemLanguage::Unknown);
    setenv("LANG", "ko_KR.UTF-8", 1);
    EXPECT_EQ(SystemLanguageFromEnvironment(), SystemLanguage::Korean);
    setenv("LC_ALL", "qq_QQ", 1);  // the first variable set decides, even when it names no language
    EXPECT_EQ(SystemLanguageFromEnvironment(), SystemLanguage::Unknown);
    // The C library's own locale, usual on build machines, is the untranslated English one.
    for (const char* posix : {"C", "C.UTF-8", "C.utf8", "POSIX"}) {
        setenv("LC_ALL", posix, 1);
        EXPECT_EQ(SystemLanguageFromEnvironment(), SystemLanguage::English) << posix;
    }
    // "Cat" starts with the same letter as the "C" locale, so a check of the first letter alone
    // would wrongly report English.
    setenv("LC_ALL", "Cat", 1);
    EXPECT_EQ(SystemLanguageFromEnvironment(), SystemLanguage::Unknown);
    // The checks above are EXPECTs, which let the test go on after a failure, so this loop is
    // still reached. An ASSERT would return early and leave the changed variables to later tests
    // in the process.
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) setenv(names[i], saved[i], 1);
        else unsetenv(names[i]);
    }
}

TEST(Device, PlatformKinds) {
    for (auto kind : {PlatformKind::Android, PlatformKind::IOS, PlatformKind::WindowsPlayer,
                      PlatformKind::EditorWindows, PlatformKind::EditorMacOS, PlatformKind::Other})
        EXPECT_EQ(ParsePlatformKind(PlatformKindName(kind)), kind);
    // The enumerator's spelling is not the kind's name: the loop above shows that PlatformKindName
    // gives a text for Android that does parse.
    EXPECT_FALSE(ParsePlatformKind("Android").has_value());
    EXPECT_TRUE(IsEditor(PlatformKind::EditorMacOS));
    EXPECT_FALSE(IsEditor(PlatformKind::WindowsPlayer));
    EXPECT_TRUE(IsDevicePlatform(PlatformKind::WindowsPlayer));
    EXPECT_FALSE(IsDevicePlatform(PlatformKind::EditorWindows));
    EXPECT_FALSE(IsDevicePlatform(PlatformKind::Other));
}

TEST(Device, FactsBelongToTheWorldAndUptimeIsSigned32Bit) {
    {
        World world(testing::Simulated(0.02));
        EXPECT_EQ(Device::applicationVersion(), "1.0");
        EXPECT_EQ(Device::platformKind(), PlatformKind::Android);
        Device::SetScreenSize({1000, 2000});
        // With no safe area set, it covers the whole screen, so it follows the new screen size;
        // the explicit one set next takes its place.
        EXPECT_EQ(Device::safeArea(), (Rect{0, 0, 1000, 2000}));
        Device::SetSafeArea(Rect{0, 50, 1000, 1900});
        EXPECT_EQ(Device::safeArea(), (Rect{0, 50, 1000, 1900}));
        Device::SetApplicationVersion("2.3");

        EXPECT_GE(Device::uptimeMilliseconds(), 0);  // a real machine up for less than 24.8 days
        // The 64-bit source is cut to its low 32 bits and read as signed. 2147483648 is 2^31 and
        // wraps to the lowest value, 2^32 + 5 leaves 5, and 2^32 - 1 has all 32 bits set, which
        // reads as -1.
        const std::pair<int64_t, int32_t> cases[] = {
            {0, 0}, {2147483647, 2147483647}, {2147483648LL, -2147483648}, {4294967296LL + 5, 5}, {4294967295LL, -1}};
        for (const auto& [ms, reported] : cases) {
            // The capture copies the number into the lambda, so the source does not refer to the
            // loop's binding.
            Device::SetUptimeSource([ms = ms] { return ms; });
            EXPECT_EQ(Device::uptimeMilliseconds(), reported) << ms;
        }
    }
    World world(testing::Simulated(0.02));
    EXPECT_EQ(Device::applicationVersion(), "1.0");  // a new run starts from the defaults
}

}  // namespace
}  // namespace platform
