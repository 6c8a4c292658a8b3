#pragma once
// The values of this run that the boot sequence owns, the scripts change, and the modules below it
// read: the language, where assets come from, whether content is read in its scrambled form, and
// where localized texts come from. GameMain presents them to scripts; content, script and config read
// them here, so none of them needs the boot sequence. No build setting is among them: those reach
// each module as its own settings. Main thread only. Reset() restores the values a process starts
// with (for tests).
#include <cstdint>
#include <functional>
#include <string>

namespace tavimoor {

class RunSettings {
public:
    enum class eResLoadType : int32_t { Resource = 1, Bundle = 2, Auto = 3 };

    // The game language as its schema number (ELanguage).
    static int32_t Language() { return language_; }
    static void SetLanguage(int32_t language) { language_ = language; }

    // Anywhere but in the authoring editor the load type reads as Auto, whatever was set. Before the
    // boot sequence sets one (tools, tests) it is Auto as well: bundles first, then resources.
    static eResLoadType ResLoadType();
    static void SetResLoadType(eResLoadType type) { resLoadType_ = type; }

    static bool UseEditorResDecodeTest() { return useEditorResDecodeTest_; }
    static void SetUseEditorResDecodeTest(bool on) { useEditorResDecodeTest_ = on; }
    // Whether scripts, texts and bundles are read in their scrambled device form on this platform:
    // on the device platforms always, in the editor on Windows when UseEditorResDecodeTest is on,
    // and on every platform kind while the content is packed (below).
    static bool ReadsScrambledContent();

    // The content directory holds what `tavimoor pack` wrote, the device form, and every platform
    // kind plays it as a device does: texts unscrambled, bundles opened behind their prefix, assets
    // from the bundles first. Off (the platform kind alone decides) where the content is written as
    // the editor kinds read their project: a watched run's.
    static bool ContentPacked() { return contentPacked_; }
    static void SetContentPacked(bool packed) { contentPacked_ = packed; }

    // The text of a localized-text identifier, from whoever owns the texts (the boot sequence
    // installs the configuration module's rule). Throws std::runtime_error while none is installed.
    static std::string LocalizedText(const std::string& id);
    static void SetLocalizedTextSource(std::function<std::string(const std::string&)> source);

    static void Reset();

private:
    static inline int32_t language_ = 0;
    static inline eResLoadType resLoadType_ = eResLoadType::Auto;
    static inline bool useEditorResDecodeTest_ = false;
    static inline bool contentPacked_ = false;
    static inline std::function<std::string(const std::string&)> localizedText_;
};

}  // namespace tavimoor
